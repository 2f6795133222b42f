#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

// The photo states the history child records and its test expects back.
namespace historychild {

inline constexpr int kWidth = 48;
inline constexpr int kHeight = 32;
inline const QRect kLine(0, 14, kWidth, 4);

inline QColor colour(int k)
{
    return QColor((k * 53 + 20) % 256, (k * 97 + 40) % 256, (k * 31 + 90) % 256);
}

// State k is a flat colour; the newest accepted state (k == last) also has a dark line across
// it, which the quick repair removes.
inline QImage state(int k, int last)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(colour(k));
    if (k == last)
        QPainter(&image).fillRect(kLine, QColor(10, 10, 10));
    return image;
}

inline QImage lineMask()
{
    QImage mask(kWidth, kHeight, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(kLine.adjusted(0, -1, 0, 1), Qt::white);
    return mask;
}

}  // namespace historychild
