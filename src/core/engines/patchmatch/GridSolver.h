#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <vector>

// A sparse symmetric positive definite system over some pixels of a grid, for three channels at
// once: each unknown has its own diagonal and is coupled with weight -1 to its unknown
// four-neighbours (a screened Poisson equation with the known pixels moved to the right side).
//
// Solved by conjugate gradients preconditioned with one multigrid V-cycle: 2 x 2 cells of the grid
// are merged level by level (aggregation, coarse operators P^T A P) and smoothed by symmetric
// Gauss-Seidel. A plain solve needs about as many iterations as the hole is wide; the V-cycle
// removes the smooth error those iterations spend on, so a few tens suffice for any size.
//
// Deterministic: one thread, every sum in one fixed order.
class GridSolver
{
public:
    // index: for each pixel of the width x height grid (row by row), its unknown's number, or -1;
    // the numbers run from 0 to diagonal.size() - 1, each once.
    // diagonal: each unknown's diagonal (larger than its number of unknown neighbours).
    GridSolver(int width, int height, const std::vector<int>& index, std::vector<float> diagonal);

    // Solves for every channel separately, from x's values, until the residual's root mean square
    // per unknown and channel is below tolerance; returns the iterations taken.
    int solve(const std::vector<cv::Vec3f>& b, std::vector<cv::Vec3f>& x, float tolerance, int maxIterations);

    int unknowns() const { return int(m_levels.front().diagonal.size()); }

private:
    struct Level
    {
        std::vector<float> diagonal;
        std::vector<std::array<int, 4>> neighbour;  // -1: none
        std::vector<std::array<float, 4>> weight;  // coupling, -A_ij; empty on the finest level (all 1)
        std::vector<int> parent;  // unknown of the next coarser level, finest to coarser
    };

    void apply(const Level& level, const std::vector<cv::Vec3f>& in, std::vector<cv::Vec3f>& out) const;
    void smooth(const Level& level, const std::vector<cv::Vec3f>& b, std::vector<cv::Vec3f>& z, bool forward) const;
    // z = the V-cycle's approximation of A^-1 r on the given level; uses the level's scratch.
    void vCycle(size_t index, const std::vector<cv::Vec3f>& r, std::vector<cv::Vec3f>& z);

    std::vector<Level> m_levels;
    // Scratch per level: its residual, and the right side and solution handed to the next one.
    std::vector<std::vector<cv::Vec3f>> m_residual, m_coarseB, m_coarseZ;
};
