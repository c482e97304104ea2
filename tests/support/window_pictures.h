#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>

namespace testing {

// What a window of another process shows, read back from the X server.
inline QImage grab(const QString& window)
{
    return QGuiApplication::primaryScreen()->grabWindow(WId(window.toULongLong())).toImage().convertToFormat(QImage::Format_RGB32);
}

// The middle of a window, where the peer's picture is.
inline QImage middleOf(const QImage& shot)
{
    return shot.copy(shot.width() / 2 - 100, shot.height() / 2 - 60, 200, 120);
}

// The share of pixels that differ.
inline double changed(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return double(n) / (a.width() * a.height());
}

// The share of nearly white pixels.
inline double lightShare(const QImage& image)
{
    qint64 n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 220 && c.green() > 220 && c.blue() > 220 ? 1 : 0;
        }
    return double(n) / qMax(1, image.width() * image.height());
}

} // namespace testing
