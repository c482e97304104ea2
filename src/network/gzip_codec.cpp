/*
 * Wraps zlib's deflate and inflate for gzip-framed data, one pass each. compress sizes its output
 * from deflateBound so that one Z_FINISH call finishes, and decompress inflates in 16 KiB chunks
 * and stops the moment the output would pass the limit.
 */
#include "gzip_codec.h"

#include <zlib.h>

namespace {
// 15 window bits plus 16: a gzip header and trailer instead of zlib's.
constexpr int kGzipWindowBits = 15 + 16;
} // namespace

QByteArray GzipCodec::compress(const QByteArray& data, int level)
{
    z_stream zs {};
    if (deflateInit2(&zs, level, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // An empty result means failure; even empty input gives a non-empty gzip stream.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

std::optional<QByteArray> GzipCodec::decompress(const QByteArray& data, qint64 limit, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    z_stream zs {};
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qint64 produced = qint64(sizeof chunk - zs.avail_out);
        // Exactly limit bytes is allowed; with the output 100 bytes short of the limit, a full
        // 16384-byte chunk fails.
        if (qint64(out.size()) + produced > limit) {
            // Stop here: inflating on would only spend time and memory.
            inflateEnd(&zs);
            if (tooLarge)
                *tooLarge = true;
            return std::nullopt;
        }
        out.append(chunk, int(produced));
        // Input used up with room left and no stream end means a truncated stream; rc stays Z_OK,
        // so the check below rejects it.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
            break; // the stream ended early
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}
