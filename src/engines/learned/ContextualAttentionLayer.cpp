#include "engines/learned/ContextualAttentionLayer.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/layer.details.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Contextual attention (Yu et al., "Generative Image Inpainting with Contextual Attention", 2018),
// in the form our DeepFill models carry it. Inputs: foreground features f and background
// features b, both [1, C, H, W], and the hole mask m [1, 1, H, W] (1 = hole). Attributes: rate r
// (default 2) and softmax_scale s (default 10).
//
// At 1/r resolution (every r-th pixel of f and b; a block's mask is its maximum), every position
// p of f is compared with every 3 x 3 patch q of b (zero padded): score = <patch_f(p),
// patch_b(q) / max(|patch_b(q)|, 1e-4)>. Sources whose 3 x 3 mask neighbourhood touches the hole
// are invalid: their scores are zeroed before, and their weights after, the softmax of s x score
// over q. The output's r x r block at p is the weighted sum of b's r x r blocks at the sources
// (b replicated at the bottom and right when H or W is not a multiple of r).
//
// Both big steps are matrix products (cv::gemm), done in bands of target rows so that memory stays
// at one band times the number of sources.
class ContextualAttentionLayer : public cv::dnn::Layer
{
public:
    explicit ContextualAttentionLayer(const cv::dnn::LayerParams& params) : cv::dnn::Layer(params)
    {
        m_rate = std::max(1, params.get<int>("rate", 2));
        m_scale = params.get<float>("softmax_scale", 10.0f);
    }

    static cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams& params)
    {
        return cv::makePtr<ContextualAttentionLayer>(params);
    }

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, const int, std::vector<cv::dnn::MatShape>& outputs,
                         std::vector<cv::dnn::MatShape>&) const override
    {
        CV_Assert(inputs.size() == 3);
        outputs.assign(1, inputs[0]);
        return false;
    }

    void forward(cv::InputArrayOfArrays inputsArray, cv::OutputArrayOfArrays outputsArray,
                 cv::OutputArrayOfArrays) override
    {
        std::vector<cv::Mat> inputs, outputs;
        inputsArray.getMatVector(inputs);
        outputsArray.getMatVector(outputs);
        CV_Assert(inputs.size() == 3 && outputs.size() == 1);
        const cv::Mat& f = inputs[0];
        const cv::Mat& b = inputs[1];
        const cv::Mat& m = inputs[2];
        CV_Assert(f.dims == 4 && b.dims == 4 && m.dims == 4 && f.type() == CV_32F && b.type() == CV_32F &&
                  m.type() == CV_32F);
        const int C = f.size[1], H = f.size[2], W = f.size[3];
        CV_Assert(b.size[1] == C && b.size[2] == H && b.size[3] == W && m.size[2] == H && m.size[3] == W);
        attend(f.ptr<float>(), b.ptr<float>(), m.ptr<float>(), C, H, W, outputs[0].ptr<float>());
    }

