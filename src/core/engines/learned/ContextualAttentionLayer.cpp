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
    // The reduced grid every r-th pixel of an H x W feature map makes: h x w positions.
    struct Grid
    {
        int C, H, W, r, h, w, N;
        Grid(int channels, int height, int width, int rate)
            : C(channels), H(height), W(width), r(rate), h((height + rate - 1) / rate), w((width + rate - 1) / rate),
              N(h * w)
        {
        }
        bool inside(int y, int x) const { return y >= 0 && y < h && x >= 0 && x < w; }
    };

    // Sources whose 3 x 3 neighbourhood of a reduced mask is free of the hole: 1, else 0. combine
    // folds a neighbour's value into what it has found so far.
    template <typename Combine>
    static std::vector<float> validSources(const std::vector<float>& reducedMask, const Grid& g, Combine combine)
    {
        std::vector<float> valid(size_t(g.N));
        for (int i = 0; i < g.h; ++i)
            for (int j = 0; j < g.w; ++j) {
                double found = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (g.inside(i + dy, j + dx))
                            found = combine(found, reducedMask[size_t(i + dy) * g.w + (j + dx)]);
                valid[size_t(i) * g.w + j] = found == 0.0 ? 1.0f : 0.0f;
            }
        return valid;
    }

    // 3 x 3 patches (zero padded) of a feature map at the reduced grid, whose position (y, x) is
    // the map's pixel (rows[y], cols[x]); channel-major, then row, then column, as unfold orders them.
    static cv::Mat reducedPatches(const float* source, const Grid& g, const std::vector<int>& rows,
                                  const std::vector<int>& cols)
    {
        cv::Mat out(g.N, 9 * g.C, CV_32F);
        for (int i = 0; i < g.h; ++i)
            for (int j = 0; j < g.w; ++j) {
                float* row = out.ptr<float>(i * g.w + j);
                for (int c = 0; c < g.C; ++c) {
                    const float* plane = source + size_t(c) * g.H * g.W;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int y = i + dy, x = j + dx;
                            *row++ = g.inside(y, x) ? plane[size_t(rows[size_t(y)]) * g.W + cols[size_t(x)]] : 0.0f;
                        }
                }
            }
        return out;
    }

    // Each source patch to unit length (at least 1e-4 long before).
    static void normaliseRows(cv::Mat& sources)
    {
        for (int q = 0; q < sources.rows; ++q) {
            cv::Mat row = sources.row(q);
            row /= std::max(cv::norm(row, cv::NORM_L2), 1e-4);
        }
    }

    // The softmax of scale x score over the valid sources of one target's scores, in place; the
    // invalid ones weigh nothing.
    static void maskedSoftmax(float* scores, const float* valid, int N, float scale)
    {
        float highest = -INFINITY;
        for (int q = 0; q < N; ++q) {
            scores[q] *= valid[q] * scale;
            highest = std::max(highest, scores[q]);
        }
        double sum = 0;
        for (int q = 0; q < N; ++q) {
            scores[q] = std::exp(scores[q] - highest);
            sum += scores[q];
        }
        const float inverse = float(1.0 / sum);
        for (int q = 0; q < N; ++q)
            scores[q] *= inverse * valid[q];
    }

    // Every r-th index of n: the reduced grid's positions in the map.
    static std::vector<int> everyRth(int n, int r)
    {
        std::vector<int> index;
        for (int i = 0; i < n; i += r)
            index.push_back(i);
        return index;
    }

    void attend(const float* f, const float* b, const float* mask, int C, int H, int W, float* out) const
    {
        const Grid g(C, H, W, m_rate);
        // A block's mask is its maximum; sources fully known around them are valid.
        std::vector<float> blockMask(size_t(g.N), 0.0f);
        for (int i = 0; i < g.h; ++i)
            for (int j = 0; j < g.w; ++j) {
                float v = 0;
                for (int y = i * g.r; y < std::min(H, (i + 1) * g.r); ++y)
                    for (int x = j * g.r; x < std::min(W, (j + 1) * g.r); ++x)
                        v = std::max(v, mask[size_t(y) * W + x]);
                blockMask[size_t(i) * g.w + j] = v;
            }
        const std::vector<float> valid =
            validSources(blockMask, g, [](double found, float v) { return std::max(found, double(v)); });

        const std::vector<int> rows = everyRth(H, g.r), cols = everyRth(W, g.r);
        const cv::Mat targets = reducedPatches(f, g, rows, cols);
        cv::Mat sources = reducedPatches(b, g, rows, cols);
        normaliseRows(sources);
        attendInBands(targets, sources, valid, blocksOf(b, g), g, out);
    }

    // b's r x r blocks, replicated past the bottom and right edges.
    static cv::Mat blocksOf(const float* b, const Grid& g)
    {
        cv::Mat blocks(g.N, g.C * g.r * g.r, CV_32F);
        for (int i = 0; i < g.h; ++i)
            for (int j = 0; j < g.w; ++j) {
                float* row = blocks.ptr<float>(i * g.w + j);
                for (int c = 0; c < g.C; ++c) {
                    const float* plane = b + size_t(c) * g.H * g.W;
                    for (int dy = 0; dy < g.r; ++dy)
                        for (int dx = 0; dx < g.r; ++dx)
                            *row++ = plane[size_t(std::min(g.H - 1, i * g.r + dy)) * g.W +
                                           std::min(g.W - 1, j * g.r + dx)];
                }
            }
        return blocks;
    }

    // Bands of targets: scores, softmax over the sources, weighted blocks into out.
    void attendInBands(const cv::Mat& targets, const cv::Mat& sources, const std::vector<float>& valid,
                       const cv::Mat& blocks, const Grid& g, float* out) const
    {
        const int band = std::max(1, std::min(g.N, (1 << 24) / std::max(1, g.N)));
        cv::Mat scores, weighted;
        for (int p0 = 0; p0 < g.N; p0 += band) {
            const int p1 = std::min(g.N, p0 + band);
            cv::gemm(targets.rowRange(p0, p1), sources, 1.0, cv::noArray(), 0.0, scores, cv::GEMM_2_T);
            for (int p = 0; p < p1 - p0; ++p)
                maskedSoftmax(scores.ptr<float>(p), valid.data(), g.N, m_scale);
            cv::gemm(scores, blocks, 1.0, cv::noArray(), 0.0, weighted);
            for (int p = p0; p < p1; ++p) {
                const int i = p / g.w, j = p % g.w;
                const float* row = weighted.ptr<float>(p - p0);
                for (int c = 0; c < g.C; ++c) {
                    float* plane = out + size_t(c) * g.H * g.W;
                    for (int dy = 0; dy < g.r; ++dy)
                        for (int dx = 0; dx < g.r; ++dx) {
                            const float v = *row++;
                            const int y = i * g.r + dy, x = j * g.r + dx;
                            if (y < g.H && x < g.W)
                                plane[size_t(y) * g.W + x] = v;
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

    // The published layer's pieces for one forward pass, and the steps over its bands of targets.
    struct Published
    {
        Grid g;
        int half;  // of fuse_k
        int k2;  // the pasted patches' side: 2r
        cv::Mat targets, sources, raw;
        std::vector<float> valid;
        // For each fuse offset e, the source e steps away in the column-by-column numbering.
        std::vector<std::vector<int>> sourceStep;

        // The neighbour e steps away when positions are numbered column by column; -1 outside.
        int columnStep(int p, int e) const
        {
            const int a = (p % g.w) * g.h + p / g.w + e;
            return (a < 0 || a >= g.N) ? -1 : (a % g.h) * g.w + a / g.h;
        }
    };

    void attendPublished(const float* f, const float* b, const float* mask, int Hm, int Wm, int C, int H, int W,
                         float* out) const
    {
        Published pub{Grid(C, H, W, m_rate), m_fuseK / 2, 2 * m_rate, {}, {}, {}, {}, {}};
        const Grid& g = pub.g;
        const std::vector<int> rows = alignedNearest(H, g.h), cols = alignedNearest(W, g.w);
        const std::vector<int> maskRows = alignedNearest(Hm, H), maskCols = alignedNearest(Wm, W);

        std::vector<float> lowMask(size_t(g.N));
        for (int i = 0; i < g.h; ++i)
            for (int j = 0; j < g.w; ++j)
                lowMask[size_t(i) * g.w + j] =
                    mask[size_t(maskRows[size_t(rows[size_t(i)])]) * Wm + maskCols[size_t(cols[size_t(j)])]];
        pub.valid = validSources(lowMask, g, [](double found, float v) { return found + v; });
        pub.targets = reducedPatches(f, g, rows, cols);
        pub.sources = reducedPatches(b, g, rows, cols);
        normaliseRows(pub.sources);
        pub.raw = publishedPatches(b, g);
        pub.sourceStep.assign(size_t(2 * pub.half + 1), std::vector<int>(size_t(g.N)));
        for (int e = -pub.half; e <= pub.half; ++e)
            for (int q = 0; q < g.N; ++q)
                pub.sourceStep[size_t(e + pub.half)][size_t(q)] = pub.columnStep(q, e);

        std::fill(out, out + size_t(C) * H * W, 0.0f);
        const int band = std::max(16, (1 << 23) / std::max(1, g.N) - 2 * (g.w + pub.half + 1));
        for (int p0 = 0; p0 < g.N; p0 += band)
            attendPublishedBand(pub, p0, std::min(g.N, p0 + band), out);
    }

    // b's 2r x 2r patches every r pixels, with TensorFlow's SAME padding (top and left).
    static cv::Mat publishedPatches(const float* b, const Grid& g)
    {
        const int k2 = 2 * g.r;
        const int top = std::max(0, (g.h - 1) * g.r + k2 - g.H) / 2, left = std::max(0, (g.w - 1) * g.r + k2 - g.W) / 2;
        cv::Mat raw(g.N, g.C * k2 * k2, CV_32F);
        for (int i = 0; i < g.h; ++i)
            for (int j = 0; j < g.w; ++j) {
                float* row = raw.ptr<float>(i * g.w + j);
                for (int c = 0; c < g.C; ++c) {
                    const float* plane = b + size_t(c) * g.H * g.W;
                    for (int ky = 0; ky < k2; ++ky)
                        for (int kx = 0; kx < k2; ++kx) {
                            const int y = i * g.r - top + ky, x = j * g.r - left + kx;
                            *row++ = (y >= 0 && y < g.H && x >= 0 && x < g.W) ? plane[size_t(y) * g.W + x] : 0.0f;
                        }
                }
            }
        return raw;
    }

    // The targets p0 to p1: their scores, the two fuses, the masked softmax, and the paste.
    void attendPublishedBand(const Published& pub, int p0, int p1, float* out) const
    {
        const Grid& g = pub.g;
        const int half = pub.half;
        // Rows of the first fuse needed by the band, and rows of the scores needed by those.
        std::vector<int> need1, need0;
        for (int p = p0; p < p1; ++p)
            for (int e = -half; e <= half; ++e)
                if (const int i = pub.columnStep(p, e); i >= 0)
                    need1.push_back(i);
        std::sort(need1.begin(), need1.end());
        need1.erase(std::unique(need1.begin(), need1.end()), need1.end());
        for (const int i : need1)
            for (int d = -half; d <= half; ++d)
                if (i + d >= 0 && i + d < g.N)
                    need0.push_back(i + d);
        std::sort(need0.begin(), need0.end());
        need0.erase(std::unique(need0.begin(), need0.end()), need0.end());

        std::vector<int> rowOfScore(size_t(g.N), -1), rowOfFused(size_t(g.N), -1);
        cv::Mat gathered(int(need0.size()), pub.targets.cols, CV_32F);
        for (size_t k = 0; k < need0.size(); ++k) {
            pub.targets.row(need0[k]).copyTo(gathered.row(int(k)));
            rowOfScore[size_t(need0[k])] = int(k);
        }
        cv::Mat scores;
        cv::gemm(gathered, pub.sources, 1.0, cv::noArray(), 0.0, scores, cv::GEMM_2_T);

        // First fuse: along the row-by-row numbering of targets and sources together.
        cv::Mat fusedRows(int(need1.size()), g.N, CV_32F);
        for (size_t k = 0; k < need1.size(); ++k)
            rowOfFused[size_t(need1[k])] = int(k);
        cv::parallel_for_(cv::Range(0, int(need1.size())), [&](const cv::Range& range) {
            for (int k = range.start; k < range.end; ++k) {
                const int i = need1[size_t(k)];
                float* dst = fusedRows.ptr<float>(k);
                std::fill(dst, dst + g.N, 0.0f);
                for (int d = -half; d <= half; ++d) {
                    if (i + d < 0 || i + d >= g.N)
                        continue;
                    const float* src = scores.ptr<float>(rowOfScore[size_t(i + d)]);
                    const int q0 = std::max(0, -d), q1 = std::min(g.N, g.N - d);
                    for (int q = q0; q < q1; ++q)
                        dst[q] += src[q + d];
                }
            }
        });
        // Second fuse: along the column-by-column numbering; then the masked softmax.
        cv::Mat fused(p1 - p0, g.N, CV_32F);
        cv::parallel_for_(cv::Range(p0, p1), [&](const cv::Range& range) {
            for (int p = range.start; p < range.end; ++p) {
                float* dst = fused.ptr<float>(p - p0);
                std::fill(dst, dst + g.N, 0.0f);
                for (int e = -half; e <= half; ++e) {
                    const int i = pub.columnStep(p, e);
                    if (i < 0)
                        continue;
                    const float* src = fusedRows.ptr<float>(rowOfFused[size_t(i)]);
                    const int* step = pub.sourceStep[size_t(e + half)].data();
                    for (int q = 0; q < g.N; ++q)
                        if (step[q] >= 0)
                            dst[q] += src[step[q]];
                }
                maskedSoftmax(dst, pub.valid.data(), g.N, m_scale);
            }
        });

        // Paste: every target spreads its weighted 2r x 2r patch, stride r.
        const int transposedPadding = g.r / 2;
        cv::Mat weighted;
        cv::gemm(fused, pub.raw, 0.25, cv::noArray(), 0.0, weighted);
        for (int p = p0; p < p1; ++p) {
            const int i = p / g.w, j = p % g.w;
            const float* row = weighted.ptr<float>(p - p0);
            for (int c = 0; c < g.C; ++c) {
                float* plane = out + size_t(c) * g.H * g.W;
                for (int ky = 0; ky < pub.k2; ++ky)
                    for (int kx = 0; kx < pub.k2; ++kx) {
                        const float v = *row++;
                        const int y = i * g.r - transposedPadding + ky, x = j * g.r - transposedPadding + kx;
                        if (y >= 0 && y < g.H && x >= 0 && x < g.W)
                            plane[size_t(y) * g.W + x] += v;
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
