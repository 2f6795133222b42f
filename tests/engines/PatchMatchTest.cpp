#include "core/engines/patchmatch/PatchMatch.h"
#include "support/TestSupport.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// A periodic texture: what patch matching must continue and diffusion cannot.
cv::Mat periodicTexture(cv::Size size)
{
    cv::Mat image(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const bool stripe = (x % 10) < 4;
            const bool band = (y % 14) < 5;
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(stripe ? 200 : 40, band ? 180 : 60, (stripe != band) ? 220 : 30);
        }
    return image;
}

cv::Mat holeMask(cv::Size size, cv::Rect rect)
{
    cv::Mat hole = cv::Mat::zeros(size, CV_8UC1);
    hole(rect & cv::Rect(cv::Point(), size)).setTo(255);
    return hole;
}

// Mean absolute error per channel value over the hole.
double holeError(const cv::Mat& a, const cv::Mat& b, const cv::Mat& hole)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    const cv::Scalar m = cv::mean(diff, hole);
    return (m[0] + m[1] + m[2]) / 3.0;
}

bool unchangedOutside(const cv::Mat& result, const cv::Mat& input, const cv::Mat& hole)
{
    cv::Mat diff;
    cv::absdiff(result, input, diff);
    diff.setTo(cv::Scalar::all(0), hole);
    return cv::norm(diff, cv::NORM_INF) == 0;
}

struct HoleCase
{
    const char* name;
    cv::Rect hole;  // a rectangle, or with `wire` the two ends of a 3-pixel line
    double maxError;  // mean absolute error in the hole
    bool wire = false;
};

class PatchMatchHoleTest : public ::testing::TestWithParam<HoleCase>
{};