private:
    void attend(const float* f, const float* b, const float* mask, int C, int H, int W, float* out) const
    {
        const int r = m_rate;
        const int h = (H + r - 1) / r, w = (W + r - 1) / r;
        const int N = h * w;
        const int patch = 9 * C;
        const auto at = [](const float* plane, int W, int y, int x) { return plane[size_t(y) * W + x]; };

        // Mask of the reduced grid, then which sources are fully known around them.
        std::vector<float> blockMask(size_t(N), 0.0f);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                float v = 0;
                for (int y = i * r; y < std::min(H, (i + 1) * r); ++y)
                    for (int x = j * r; x < std::min(W, (j + 1) * r); ++x)
                        v = std::max(v, at(mask, W, y, x));
                blockMask[size_t(i) * w + j] = v;
            }
        cv::Mat valid(1, N, CV_32F);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                float v = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int y = i + dy, x = j + dx;
                        if (y >= 0 && y < h && x >= 0 && x < w)
                            v = std::max(v, blockMask[size_t(y) * w + x]);
                    }
                valid.at<float>(0, i * w + j) = v == 0.0f ? 1.0f : 0.0f;
            }

        // Patches of the reduced f and b, channel-major then row then column (as unfold orders them).
        const auto patches = [&](const float* source) {
            cv::Mat rows(N, patch, CV_32F);
            for (int i = 0; i < h; ++i)
                for (int j = 0; j < w; ++j) {
                    float* row = rows.ptr<float>(i * w + j);
                    for (int c = 0; c < C; ++c) {
                        const float* plane = source + size_t(c) * H * W;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int y = i + dy, x = j + dx;
                                *row++ = (y >= 0 && y < h && x >= 0 && x < w) ? at(plane, W, y * r, x * r) : 0.0f;
                            }
                    }
                }
            return rows;
        };
        const cv::Mat targets = patches(f);
        cv::Mat sources = patches(b);
        for (int q = 0; q < N; ++q) {
            cv::Mat row = sources.row(q);
            row /= std::max(cv::norm(row, cv::NORM_L2), 1e-4);
        }

        // b's r x r blocks, replicated past the bottom and right edges.
        const int block = C * r * r;
        cv::Mat blocks(N, block, CV_32F);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                float* row = blocks.ptr<float>(i * w + j);
                for (int c = 0; c < C; ++c) {
                    const float* plane = b + size_t(c) * H * W;
                    for (int dy = 0; dy < r; ++dy)
                        for (int dx = 0; dx < r; ++dx)
                            *row++ = at(plane, W, std::min(H - 1, i * r + dy), std::min(W - 1, j * r + dx));
                }
            }

        // Bands of targets: scores, softmax over the sources, weighted blocks.
        const int band = std::max(1, std::min(N, (1 << 24) / std::max(1, N)));
        cv::Mat scores, weighted;
        for (int p0 = 0; p0 < N; p0 += band) {
            const int p1 = std::min(N, p0 + band);
            cv::gemm(targets.rowRange(p0, p1), sources, 1.0, cv::noArray(), 0.0, scores, cv::GEMM_2_T);
            for (int p = 0; p < p1 - p0; ++p) {
                float* s = scores.ptr<float>(p);
                const float* v = valid.ptr<float>(0);
                float top = -INFINITY;
                for (int q = 0; q < N; ++q) {
                    s[q] *= v[q] * m_scale;
                    top = std::max(top, s[q]);
                }
                double sum = 0;
                for (int q = 0; q < N; ++q) {
                    s[q] = std::exp(s[q] - top);
                    sum += s[q];
                }
                const float inverse = float(1.0 / sum);
                for (int q = 0; q < N; ++q)
                    s[q] *= inverse * v[q];
            }
            cv::gemm(scores, blocks, 1.0, cv::noArray(), 0.0, weighted);
            for (int p = p0; p < p1; ++p) {
                const int i = p / w, j = p % w;
                const float* row = weighted.ptr<float>(p - p0);
                for (int c = 0; c < C; ++c) {
                    float* plane = out + size_t(c) * H * W;
                    for (int dy = 0; dy < r; ++dy)
                        for (int dx = 0; dx < r; ++dx) {
                            const float v = *row++;
                            const int y = i * r + dy, x = j * r + dx;
                            if (y < H && x < W)
                                plane[size_t(y) * W + x] = v;
                        }
                }
            }
        }
    }

    int m_rate = 2;
    float m_scale = 10.0f;
};

std::mutex g_registration;
// The importer asks for a node of a foreign domain by "<domain>.<type>".
const char* const kLayerTypes[] = {"cvext.ContextualAttention", "ContextualAttention"};

}  // namespace

void registerContextualAttentionLayer()
{
    const std::lock_guard<std::mutex> lock(g_registration);
    for (const char* type : kLayerTypes)
        if (!cv::dnn::LayerFactory::isLayerRegistered(type))
            cv::dnn::LayerFactory::registerLayer(type, ContextualAttentionLayer::create);
}

void unregisterContextualAttentionLayer()
{
    const std::lock_guard<std::mutex> lock(g_registration);
    for (const char* type : kLayerTypes)
        if (cv::dnn::LayerFactory::isLayerRegistered(type))
            cv::dnn::LayerFactory::unregisterLayer(type);
}
