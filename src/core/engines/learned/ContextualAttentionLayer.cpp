#include "core/engines/learned/ContextualAttentionLayer.h"
#include "core/engines/learned/LayerRegistration.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/layer.details.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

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
//
// With the attribute fuse_k (3 in the published DeepFill v2), the layer is the published contextual
// attention of the authors' graph instead, which their trained weights expect:
// - the mask may have any size; it is brought to f's size and then to the reduced grid, and f and
//   b to the reduced grid of ceil(H / r) x ceil(W / r), by nearest resizing with aligned corners
//   (index round(o (in - 1) / (out - 1)));
// - a source is valid when its 3 x 3 mask neighbourhood (zero padded) is all 0;
// - scores as above, then fused: an identity k x k convolution over the score matrix [target,
//   source] with targets and sources numbered row by row, then again numbered column by column,
//   so that a match counts more when its neighbours match alike;
// - the output is the transposed convolution (stride r) of the weights with b's 2r x 2r patches
//   taken every r pixels with TensorFlow's SAME padding, divided by 4.
// For even H / r and W / r this is exactly the published layer; odd sizes keep their last row and
// column (the published layer refuses them).
class ContextualAttentionLayer : public learned::ShapePreservingLayer
{
public:
    explicit ContextualAttentionLayer(const cv::dnn::LayerParams& params) : learned::ShapePreservingLayer(params, 3)
    {
        m_rate = std::max(1, params.get<int>("rate", 2));
        m_scale = params.get<float>("softmax_scale", 10.0f);
        m_fuseK = std::max(0, params.get<int>("fuse_k", 0));
        if (m_fuseK > 0 && m_fuseK % 2 == 0)
            CV_Error(cv::Error::StsBadArg, "ContextualAttention: fuse_k must be odd");
    }

    static cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams& params)
    {
        return cv::makePtr<ContextualAttentionLayer>(params);
    }

