#pragma once

#include <opencv2/core.hpp>

#include <vector>

// How a repair looks, without the photo as it was: a score to show the alternatives of a repair
// best first. It looks where fills go wrong: a strong edge that meets the hole and stops there (a
// railing bar ending in mid-air, a rim broken off), a step along the hole's border, and chunks of
// the fill that are copies of each other.
namespace fillquality {

struct Score
{
    // 0 to 1: how far the strong edges meeting the hole go on into the fill (1: each goes on as
    // strong as it arrives; 1 as well when no edge meets the hole).
    double edges = 1;
    // The mean step across the hole's border over the photo's own steps beside it (about 1: no seam).
    double seam = 1;
    // 0 to 1: the share of the fill's textured patches that appear twice in it.
    double repetition = 0;
    // Higher is better.
    double total = 0;
};

// filled: the repaired image, 8-bit BGR; hole: 8-bit, non-zero = the pixels the repair made.
// Deterministic; a hole that is empty or the whole image scores as perfect.
Score score(const cv::Mat& filled, const cv::Mat& hole);

// The indices of scores from the best to the worst (equal totals keep their order).
std::vector<int> bestFirst(const std::vector<Score>& scores);

}  // namespace fillquality