// The texture comes back inside the hole, far closer than a smooth fill, and nothing outside moves.
TEST_P(PatchMatchHoleTest, ContinuesTheTexture)
{
    const cv::Mat truth = periodicTexture({160, 120});
    cv::Mat hole = holeMask(truth.size(), GetParam().hole);
    if (GetParam().wire) {
        hole.setTo(0);
        cv::line(hole, GetParam().hole.tl(), GetParam().hole.br(), cv::Scalar(255), 3);
    }
    cv::Mat input = truth.clone();
    input.setTo(cv::Scalar(255, 0, 255), hole);

    const cv::Mat result = PatchMatch::completeMat(input, hole, {});
    ASSERT_EQ(result.size(), input.size());
    ASSERT_EQ(result.type(), CV_8UC3);
    EXPECT_TRUE(unchangedOutside(result, input, hole));

    cv::Mat diffusion;
    cv::inpaint(input, hole, diffusion, 3, cv::INPAINT_TELEA);
    const double ours = holeError(result, truth, hole);
    EXPECT_LT(ours, GetParam().maxError);
    EXPECT_LT(ours, 0.5 * holeError(diffusion, truth, hole));
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchMatchHoleTest,
                         ::testing::Values(HoleCase{"Centre", {60, 40, 36, 30}, 12.0},
                                           HoleCase{"TouchingTheCorner", {0, 0, 30, 26}, 15.0},
                                           HoleCase{"DiagonalWire", {0, 15, 160, 90}, 12.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A distinctive neighbour (saturated red, flat or a disc) on the edge of a hole in a grainy green
// background: the fill continues the background, which surrounds most of the hole, and takes at
// most the red that was really cut off plus a little. Weighing the smooth first guess in the hole
// as much as the known pixels let the red bled into that guess spread into a sixth of the hole.
struct NeighbourCase
{
    const char* name;
    bool disc;  // a disc above the hole, else a flat band on its left reaching 2 px into it
    double maxRed;  // fraction of the hole's pixels
};

class PatchMatchNeighbourTest : public ::testing::TestWithParam<NeighbourCase>
{};

TEST_P(PatchMatchNeighbourTest, DoesNotSpreadADistinctiveNeighbour)
{
    cv::Mat input(150, 200, CV_8UC3);
    cv::RNG random(7);
    random.fill(input, cv::RNG::NORMAL, cv::Scalar(90, 120, 90), cv::Scalar::all(14));
    cv::GaussianBlur(input, input, {3, 3}, 0.8);
    const cv::Scalar red(30, 30, 220);
    if (GetParam().disc)
        cv::circle(input, {100, 42}, 14, red, cv::FILLED);
    else
        cv::rectangle(input, cv::Rect(0, 0, 72, 150), red, cv::FILLED);
    const cv::Mat hole = holeMask(input.size(), {70, 54, 60, 50});
    input.setTo(cv::Scalar(128, 128, 128), hole);

    const cv::Mat result = PatchMatch::completeMat(input, hole, {});
    ASSERT_EQ(result.size(), input.size());
    EXPECT_TRUE(unchangedOutside(result, input, hole));
    int reds = 0;
    for (int y = 0; y < result.rows; ++y)
        for (int x = 0; x < result.cols; ++x) {
            const cv::Vec3b p = result.at<cv::Vec3b>(y, x);
            reds += hole.at<uchar>(y, x) && p[2] > 150 && p[1] < 100;
        }
    EXPECT_LE(double(reds) / cv::countNonZero(hole), GetParam().maxRed);
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchMatchNeighbourTest,
                         ::testing::Values(NeighbourCase{"DiscAbove", true, 0.02},
                                           NeighbourCase{"FlatBandBeside", false, 0.06}),
                         [](const auto& info) { return std::string(info.param.name); });

// A smooth sky: brighter towards the horizon, a glow off to one side, the grain of a photo. No
// source patch has exactly the hole's levels, so the fill is assembled from places of slightly
// different brightness; where two meet, a colour vote leaves a soft step that shows on a sky.
cv::Mat smoothSky(cv::Size size)
{
    cv::Mat sky(size, CV_32FC3);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const double t = double(y) / size.height;
            const double dx = x - 0.7 * size.width, dy = y - 0.3 * size.height;
            const double glow = 40.0 * std::exp(-(dx * dx + dy * dy) / (2.0 * 70.0 * 70.0));
            sky.at<cv::Vec3f>(y, x) = cv::Vec3f(float(200 - 40 * t + glow * 0.3), float(140 + 40 * t + glow * 0.8),
                                                 float(80 + 90 * t + glow));
        }
    cv::Mat grain(size, CV_32FC3);
    cv::RNG random(11);
    random.fill(grain, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(1.5));
    cv::Mat image;
    cv::Mat(sky + grain).convertTo(image, CV_8UC3);
    return image;
}

// The fill and the sky's own truth with the grain smoothed away (a Gaussian of 3 px), in float.
cv::Mat smoothed(const cv::Mat& image)
{
    cv::Mat out;
    image.convertTo(out, CV_32FC3);
    cv::GaussianBlur(out, out, {0, 0}, 3.0);
    return out;
}

// The largest value of any channel over the hole.
double largestInHole(const cv::Mat& values, const cv::Mat& hole)
{
    double largest = 0;
    for (int y = 0; y < values.rows; ++y)
        for (int x = 0; x < values.cols; ++x)
            if (hole.at<uchar>(y, x))
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, double(std::abs(values.at<cv::Vec3f>(y, x)[c])));
    return largest;
}

// Where the fill's sources meet, the sky's level does not step: a soft step shows as a bend of the
// smoothed level (its Laplacian), which stays close to the sky's own curvature, and the fill stays
// within a few levels of the sky it replaces. A plain colour vote left a blotch 8 levels off and
// bends two and a half times the sky's.
TEST(PatchMatch, NoSeamsOnASmoothSky)
{
    const cv::Mat truth = smoothSky({260, 180});
    const cv::Mat hole = holeMask(truth.size(), {90, 50, 80, 60});
    cv::Mat input = truth.clone();
    input.setTo(cv::Scalar(128, 128, 128), hole);
    const cv::Mat result = PatchMatch::completeMat(input, hole, {});
    ASSERT_EQ(result.size(), input.size());
    EXPECT_TRUE(unchangedOutside(result, input, hole));

    cv::Mat ownBend, fillBend;
    cv::Laplacian(smoothed(truth), ownBend, CV_32F, 1);
    cv::Laplacian(smoothed(result), fillBend, CV_32F, 1);
    EXPECT_LT(largestInHole(fillBend, hole), 1.5 * largestInHole(ownBend, hole));
    cv::Mat off;
    cv::absdiff(smoothed(result), smoothed(truth), off);
    EXPECT_LT(largestInHole(off, hole), 4.0);
}

struct DegenerateCase
{
    const char* name;
    cv::Size size;
    cv::Rect hole;
};

class PatchMatchDegenerateTest : public ::testing::TestWithParam<DegenerateCase>
{};

TEST_P(PatchMatchDegenerateTest, AlwaysGivesAnImageOfTheSameSize)
{
    const cv::Mat input = periodicTexture(GetParam().size);
    const cv::Mat hole = holeMask(input.size(), GetParam().hole);
    const cv::Mat result = PatchMatch::completeMat(input, hole, {});
    ASSERT_EQ(result.size(), input.size());
    EXPECT_TRUE(unchangedOutside(result, input, hole));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchMatchDegenerateTest,
    ::testing::Values(DegenerateCase{"EmptyHole", {64, 48}, {}}, DegenerateCase{"OnePixelImage", {1, 1}, {0, 0, 1, 1}},
                      DegenerateCase{"SmallerThanAPatch", {5, 4}, {1, 1, 2, 2}},
                      DegenerateCase{"AllHole", {40, 30}, {0, 0, 40, 30}},
                      DegenerateCase{"MostOfTheImage", {120, 90}, {0, 0, 112, 84}},
                      DegenerateCase{"NoWholeSourcePatch", {40, 40}, {3, 3, 34, 34}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatchMatch, EmptyHoleGivesTheInputUnchanged)
{
    const cv::Mat input = periodicTexture({50, 40});
    const cv::Mat result = PatchMatch::completeMat(input, cv::Mat::zeros(input.size(), CV_8UC1), {});
    EXPECT_EQ(cv::norm(result, input, cv::NORM_INF), 0);
}

TEST(PatchMatch, SameSeedSameResultWhateverTheThreads)
{
    cv::Mat input = periodicTexture({200, 150});
    cv::randu(input(cv::Rect(0, 0, 200, 20)), cv::Scalar::all(0), cv::Scalar::all(255));
    const cv::Mat hole = holeMask(input.size(), {70, 50, 50, 40});
    PatchMatch::Parameters parameters;
    const cv::Mat first = PatchMatch::completeMat(input, hole, parameters);
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const cv::Mat single = PatchMatch::completeMat(input, hole, parameters);
    cv::setNumThreads(threads);
    EXPECT_EQ(cv::norm(first, single, cv::NORM_INF), 0);

    parameters.seed = 12345;
    const cv::Mat other = PatchMatch::completeMat(input, hole, parameters);
    EXPECT_TRUE(unchangedOutside(other, input, hole));
}

TEST(PatchMatch, ProgressRisesFromZeroToHundred)
{
    const cv::Mat input = periodicTexture({320, 240});
    const cv::Mat hole = holeMask(input.size(), {100, 80, 90, 70});
    std::vector<int> reports;
    PatchMatch::completeMat(input, hole, {}, [&](const cv::Mat& estimate, int percent) {
        EXPECT_TRUE(estimate.empty());
        reports.push_back(percent);
    });
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

struct CancelCase
{
    const char* name;
    int raiseAt;  // the flag goes up at the first report at or above this percent; -1 never, -2 before the run
};

class PatchMatchCancelTest : public ::testing::TestWithParam<CancelCase>
{};

// A raised flag ends the run at its next level, step or pass with nothing; a flag that stays down
// changes nothing in the result.
TEST_P(PatchMatchCancelTest, StopsEarlyWithNothing)
{
    const cv::Mat input = periodicTexture({320, 240});
    const cv::Mat hole = holeMask(input.size(), {100, 80, 90, 70});
    std::atomic<bool> cancel{GetParam().raiseAt == -2};
    std::vector<int> reports;
    int reportsAfterRaise = 0;
    const cv::Mat result = PatchMatch::completeMat(
        input, hole, {},
        [&](const cv::Mat&, int percent) {
            reports.push_back(percent);
            if (cancel.load()) {
                ++reportsAfterRaise;
                return;
            }
            if (GetParam().raiseAt >= 0 && percent >= GetParam().raiseAt)
                cancel.store(true);
        },
        false, &cancel);
    if (GetParam().raiseAt == -1) {
        EXPECT_EQ(cv::norm(result, PatchMatch::completeMat(input, hole, {}), cv::NORM_INF), 0);
        EXPECT_EQ(reports.back(), 100);
        return;
    }
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(std::find(reports.begin(), reports.end(), 100) == reports.end());
    // At most the report that closes the level under way.
    EXPECT_LE(reportsAfterRaise, 1);
    if (GetParam().raiseAt == -2) {
        EXPECT_TRUE(reports.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PatchMatchCancelTest,
                         ::testing::Values(CancelCase{"NeverRaised", -1}, CancelCase{"RaisedBeforeTheRun", -2},
                                           CancelCase{"RaisedAtTheStart", 0}, CancelCase{"RaisedHalfway", 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// The QImage entry point: RGB in and out, white mask = hole, the caller's step counts of 0 mean
// the defaults, and a mask of another size is refused.
TEST(PatchMatch, ImageEntryPoint)
{
    QImage photo = testsupport::noiseImage(90, 70, 8);
    QImage mask(photo.size(), QImage::Format_RGB888);
    mask.fill(Qt::black);
    for (int y = 30; y < 40; ++y)
        for (int x = 40; x < 55; ++x)
            mask.setPixelColor(x, y, Qt::white);
    std::vector<std::int64_t> percents;
    const QImage result = PatchMatch::imageCompleteWithOriginal(
        photo, mask, 0, 0, [&](const QImage& image, std::int64_t p) {
            EXPECT_TRUE(image.isNull());
            percents.push_back(p);
        },
        false);
    ASSERT_EQ(result.size(), photo.size());
    EXPECT_EQ(result.pixelColor(5, 5), photo.pixelColor(5, 5));
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(PatchMatch::imageCompleteWithOriginal(photo, mask.scaled(10, 10), 0, 0, {}, false).isNull());
}

// A grainy wall with a pale band crossing it at a shallow angle, as a cup's rim under a wire.
cv::Mat bandAcrossGrain(cv::Size size)
{
    cv::Mat image(size, CV_8UC3);
    cv::RNG random(11);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const double across = (y - 0.3 * x - 40.0);  // signed distance along y to the band's axis
            const double band = std::exp(-across * across / (2 * 6.0 * 6.0));
            const double grain = random.gaussian(4.0);
            const double base = 70 + 0.15 * x;
            image.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(base * 0.6 + 150 * band + grain),
                                                  cv::saturate_cast<uchar>(base * 0.8 + 140 * band + grain),
                                                  cv::saturate_cast<uchar>(base + 120 * band + grain));
        }
    return image;
}

// A wire is solved at the image's own size whatever work size is asked for (halving it would leave
// a hole one or two pixels wide to match in), and joins the band it crosses far better than
// diffusion; a wide hole still uses the work size.
TEST(PatchMatch, AThinHoleIsSolvedAtTheImagesOwnSize)
{
    const cv::Mat truth = bandAcrossGrain({240, 160});
    PatchMatch::Parameters halved;
    halved.workWidth = 120;
    halved.workHeight = 80;
    for (int width : {4, 12}) {
        SCOPED_TRACE(width);
        cv::Mat hole = cv::Mat::zeros(truth.size(), CV_8UC1);
        cv::line(hole, {0, 60}, {239, 100}, cv::Scalar(255), width);
        cv::Mat input = truth.clone();
        input.setTo(cv::Scalar(128, 128, 128), hole);
        const cv::Mat own = PatchMatch::completeMat(input, hole, {});
        EXPECT_TRUE(testsupport::sameMat(own, PatchMatch::completeMat(input, hole, halved)));
        EXPECT_TRUE(unchangedOutside(own, input, hole));
        cv::Mat diffusion;
        cv::inpaint(input, hole, diffusion, 3, cv::INPAINT_NS);
        EXPECT_LT(holeError(own, truth, hole), 0.4 * holeError(diffusion, truth, hole));
    }
    const cv::Mat wide = holeMask(truth.size(), {90, 50, 60, 40});
    cv::Mat input = truth.clone();
    input.setTo(cv::Scalar(128, 128, 128), wide);
    EXPECT_FALSE(
        testsupport::sameMat(PatchMatch::completeMat(input, wide, {}), PatchMatch::completeMat(input, wide, halved)));
}


// Above 4 MP the levels between the work size and the image's own size are kept unless the one-vote
// finish is asked for; asked for, it too changes only the hole and is the same at any thread count.
TEST(PatchMatch, ALargeImagesOneVoteFinishOnlyWhenAskedFor)
{
    cv::Mat input(2000, 2100, CV_8UC3);
    cv::RNG(21).fill(input, cv::RNG::NORMAL, cv::Scalar(90, 120, 150), cv::Scalar::all(12));
    input(cv::Rect(0, 900, 2100, 400)) += cv::Scalar(60, 30, 0);
    const cv::Mat hole = holeMask(input.size(), {900, 1000, 260, 200});
    input.setTo(cv::Scalar(128, 128, 128), hole);
    PatchMatch::Parameters parameters;
    parameters.workWidth = 700;
    parameters.workHeight = 666;
    const cv::Mat levelled = PatchMatch::completeMat(input, hole, parameters);
    parameters.oneVoteLargeFinish = true;
    const cv::Mat oneVote = PatchMatch::completeMat(input, hole, parameters);
    ASSERT_EQ(oneVote.size(), input.size());
    EXPECT_GT(cv::norm(levelled, oneVote, cv::NORM_L1, hole), 0);
    EXPECT_TRUE(unchangedOutside(levelled, input, hole));
    EXPECT_TRUE(unchangedOutside(oneVote, input, hole));
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const cv::Mat single = PatchMatch::completeMat(input, hole, parameters);
    cv::setNumThreads(threads);
    EXPECT_TRUE(testsupport::sameMat(oneVote, single));
}

}  // namespace
