#include "core/engines/patchmatch/GridSolver.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>

namespace {

// The screened Poisson systems the seam blending solves: a hole's pixels, each tied to its unknown
// neighbours, to known ones with a hold of up to 1, and to its own value by the screening weight.
struct HoleSystem
{
    int width = 0, height = 0;
    std::vector<cv::Point> pixels;
    std::vector<int> index;  // each pixel's unknown, or -1
    std::vector<float> diagonal;
    std::vector<cv::Vec3f> b;
};

// b is made from a photo-like answer (a gradient with grain), as in the seam blending, where the
// answer lies within the photo's levels.
HoleSystem systemFor(const cv::Mat& hole, std::uint32_t seed)
{
    HoleSystem system{hole.cols, hole.rows, {}, {}, {}, {}};
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> grain(-20.0f, 20.0f), hold(0.05f, 1.0f);
    cv::Mat index(hole.size(), CV_32S, cv::Scalar(-1));
    for (int y = 0; y < hole.rows; ++y)
        for (int x = 0; x < hole.cols; ++x)
            if (hole.at<uchar>(y, x)) {
                index.at<int>(y, x) = int(system.pixels.size());
                system.pixels.emplace_back(x, y);
            }
    system.index.assign(index.begin<int>(), index.end<int>());
    std::vector<cv::Vec3f> answer;
    for (const cv::Point& p : system.pixels)
        answer.emplace_back(float(p.x % 200) + grain(random), 100.0f + grain(random), float(p.y % 150) + grain(random));
    for (size_t i = 0; i < system.pixels.size(); ++i) {
        const cv::Point p = system.pixels[i];
        float degree = 0.001f;
        cv::Vec3f b = 0.001f * answer[i];
        for (const cv::Point d : {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
            const cv::Point n = p + d;
            if (n.x < 0 || n.y < 0 || n.x >= hole.cols || n.y >= hole.rows)
                continue;
            const int j = index.at<int>(n);
            if (j >= 0) {
                degree += 1.0f;
                b += answer[i] - answer[size_t(j)];
            } else {
                const float h = hold(random);
                degree += h;
                b += h * answer[i];
            }
        }
        system.diagonal.push_back(degree);
        system.b.push_back(b);
    }
    return system;
}

// Root mean square of b - A x, worked out here from the pixels themselves.
double residual(const HoleSystem& system, const std::vector<cv::Vec3f>& x)
{
    std::map<std::pair<int, int>, size_t> index;
    for (size_t i = 0; i < system.pixels.size(); ++i)
        index[{system.pixels[i].x, system.pixels[i].y}] = i;
    double sum = 0;
    for (size_t i = 0; i < system.pixels.size(); ++i) {
        cv::Vec3d r = cv::Vec3d(system.b[i]) - double(system.diagonal[i]) * cv::Vec3d(x[i]);
        for (const cv::Point d : {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
            const auto found = index.find({system.pixels[i].x + d.x, system.pixels[i].y + d.y});
            if (found != index.end())
                r += cv::Vec3d(x[found->second]);
        }
        sum += r.dot(r);
    }
    return std::sqrt(sum / (3.0 * double(system.pixels.size())));
}

TEST(GridSolver, SolvesHoleSystemsOfEveryShapeInFewIterations)
{
    const cv::Size size(320, 240);
    struct Shape
    {
        const char* name;
        std::function<void(cv::Mat&)> draw;
    };
    const std::vector<Shape> shapes = {
        {"large disc", [](cv::Mat& m) { cv::circle(m, {160, 120}, 110, 255, cv::FILLED); }},
        {"one pixel", [](cv::Mat& m) { m.at<uchar>(5, 7) = 255; }},
        {"thin diagonal wire", [](cv::Mat& m) { cv::line(m, {0, 0}, {319, 239}, 255, 1); }},
        {"wide curved wire", [](cv::Mat& m) { cv::ellipse(m, {160, 300}, {250, 220}, 0, 180, 360, 255, 9); }},
        {"L and a separate blob at the border", [](cv::Mat& m) {
             m(cv::Rect(20, 20, 30, 180)).setTo(255);
             m(cv::Rect(20, 170, 250, 30)).setTo(255);
             cv::circle(m, {319, 0}, 40, 255, cv::FILLED);
         }},
        {"whole grid", [](cv::Mat& m) { m.setTo(255); }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        cv::Mat hole = cv::Mat::zeros(size, CV_8UC1);
        shape.draw(hole);
        const HoleSystem system = systemFor(hole, 7);
        GridSolver solver(size.width, size.height, system.index, system.diagonal);
        std::vector<cv::Vec3f> x(system.pixels.size(), cv::Vec3f(128, 128, 128));
        const int iterations = solver.solve(system.b, x, 0.01f, 500);
        EXPECT_LT(residual(system, x), 0.0101);
        // A plain conjugate gradient solve needs about as many iterations as the hole is wide
        // (over 200 for the disc); the multigrid one a few tens at most.
        EXPECT_LE(iterations, 30);
    }
}

TEST(GridSolver, SameAnswerEveryTimeAndNothingToSolveForNoUnknowns)
{
    cv::Mat hole = cv::Mat::zeros(64, 64, CV_8UC1);
    cv::circle(hole, {32, 32}, 20, 255, cv::FILLED);
    const HoleSystem system = systemFor(hole, 3);
    std::vector<cv::Vec3f> first(system.pixels.size()), second(system.pixels.size());
    GridSolver(64, 64, system.index, system.diagonal).solve(system.b, first, 0.01f, 500);
    GridSolver solver(64, 64, system.index, system.diagonal);
    solver.solve(system.b, second, 0.01f, 500);
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(cv::Vec3f)));

    GridSolver empty(64, 64, std::vector<int>(64 * 64, -1), {});
    std::vector<cv::Vec3f> none;
    EXPECT_EQ(0, empty.solve({}, none, 0.01f, 500));
}

}  // namespace
