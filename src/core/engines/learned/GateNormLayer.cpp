#include "core/engines/learned/GateNormLayer.h"
#include "core/engines/learned/LayerRegistration.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/layer.details.hpp>

#include <cmath>

namespace {

// AOT-GAN's gate standardisation as its authors published it: every feature map of x [1, C, H, W]
// becomes 5 (2 (x - mean) / (std + 1e-9) - 1), with the standard deviation of the map taken with
// n - 1. OpenCV's instance normalisation divides by n and puts its epsilon under the root, which
// moves the gates of a trained network visibly at small sizes; hence a layer of ours.
class GateNormLayer : public learned::ShapePreservingLayer
{
public:
    explicit GateNormLayer(const cv::dnn::LayerParams& params) : learned::ShapePreservingLayer(params, 1) {}

    static cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams& params) { return cv::makePtr<GateNormLayer>(params); }

protected:
    void compute(const std::vector<cv::Mat>& inputs, cv::Mat& output) override
    {
        const cv::Mat& x = inputs[0];
        const int maps = x.size[0] * x.size[1];
        const size_t n = size_t(x.size[2]) * size_t(x.size[3]);
        cv::parallel_for_(cv::Range(0, maps), [&](const cv::Range& range) {
            for (int k = range.start; k < range.end; ++k) {
                const float* in = x.ptr<float>() + size_t(k) * n;
                float* out = output.ptr<float>() + size_t(k) * n;
                double sum = 0;
                for (size_t i = 0; i < n; ++i)
                    sum += in[i];
                const double mean = sum / double(n);
                double squares = 0;
                for (size_t i = 0; i < n; ++i)
                    squares += (in[i] - mean) * (in[i] - mean);
                const double deviation = std::sqrt(squares / double(n > 1 ? n - 1 : 1)) + 1e-9;
                const double gain = 10.0 / deviation;
                for (size_t i = 0; i < n; ++i)
                    out[i] = float((in[i] - mean) * gain - 5.0);
            }
        });
    }
};

}  // namespace

void registerGateNormLayer()
{
    learned::registerLayerTypes({"cvext.GateNorm", "GateNorm"}, GateNormLayer::create);
}