protected:
    void compute(const std::vector<cv::Mat>& inputs, cv::Mat& output) override
    {
        const cv::Mat& f = inputs[0];
        const cv::Mat& b = inputs[1];
        const cv::Mat& m = inputs[2];
        const int C = f.size[1], H = f.size[2], W = f.size[3];
        CV_Assert(b.size[1] == C && b.size[2] == H && b.size[3] == W);
        if (m_fuseK > 0) {
            attendPublished(f.ptr<float>(), b.ptr<float>(), m.ptr<float>(), m.size[2], m.size[3], C, H, W,
                            output.ptr<float>());
            return;
        }
        CV_Assert(m.size[2] == H && m.size[3] == W);
        attend(f.ptr<float>(), b.ptr<float>(), m.ptr<float>(), C, H, W, output.ptr<float>());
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

    // Nearest resizing with aligned corners from `in` to `out` samples.
    static std::vector<int> alignedNearest(int in, int out)
    {
        std::vector<int> index(size_t(std::max(0, out)), 0);
        if (out <= 1)
            return index;
        const double scale = double(in - 1) / double(out - 1);
        for (int o = 0; o < out; ++o)
            index[size_t(o)] = std::min(in - 1, int(std::floor(o * scale + 0.5)));
        return index;
    }

    void attendPublished(const float* f, const float* b, const float* mask, int Hm, int Wm, int C, int H, int W,
                         float* out) const
    {
        const int r = m_rate;
        const int h = (H + r - 1) / r, w = (W + r - 1) / r;
        const int N = h * w;
        const std::vector<int> rows = alignedNearest(H, h), cols = alignedNearest(W, w);
        const std::vector<int> maskRows = alignedNearest(Hm, H), maskCols = alignedNearest(Wm, W);

        std::vector<float> lowMask(static_cast<size_t>(N));
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                lowMask[size_t(i) * w + j] = mask[size_t(maskRows[size_t(rows[size_t(i)])]) * Wm +
                                                  maskCols[size_t(cols[size_t(j)])]];
        std::vector<float> valid(static_cast<size_t>(N));
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                double sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int y = i + dy, x = j + dx;
                        if (y >= 0 && y < h && x >= 0 && x < w)
                            sum += lowMask[size_t(y) * w + x];
                    }
                valid[size_t(i) * w + j] = sum == 0.0 ? 1.0f : 0.0f;
            }

        // 3 x 3 patches (zero padded) of the reduced f and b, in unfold's order.
        const int patch = 9 * C;
        const auto patches = [&](const float* source) {
            cv::Mat out(N, patch, CV_32F);
            for (int i = 0; i < h; ++i)
                for (int j = 0; j < w; ++j) {
                    float* row = out.ptr<float>(i * w + j);
                    for (int c = 0; c < C; ++c) {
                        const float* plane = source + size_t(c) * H * W;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int y = i + dy, x = j + dx;
                                *row++ = (y >= 0 && y < h && x >= 0 && x < w)
                                             ? plane[size_t(rows[size_t(y)]) * W + cols[size_t(x)]]
                                             : 0.0f;
                            }
                    }
                }
            return out;
        };
        const cv::Mat targets = patches(f);
        cv::Mat sources = patches(b);
        for (int q = 0; q < N; ++q) {
            cv::Mat row = sources.row(q);
            row /= std::max(cv::norm(row, cv::NORM_L2), 1e-4);
        }

        // b's 2r x 2r patches every r pixels, with TensorFlow's SAME padding (top and left).
        const int k2 = 2 * r;
        const int top = std::max(0, (h - 1) * r + k2 - H) / 2, left = std::max(0, (w - 1) * r + k2 - W) / 2;
        const int rawSize = C * k2 * k2;
        cv::Mat raw(N, rawSize, CV_32F);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                float* row = raw.ptr<float>(i * w + j);
                for (int c = 0; c < C; ++c) {
                    const float* plane = b + size_t(c) * H * W;
                    for (int ky = 0; ky < k2; ++ky)
                        for (int kx = 0; kx < k2; ++kx) {
                            const int y = i * r - top + ky, x = j * r - left + kx;
                            *row++ = (y >= 0 && y < H && x >= 0 && x < W) ? plane[size_t(y) * W + x] : 0.0f;
                        }
                }
            }

        // The neighbour e steps away when positions are numbered column by column; -1 outside.
        const int half = m_fuseK / 2;
        const auto columnStep = [&](int p, int e) {
            const int a = (p % w) * h + p / w + e;
            return (a < 0 || a >= N) ? -1 : (a % h) * w + a / h;
        };
        std::vector<std::vector<int>> sourceStep(size_t(2 * half + 1), std::vector<int>(size_t(N)));
        for (int e = -half; e <= half; ++e)
            for (int q = 0; q < N; ++q)
                sourceStep[size_t(e + half)][size_t(q)] = columnStep(q, e);

        std::fill(out, out + size_t(C) * H * W, 0.0f);
        const int transposedPadding = r / 2;
        const int band = std::max(16, (1 << 23) / std::max(1, N) - 2 * (w + half + 1));
        std::vector<int> rowOfScore(static_cast<size_t>(N), -1), rowOfFused(static_cast<size_t>(N), -1);
        cv::Mat scores, fusedRows, fused, weighted;
        for (int p0 = 0; p0 < N; p0 += band) {
            const int p1 = std::min(N, p0 + band);
            // Rows of the first fuse needed by the band, and rows of the scores needed by those.
            std::vector<int> need1, need0;
            for (int p = p0; p < p1; ++p)
                for (int e = -half; e <= half; ++e)
                    if (const int i = columnStep(p, e); i >= 0)
                        need1.push_back(i);
            std::sort(need1.begin(), need1.end());
            need1.erase(std::unique(need1.begin(), need1.end()), need1.end());
            for (const int i : need1)
                for (int d = -half; d <= half; ++d)
                    if (i + d >= 0 && i + d < N)
                        need0.push_back(i + d);
            std::sort(need0.begin(), need0.end());
            need0.erase(std::unique(need0.begin(), need0.end()), need0.end());

            cv::Mat gathered(int(need0.size()), patch, CV_32F);
            for (size_t k = 0; k < need0.size(); ++k) {
                targets.row(need0[k]).copyTo(gathered.row(int(k)));
                rowOfScore[size_t(need0[k])] = int(k);
            }
            cv::gemm(gathered, sources, 1.0, cv::noArray(), 0.0, scores, cv::GEMM_2_T);

            // First fuse: along the row-by-row numbering of targets and sources together.
            fusedRows.create(int(need1.size()), N, CV_32F);
            for (size_t k = 0; k < need1.size(); ++k)
                rowOfFused[size_t(need1[k])] = int(k);
            cv::parallel_for_(cv::Range(0, int(need1.size())), [&](const cv::Range& range) {
                for (int k = range.start; k < range.end; ++k) {
                    const int i = need1[size_t(k)];
                    float* dst = fusedRows.ptr<float>(k);
                    std::fill(dst, dst + N, 0.0f);
                    for (int d = -half; d <= half; ++d) {
                        if (i + d < 0 || i + d >= N)
                            continue;
                        const float* src = scores.ptr<float>(rowOfScore[size_t(i + d)]);
                        const int q0 = std::max(0, -d), q1 = std::min(N, N - d);
                        for (int q = q0; q < q1; ++q)
                            dst[q] += src[q + d];
                    }
                }
            });
            // Second fuse: along the column-by-column numbering; then the masked softmax.
            fused.create(p1 - p0, N, CV_32F);
            cv::parallel_for_(cv::Range(p0, p1), [&](const cv::Range& range) {
                for (int p = range.start; p < range.end; ++p) {
                    float* dst = fused.ptr<float>(p - p0);
                    std::fill(dst, dst + N, 0.0f);
                    for (int e = -half; e <= half; ++e) {
                        const int i = columnStep(p, e);
                        if (i < 0)
                            continue;
                        const float* src = fusedRows.ptr<float>(rowOfFused[size_t(i)]);
                        const int* step = sourceStep[size_t(e + half)].data();
                        for (int q = 0; q < N; ++q)
                            if (step[q] >= 0)
                                dst[q] += src[step[q]];
                    }
                    float highest = -INFINITY;
                    for (int q = 0; q < N; ++q) {
                        dst[q] *= valid[size_t(q)] * m_scale;
                        highest = std::max(highest, dst[q]);
                    }
                    double sum = 0;
                    for (int q = 0; q < N; ++q) {
                        dst[q] = std::exp(dst[q] - highest);
                        sum += dst[q];
                    }
                    const float inverse = float(1.0 / sum);
                    for (int q = 0; q < N; ++q)
                        dst[q] *= inverse * valid[size_t(q)];
                }
            });
            for (const int i : need0)
                rowOfScore[size_t(i)] = -1;
            for (const int i : need1)
                rowOfFused[size_t(i)] = -1;

            // Paste: every target spreads its weighted 2r x 2r patch, stride r.
            cv::gemm(fused, raw, 0.25, cv::noArray(), 0.0, weighted);
            for (int p = p0; p < p1; ++p) {
                const int i = p / w, j = p % w;
                const float* row = weighted.ptr<float>(p - p0);
                for (int c = 0; c < C; ++c) {
                    float* plane = out + size_t(c) * H * W;
                    for (int ky = 0; ky < k2; ++ky)
                        for (int kx = 0; kx < k2; ++kx) {
                            const float v = *row++;
                            const int y = i * r - transposedPadding + ky, x = j * r - transposedPadding + kx;
                            if (y >= 0 && y < H && x >= 0 && x < W)
                                plane[size_t(y) * W + x] += v;
                        }
                }
            }
        }
    }

    int m_rate = 2;
    float m_scale = 10.0f;
    int m_fuseK = 0;
};

}  // namespace

void registerContextualAttentionLayer()
{
    learned::registerLayerTypes({"cvext.ContextualAttention", "ContextualAttention"}, ContextualAttentionLayer::create);
}

void unregisterContextualAttentionLayer()
{
    learned::unregisterLayerTypes({"cvext.ContextualAttention", "ContextualAttention"});
}
