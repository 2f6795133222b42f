#pragma once

#include "core/smartmark/CutoutSegmenter.h"

#include <opencv2/core.hpp>

#include <vector>

// The smart-mark engine: seeds GrabCut with a rough stroke over an object in a colour image and
// answers with the object's mask (255 on the object, 0 elsewhere, the image's size). Strokes are
// merged into a stored base mask; with save off, every stroke starts from the same empty base.
//
// Never throws: a failed segmentation is an empty (all-zero) result.
class CutoutImagePacking
{
public:
    // image: 8-bit blue-green-red. Resets the store to one all-zero mask.
    void setImage(const cv::Mat& image, int storeCapacity);
    // points and lineWidth in image pixels. Empty matrix when no image was set.
    // likelyObject (optional, the image's size): non-zero where the object probably lies, such as
    // the region an earlier, narrower search found; seeded as object candidates.
    cv::Mat runStroke(const std::vector<cv::Point>& points, int lineWidth, bool save,
                      const cv::Mat& likelyObject = cv::Mat());

    // The seeded, iterated search (cutout::CutoutSegmenter::runSeeded) on the image set; the
    // store is not touched. Empty matrix when no image was set; all zero when nothing is found.
    // Only the part within area (the whole image when empty) is segmented; outside it, nothing.
    cv::Mat runSeeded(const cv::Mat& seed, int maximumIterations, const cv::Rect& area = cv::Rect());

    const cv::Mat& imgMat() const { return m_imgMat; }
    const std::vector<cv::Mat>& aMatStore() const { return m_aMatStore; }
    int currentIndex() const { return m_currentIndex; }

private:
    cv::Mat m_imgMat;
    std::vector<cv::Mat> m_aMatStore;
    int m_currentIndex = 0;
    int m_storeCapacity = 1;
    cutout::CutoutSegmenter m_segmenter;
};
