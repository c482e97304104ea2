/*
 * Builds an uncompressed zip archive in memory from the queued entries. Each entry's local header
 * and data are written in order, while a matching central directory record, holding the entry's
 * offset, is collected separately. The directory and the end record follow all the entries. The
 * Unix mode goes into the high 16 bits of each entry's external attributes.
 */
#include "zip_writer.h"

#include <algorithm>

#include <QFile>
#include <QtEndian>

namespace {

// Computes the CRC-32 used by zip, byte by byte, from a table built on the first call; empty data
// gives 0.
quint32 crc32(const QByteArray& data)
{
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Zip fields are little-endian whatever the host byte order is, hence qToLittleEndian.
void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

void ZipWriter::addFile(const QByteArray& name, const QByteArray& data, quint32 mode)
{
    entries_.push_back({name, data, mode});
}

void ZipWriter::addDir(const QByteArray& name)
{
    // A missing trailing slash is added, so both "a" and "a/" are stored as "a/" with a folder
    // mode.
    entries_.push_back({name.endsWith('/') ? name : name + '/', {}, 040755});
}

void ZipWriter::addSymlink(const QByteArray& name, const QByteArray& target)
{
    // The link target text is stored as the entry's data.
    entries_.push_back({name, target, 0120777});
}

QByteArray ZipWriter::bytes() const
{
    QByteArray out;
    QByteArray central;
    for (const Entry& e : entries_) {
        // Offsets and sizes are written as 32-bit fields only, with no zip64 records, so entries
        // and the archive must stay below 4 GiB.
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(e.data);
        // Names beyond ASCII are marked as UTF-8, as archivers do.
        const bool ascii = std::all_of(e.name.begin(), e.name.end(), [](char c) { return quint8(c) < 0x80; });
        const quint16 flags = ascii ? 0 : 0x0800;
        put32(out, 0x04034b50);
        put16(out, 10);
        put16(out, flags);
        put16(out, 0); // stored
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        // The data is stored as is, so the compressed and uncompressed sizes are both the data
        // length.
        put32(out, quint32(e.data.size()));
        put32(out, quint32(e.data.size()));
        put16(out, quint16(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.data;

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20); // made on Unix: the mode is in the high half
        put16(central, 10);
        put16(central, flags);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(e.data.size()));
        put32(central, quint32(e.data.size()));
        put16(central, quint16(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // A folder also gets the DOS directory bit in the low byte. Example: mode 040755 gives
        // (040755 << 16) | 0x10.
        const bool dir = (e.unixMode & 0170000) == 040000;
        put32(central, (e.unixMode << 16) | (dir ? 0x10 : 0));
        put32(central, offset);
        central += e.name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The entry count is written as two 16-bit fields, so more than 65535 entries would wrap.
    put16(out, quint16(entries_.size()));
    put16(out, quint16(entries_.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

bool ZipWriter::write(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Returns true whenever QFile::write reports no error.
    return file.write(bytes()) >= 0;
}
