// PSNR of a repaired wire: photo before the wire, the repaired photo, and the wire's mask (white
// on the wire). Reports the PSNR inside the band and, for reference, of the wired photo there.
//   vellumo_line_psnr ORIGINAL WIRED REPAIRED WIRE_MASK
#include "HoleMetrics.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: vellumo_line_psnr ORIGINAL WIRED REPAIRED WIRE_MASK\n");
        return 2;
    }
    const cv::Mat original = cv::imread(argv[1], cv::IMREAD_COLOR);
    const cv::Mat wired = cv::imread(argv[2], cv::IMREAD_COLOR);
    const cv::Mat repaired = cv::imread(argv[3], cv::IMREAD_COLOR);
    cv::Mat band = cv::imread(argv[4], cv::IMREAD_GRAYSCALE);
    if (original.empty() || wired.empty() || repaired.empty() || band.empty())
        return 2;
    band = band > 127;
    std::printf("band PSNR %.2f dB (wired %.2f dB)\n", psnrInMask(original, repaired, band), psnrInMask(original, wired, band));
    return 0;
}
