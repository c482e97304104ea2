#pragma once

#include <QByteArray>

#include <optional>

// Standard gzip streams (header and trailer, not zlib's), for the bodies
// the address-book server takes and gives compressed.
class GzipCodec {
public:
    static QByteArray compress(const QByteArray& data, int level);
    // None when data is not one whole gzip stream.
    static std::optional<QByteArray> decompress(const QByteArray& data);
};
