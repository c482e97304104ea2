/*
 * Turns file-name bytes into QString and back without loss: valid UTF-8 decodes as usual, and any
 * other byte becomes one character of U+F780–U+F7FF, which encodeFsName turns back into that byte.
 * Encoding the decoded text gives back any byte string unchanged, because a valid UTF-8 character
 * that itself falls in that range is also written byte by byte. printableFsName and
 * canonicalFsPath build on this pair, and makeFsPath works on the raw bytes.
 */
#include "fs_names.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

constexpr char32_t kEscapeBase = 0xF700; // byte b (0x80-0xFF) is U+F700 + b

bool escaped(char32_t c)
{
    // U+F780 through U+F7FF, the 128 values that bytes 0x80–0xFF escape to; a byte below 0x80 is
    // always valid UTF-8 and never needs one.
    return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

// The code point of the valid UTF-8 sequence at p (shortest form, no
// surrogate, at most U+10FFFF) and its length; 0 when none starts there.
int sequenceAt(const unsigned char* p, const unsigned char* end, char32_t& out)
{
    const unsigned char b = *p;
    int length = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b < 0x80) {
        out = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2;
        c = b & 0x1F;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        c = b & 0x0F;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        c = b & 0x07;
        min = 0x10000;
    } else {
        // A lone continuation byte (0x80–0xBF) or a byte from 0xF8 to 0xFF cannot start a
        // sequence.
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong and out-of-range forms: C0 80 gives c = 0, below min 0x80; ED A0 80 gives
    // U+D800, a surrogate; F4 90 80 80 gives 0x110000.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    out = c;
    return length;
}

void append(QString& out, char32_t c)
{
    // Code points above U+FFFF take a surrogate pair of UTF-16 units.
    if (c >= 0x10000) {
        out += QChar(QChar::highSurrogate(uint(c)));
        out += QChar(QChar::lowSurrogate(uint(c)));
    } else {
        out += QChar(char16_t(c));
    }
}

} // namespace

QString decodeFsName(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    while (p < end) {
        char32_t c = 0;
        const int n = sequenceAt(p, end, c);
        // A valid character inside the escape range is not kept as itself, or encodeFsName would
        // turn it into a single byte; e.g. U+F780 (EF 9E 80) decodes as U+F7EF U+F79E U+F780,
        // which encodes back to the same three bytes.
        if (n > 0 && !escaped(c)) {
            append(out, c);
            p += n;
            continue;
        }
        // One byte of no sequence, or each byte of a character that would
        // read as an escaped byte.
        for (int i = 0; i < (n > 0 ? n : 1); ++i)
            append(out, kEscapeBase + p[i]);
        p += n > 0 ? n : 1;
    }
    return out;
}

QByteArray encodeFsName(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    QString run; // characters that go out as UTF-8
    auto flush = [&] {
        if (!run.isEmpty())
            out += run.toUtf8();
        run.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Escape characters all lie below U+FFFF, so each is one QChar; surrogate pairs never
        // match, so they stay together in run for toUtf8 to join.
        if (escaped(c.unicode())) {
            flush();
            // The difference is 0x80–0xFF here, e.g. U+F7FF gives byte 0xFF.
            out += char(c.unicode() - kEscapeBase);
        } else {
            run += c;
        }
    }
    flush();
    return out;
}

QString printableFsName(const QByteArray& bytes)
{
    const QString text = decodeFsName(bytes);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char32_t u = c.unicode();
        // Both branches write \x and two lowercase hex digits: byte 0xFF gives \xff, a newline
        // \x0a and a backslash \x5c, so any backslash in the output starts an escape.
        if (escaped(u))
            out += QStringLiteral("\\x%1").arg(uint(u - kEscapeBase), 2, 16, QLatin1Char('0'));
        else if (u < 0x20 || u == 0x7F || u == '\\')
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString canonicalFsPath(const QString& path)
{
    char resolved[PATH_MAX];
    // Encoding first hands realpath the name's original bytes, escaped ones included; the resolved
    // bytes are decoded the same way.
    if (!::realpath(encodeFsName(path).constData(), resolved))
        return QString();
    return decodeFsName(QByteArray(resolved));
}

bool makeFsPath(const QByteArray& path)
{
    std::error_code ec;
    // The error code only feeds errno below; the stat decides the result, so a folder that already
    // exists counts as success.
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), ec);
    struct stat st { };
    if (::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    // The reason for the caller, as from mkdir itself.
    errno = ec ? ec.value() : ENOTDIR;
    return false;
}
