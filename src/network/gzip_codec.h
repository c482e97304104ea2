#pragma once

#include <QByteArray>

#include <optional>

// Standard gzip streams (header and trailer, not zlib's), for the bodies
// the address-book server takes and gives compressed.
class GzipCodec {
public:
    // The most a body is inflated to: a few kilobytes of gzip can stand
    // for gigabytes.
    static constexpr qint64 kMaxInflatedBytes = 64 * 1024 * 1024;

    static QByteArray compress(const QByteArray& data, int level);
    // None when data is not one whole gzip stream or would inflate past
    // limit; tooLarge, when given, says which.
    static std::optional<QByteArray> decompress(const QByteArray& data, qint64 limit = kMaxInflatedBytes, bool* tooLarge = nullptr);
};
