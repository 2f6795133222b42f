#pragma once

#include <opencv2/core.hpp>

#include <cmath>

// PSNR over the pixels of mask (non-zero), three 8-bit channels compared; 99 dB for identical.
inline double psnrInMask(const cv::Mat& out, const cv::Mat& truth, const cv::Mat& mask)
{
    cv::Mat a, b;
    out.convertTo(a, CV_32FC3);
    truth.convertTo(b, CV_32FC3);
    cv::Mat d = a - b;
    d = d.mul(d);
    const cv::Scalar mse = cv::mean(d, mask);
    const double m = (mse[0] + mse[1] + mse[2]) / 3.0;
    return m <= 1e-10 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / m);
}
