// PSNR of a repaired wire: photo before the wire, the repaired photo, and the wire's mask (white
// on the wire). Reports the PSNR inside the band and, for reference, of the wired photo there.
//   vellumo_line_psnr ORIGINAL WIRED REPAIRED WIRE_MASK
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>

namespace {

double psnr(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask)
{
    cv::Mat fa, fb;
    a.convertTo(fa, CV_32FC3);
    b.convertTo(fb, CV_32FC3);
    cv::Mat d = fa - fb;
    d = d.mul(d);
    const cv::Scalar m = cv::mean(d, mask);
    const double mse = (m[0] + m[1] + m[2]) / 3.0;
    return mse <= 1e-10 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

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
    std::printf("band PSNR %.2f dB (wired %.2f dB)\n", psnr(original, repaired, band), psnr(original, wired, band));
    return 0;
}
