#include "core/engines/FillQuality.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <gtest/gtest.h>

namespace {

// A grainy photo with a strong straight edge across it, and a round hole on the edge.
struct Scene
{
    cv::Mat truth, hole;
};

Scene edgeScene()
{
    Scene scene;
    scene.truth.create(160, 220, CV_8UC3);
    cv::RNG random(4);
    for (int y = 0; y < scene.truth.rows; ++y)
        for (int x = 0; x < scene.truth.cols; ++x) {
            const int base = y > 80 + x / 5 ? 60 : 180;
            const int g = cv::saturate_cast<uchar>(base + random.gaussian(5));
            scene.truth.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(g), uchar(g), uchar(g));
        }
    scene.hole = cv::Mat::zeros(scene.truth.size(), CV_8UC1);
    cv::circle(scene.hole, {110, 100}, 30, cv::Scalar(255), cv::FILLED);
    return scene;
}

// Each fault scores below the photo itself: an edge that stops at the hole (a smooth diffusion), a
// fill a step brighter than its surroundings, and a fill made of one textured block twice.
TEST(FillQuality, EachFaultScoresBelowTheTruth)
{
    const Scene scene = edgeScene();
    const fillquality::Score truth = fillquality::score(scene.truth, scene.hole);
    EXPECT_GT(truth.edges, 0.7);

    cv::Mat blurred;
    cv::Mat input = scene.truth.clone();
    input.setTo(cv::Scalar::all(128), scene.hole);
    cv::inpaint(input, scene.hole, blurred, 3, cv::INPAINT_TELEA);
    const fillquality::Score stopped = fillquality::score(blurred, scene.hole);
    EXPECT_LT(stopped.edges, truth.edges - 0.2);
    EXPECT_LT(stopped.total, truth.total);

    cv::Mat brighter = scene.truth.clone();
    cv::add(brighter, cv::Scalar::all(40), brighter, scene.hole);
    const fillquality::Score seam = fillquality::score(brighter, scene.hole);
    EXPECT_GT(seam.seam, truth.seam + 1.0);
    EXPECT_LT(seam.total, truth.total);

    // Texture everywhere, and one 24 x 24 block of it copied over another inside the hole.
    cv::Mat texture(160, 220, CV_8UC3);
    cv::RNG random(8);
    random.fill(texture, cv::RNG::UNIFORM, cv::Scalar::all(40), cv::Scalar::all(220));
    cv::GaussianBlur(texture, texture, {3, 3}, 0.8);
    cv::Mat copied = texture.clone();
    texture(cv::Rect(86, 76, 24, 24)).copyTo(copied(cv::Rect(112, 100, 24, 24)));
    const fillquality::Score own = fillquality::score(texture, scene.hole);
    const fillquality::Score twice = fillquality::score(copied, scene.hole);
    EXPECT_EQ(own.repetition, 0.0);
    EXPECT_GT(twice.repetition, 0.05);
    EXPECT_LT(twice.total, own.total);
}

TEST(FillQuality, BestFirstOrdersByTotalAndKeepsTies)
{
    std::vector<fillquality::Score> scores(4);
    scores[0].total = 0.2;
    scores[1].total = 0.9;
    scores[2].total = 0.2;
    scores[3].total = 0.5;
    EXPECT_EQ(fillquality::bestFirst(scores), (std::vector<int>{1, 3, 0, 2}));
}

TEST(FillQuality, AnEmptyOrWholeHoleIsPerfect)
{
    const Scene scene = edgeScene();
    EXPECT_EQ(fillquality::score(scene.truth, cv::Mat::zeros(scene.truth.size(), CV_8UC1)).total, 1.0);
    EXPECT_EQ(fillquality::score(scene.truth, cv::Mat(scene.truth.size(), CV_8UC1, cv::Scalar(255))).total, 1.0);
}

}  // namespace
