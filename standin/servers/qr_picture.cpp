/*
 * Draws a grey-scale PNG that looks like a QR code for one id: a 29 × 29 grid at 8 pixels per
 * module with a 4-module white margin, finder squares in three corners, and the other modules dark
 * or light from a generator seeded from the id, so one id always gives the same picture.
 */
#include "qr_picture.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

namespace {

constexpr int kModules = 29;
constexpr int kScale = 8;
constexpr int kQuiet = 4;

bool inFinder(int x, int y)
{
    const auto near = [](int v) { return v < 8 || v >= kModules - 8; };
    // The bottom-right corner is excluded, leaving finders only top-left, top-right and
    // bottom-left.
    return near(x) && near(y) && !(x >= kModules - 8 && y >= kModules - 8);
}

bool finderDark(int x, int y)
{
    // Distance from the finder's centre in modules, in a 7 x 7 square.
    const int cx = x < 8 ? 3 : kModules - 4;
    const int cy = y < 8 ? 3 : kModules - 4;
    const int d = qMax(qAbs(x - cx), qAbs(y - cy));
    // Gives a dark 3 × 3 centre (d 0 and 1), a light ring (d 2) and a dark outer ring (d 3). The
    // eighth row and column (d 4) stay light as a separator.
    return d == 0 || d == 1 || d == 3;
}

} // namespace

QByteArray qrPicturePng(qint64 id)
{
    // (29 + 2 × 4) × 8 = 296 pixels per side.
    const int side = (kModules + 2 * kQuiet) * kScale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    QRandomGenerator modules(quint32(id) * 2654435761u + 1);
    for (int y = 0; y < kModules; ++y) {
        for (int x = 0; x < kModules; ++x) {
            const bool dark = inFinder(x, y) ? finderDark(x, y) : modules.bounded(2) == 1;
            if (!dark)
                continue;
            for (int j = 0; j < kScale; ++j) {
                uchar* line = image.scanLine((kQuiet + y) * kScale + j);
                for (int i = 0; i < kScale; ++i)
                    line[(kQuiet + x) * kScale + i] = 0;
            }
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
