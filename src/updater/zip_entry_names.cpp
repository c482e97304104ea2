/*
 * Reads the raw name bytes of every item in a zip archive's central directory, and finds the first
 * name that is not valid UTF-8. `read` scans backwards from the end of the file for the end
 * record. It switches to the zip64 end record when a field holds its all-ones marker, checks that
 * the announced directory lies inside the file and under a size cap, then walks the fixed-size
 * entry headers. `firstNotUtf8` then checks each name on its own.
 */
#include "zip_entry_names.h"

#include <QFile>
#include <QTextCodec>

#include <cstdint>

namespace {

constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr quint32 kZip64End = 0x06064b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kMaxComment = 0xFFFF;
// An update package's directory is a few hundred KiB; anything announced
// far beyond that is not read into memory.
constexpr qint64 kMaxDirectory = 64LL * 1024 * 1024;

// Little-endian, as zip fields are stored: bytes 0x34 0x12 at `at` give 0x1234. The caller must
// have checked that `at + 1` lies inside `b`.
quint16 get16(const QByteArray& b, qint64 at)
{
    return quint16(uchar(b[int(at)]) | uchar(b[int(at + 1)]) << 8);
}

quint32 get32(const QByteArray& b, qint64 at)
{
    return quint32(get16(b, at)) | quint32(get16(b, at + 2)) << 16;
}

quint64 get64(const QByteArray& b, qint64 at)
{
    return quint64(get32(b, at)) | quint64(get32(b, at + 4)) << 32;
}

// Reads exactly `size` bytes at `offset`. The bounds are compared as `size > file.size() - offset`
// rather than as a sum, so a huge announced size cannot overflow. A short read also counts as
// failure.
bool readAt(QFile& file, qint64 offset, qint64 size, QByteArray* out)
{
    if (offset < 0 || size < 0 || offset > file.size() || size > file.size() - offset || !file.seek(offset))
        return false;
    *out = file.read(size);
    return out->size() == size;
}

} // namespace

bool ZipEntryNames::read(const QString& archivePath, QList<QByteArray>* names, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open archive: ") + file.errorString());
    const qint64 size = file.size();
    if (size < kEndRecordSize)
        return fail(QStringLiteral("Cannot read the item names of the archive: no end record"));
    // The end record is 22 bytes and may be followed by a comment of up to 0xFFFF bytes, so it
    // must start within the last 22 + 0xFFFF bytes.
    const qint64 tailSize = qMin(size, kEndRecordSize + kMaxComment);
    QByteArray tail;
    if (!readAt(file, size - tailSize, tailSize, &tail))
        return fail(QStringLiteral("Cannot read the item names of the archive: ") + file.errorString());
    qint64 end = -1;
    // Searches from the latest possible start backwards. A match needs the signature and a comment
    // length (offset 20) that makes the record end exactly at the end of the file. This rejects
    // signature bytes that merely appear inside a comment. Example: a 100-byte file with no
    // comment gives tailSize 100 and i = 78, and 78 + 22 + 0 = 100 matches.
    for (qint64 i = tailSize - kEndRecordSize; i >= 0; --i) {
        if (get32(tail, i) == kEndOfDirectory && i + kEndRecordSize + get16(tail, i + 20) == tailSize) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return fail(QStringLiteral("Cannot read the item names of the archive: no end record"));
    quint64 count = get16(tail, end + 10);
    quint64 directorySize = get32(tail, end + 12);
    quint64 directoryOffset = get32(tail, end + 16);
    // An all-ones value in any of the three fields means the real value is in the zip64 end
    // record.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // Zip64: the locator lies right before the end record.
        const qint64 locatorAt = size - tailSize + end - 20;
        QByteArray locator;
        QByteArray record;
        // The locator's 64-bit field at offset 8 gives the zip64 record's position. It is clamped
        // to the file size so that a bogus value fails in readAt instead of wrapping when cast.
        if (!readAt(file, locatorAt, 20, &locator) || get32(locator, 0) != kZip64Locator
            || !readAt(file, qint64(qMin<quint64>(get64(locator, 8), quint64(size))), 56, &record)
            || get32(record, 0) != kZip64End)
            return fail(QStringLiteral("Cannot read the item names of the archive: no zip64 end record"));
        count = get64(record, 32);
        directorySize = get64(record, 40);
        directoryOffset = get64(record, 48);
    }
    // Checked without adding offset and size, so two large 64-bit values cannot wrap past the
    // test.
    if (directorySize > quint64(kMaxDirectory) || directoryOffset > quint64(size)
        || directorySize > quint64(size) - directoryOffset)
        return fail(QStringLiteral("Cannot read the item names of the archive: the directory lies outside it"));
    QByteArray directory;
    if (!readAt(file, qint64(directoryOffset), qint64(directorySize), &directory))
        return fail(QStringLiteral("Cannot read the item names of the archive: ") + file.errorString());
    QList<QByteArray> out;
    qint64 at = 0;
    // Each entry is a 46-byte fixed header followed by its name, extra field and comment. The
    // lengths of these are at offsets 28, 30 and 32. An entry count larger than the directory
    // holds ends in "damaged directory" rather than a short list.
    for (quint64 i = 0; i < count; ++i) {
        if (at + 46 > directory.size() || get32(directory, at) != kDirectoryEntry)
            return fail(QStringLiteral("Cannot read the item names of the archive: damaged directory"));
        const qint64 nameLength = get16(directory, at + 28);
        const qint64 extraLength = get16(directory, at + 30);
        const qint64 commentLength = get16(directory, at + 32);
        if (at + 46 + nameLength + extraLength + commentLength > directory.size())
            return fail(QStringLiteral("Cannot read the item names of the archive: damaged directory"));
        // Kept as raw bytes, undecoded, so that firstNotUtf8 can judge them.
        out << directory.mid(int(at + 46), int(nameLength));
        at += 46 + nameLength + extraLength + commentLength;
    }
    *names = out;
    return true;
}

// Both counters matter. `invalidChars` counts malformed sequences, and `remainingChars` counts a
// multi-byte sequence cut off at the end of the name.
QString ZipEntryNames::firstNotUtf8(const QList<QByteArray>& names)
{
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    for (const QByteArray& name : names) {
        QTextCodec::ConverterState state;
        utf8->toUnicode(name.constData(), name.size(), &state);
        if (state.invalidChars == 0 && state.remainingChars == 0)
            continue;
        QString shown;
        // Printable ASCII is kept as is and every other byte becomes \x with two uppercase hex
        // digits. A name of "caf" plus the byte 0xE9 shows as caf\xE9.
        for (char c : name) {
            const uchar u = uchar(c);
            if (u >= 0x20 && u < 0x7F)
                shown += QLatin1Char(c);
            else
                shown += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        }
        return shown;
    }
    return QString();
}
