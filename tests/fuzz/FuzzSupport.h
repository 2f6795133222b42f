#pragma once

// What the fuzz targets share. Each target defines LLVMFuzzerTestOneInput; it runs under
// libFuzzer in the fuzzing build (`make fuzz`) and under ReplayMain.cpp in the normal one.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A GUI application on the offscreen platform (image plugins, fonts for painting), made once.
void ensureApplication();

// "" and the suffixes (".png" ...) of every format Qt's image plugins read here, in a fixed
// order; an input's byte picks one, since some formats are recognised by their suffix only.
const QStringList& imageSuffixes();

// Writes the bytes to this process's scratch file with the given suffix (".png", "" ...) and
// returns its path. Readers that only take paths read it; the next call overwrites it.
QString writeScratchFile(const QByteArray& bytes, const QString& suffix);

// Takes fields from the front of an input; past its end every field reads as 0.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t byte() { return m_offset < m_size ? m_data[m_offset++] : 0; }
    // A value from low to high inclusive, from one byte (the range is at most 256 values).
    int inRange(int low, int high) { return low + byte() % (high - low + 1); }
    bool bit(int index) const
    {
        const std::size_t n = m_size - m_offset;
        return n > 0 && ((m_data[m_offset + std::size_t(index / 8) % n] >> (index % 8)) & 1);
    }
    QByteArray rest() const
    {
        return QByteArray(reinterpret_cast<const char*>(m_data + m_offset), qsizetype(m_size - m_offset));
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A broken promise of the code under test: reported like a crash, so that both drivers stop on it.
[[noreturn]] void fail(const char* what);

}  // namespace fuzz
