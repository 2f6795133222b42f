#pragma once

#include "core/engines/RepairEngines.h"
#include "core/engines/learned/MLMultiArray.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <ostream>
#include <vector>

namespace repairengines {
// Failure messages show an engine by its stored number.
inline void PrintTo(RepairPhotoAlgorithmType type, std::ostream* os)
{
    *os << storedValue(type);
}
}  // namespace repairengines

namespace testsupport {

// Points $VELLUMO_HOME at a fresh temporary folder for the life of the object, so that every
// file and setting a test writes is its own.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Spoils one installed model file: cut to half its bytes (a download that stopped) or
    // overwritten with a few bytes of garbage. False when the file could not be rewritten.
    enum class Damage { Truncated, Garbage };
    bool damage(const QString& name, Damage how) const;

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_previous;
};

// Points $VELLUMO_MODEL_DIR at a folder for the life of the object: a copy of the known-function
// models (see tools/models), or an empty folder when none is wanted.
class ModelDir
{
public:
    enum class Contents { None, KnownFunction };
    explicit ModelDir(Contents contents);
    ~ModelDir();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Spoils one installed model file: cut to half its bytes (a download that stopped) or
    // overwritten with a few bytes of garbage. False when the file could not be rewritten.
    enum class Damage { Truncated, Garbage };
    bool damage(const QString& name, Damage how) const;

private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_previous;
};

// The colours the known-function models paint into the hole.
inline const QColor kDeepFillTestColour(255, 0, 255);
inline const QColor kAotGanTestColour(0, 255, 255);

// The text of every C++ source and header under src/, for tests that check what the program's code
// refers to (texts, pictures).
QStringList programSourceTexts();

// Collects every log message while alive.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList messages() const;
    bool contains(const QString& text) const;
};

QImage uniformImage(int width, int height, QColor color, QImage::Format format = QImage::Format_RGB32);

// Every grey level present in an 8-bit grey image.
std::set<int> greyLevels(const QImage& grey);
// Same size, type and every element.
bool sameMat(const cv::Mat& a, const cv::Mat& b);
// Deterministic noise, for operations whose result depends on image content.
QImage noiseImage(int width, int height, unsigned seed);
// Mean colour of an image.
QColor meanColor(const QImage& image);
// True when every channel of the mean colour is within tolerance of expected.
::testing::AssertionResult isNearColor(const QImage& image, QColor expected, int tolerance);

// A PNG of a few dozen bytes whose header declares width x height RGBA pixels: what a decoder
// believing it would allocate is the file's only weight.
QByteArray declaredSizePng(quint32 width, quint32 height);

// A PNG of 44 bytes: a 100 x 100 header, then a chunk of the given type that declares
// kChunkBeyondEndLength bytes, of which the file holds 3. A decoder believing it allocates 2 GB
// for a text chunk.
inline constexpr quint32 kChunkBeyondEndLength = 0x7FFFFFF0;
QByteArray chunkBeyondEndPng(const char* type);

// The little-endian float32 values of a raw file (reference tensors written by tools/models); empty
// when it cannot be read.
std::vector<float> readFloats(const QString& path);
// A network's answer (three planes on the 0-255 scale) beside its reference tensors: img the input
// (three planes, 0-1), mask its hole (1 = hole), reference the expected answer.
struct AnswerComparison
{
    double worstHole = 0;  // the largest difference from the reference in the hole
    double worstKept = 0;  // the largest difference from the input outside it
    double holeSpread = 0;  // the largest value in the hole less the smallest
    int holeValues = 0;
    int nonFinite = 0;
};
AnswerComparison compareWithReference(const float* answer, const std::vector<float>& img,
                                      const std::vector<float>& mask, const std::vector<float>& reference);

// A [1, channels, height, width] float matrix read from a reference file; a size that does not
// match the file fails the test.
cv::Mat floatBlob(const QString& path, int channels, int height, int width);
// Our contextual attention layer with its published rate 2 and softmax scale 10 (fuse_k as given;
// 0 for our own variant), run on inputs; its answer, of f's shape.
cv::Mat runAttentionLayer(int fuseK, const std::vector<cv::Mat>& inputs);

// A [1, channels, height, width] tensor holding a copy of values.
std::unique_ptr<MLMultiArray> tensorOf(const std::vector<float>& values, int channels, int height, int width);

}  // namespace testsupport
