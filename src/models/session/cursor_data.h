#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// One cursor picture of the peer prepared for the platform's custom
// cursors: the unscaled picture, and its BGRA bytes at the last scale.
class CursorData {
public:
    // Cursors never get smaller than this on either side, unless shown
    // at exactly their own size.
    static constexpr int minimumSize = 12;

    CursorData() = default;
    CursorData(QString peerId, int id, QImage image, double scale, QByteArray data, double hotXOrigin, double hotYOrigin,
               int width, int height);

    QString peerId;
    int id = 0;
    QImage image; // RGBA 8888, unscaled
    double scale = 1;
    QByteArray data; // BGRA at `scale`
    double hotXOrigin = 0;
    double hotYOrigin = 0;
    double hotX = 0;
    double hotY = 0;
    int width = 0;
    int height = 0;

    // Applies `s` (raised to the minimum size) and answers the key the
    // cursor is registered under at that scale.
    QString updateGetKey(double s);
    // The effective scale for `s`; the BGRA bytes are resized only when it
    // changed at the seventh decimal.
    double checkUpdateScale(double s);
    static qint64 doubleToInt(double v);

    // The BGRA bytes of an RGBA 8888 picture.
    static QByteArray bgraOf(const QImage& rgba);
};
