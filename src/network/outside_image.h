#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// A picture sent by a server (the account's avatar, the QR code). Its size
// is read from the header before anything is decoded: a small file can
// stand for a picture of gigabytes.
class OutsideImage {
public:
    // Far above any avatar or QR code shown; a picture that passes it is
    // refused, not scaled.
    static constexpr int kMaxSide = 4096;
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    // None when the data is not a picture or is larger than allowed.
    static std::optional<QImage> decode(const QByteArray& data, int maxSide = kMaxSide);
};
