/*
 * Formats text for display: file sizes in binary units, names that do not wrap, and colours for
 * tag names chosen from a fixed palette.
 */
#include "formatting.h"

#include <array>
#include <utility>

QString readableFileSize(double size)
{
    constexpr double kb = 1024.0;
    constexpr double mb = 1048576.0;
    constexpr double gb = 1073741824.0;
    // The thresholds are powers of 1024. For example, 1536 gives 1536/1024 = "1.50 KB", and 1023
    // stays "1023.00 B".
    if (size < kb)
        return QString::number(size, 'f', 2) + QStringLiteral(" B");
    if (size < mb)
        return QString::number(size / kb, 'f', 2) + QStringLiteral(" KB");
    if (size < gb)
        return QString::number(size / mb, 'f', 2) + QStringLiteral(" MB");
    return QString::number(size / gb, 'f', 2) + QStringLiteral(" GB");
}

QString nonBreaking(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char(' '), QChar(0x00A0));
    return out;
}

namespace {

// Primary shades of the material palette, pink at shade 200.
const std::array<std::pair<const char*, quint32>, 12> kNamePalette {{
    {"red", 0xFFF44336},
    {"green", 0xFF4CAF50},
    {"blue", 0xFF2196F3},
    {"orange", 0xFFFF9800},
    {"purple", 0xFF9C27B0},
    {"grey", 0xFF9E9E9E},
    {"cyan", 0xFF00BCD4},
    {"lime", 0xFFCDDC39},
    {"teal", 0xFF009688},
    {"pink", 0xFFF48FB1},
    {"indigo", 0xFF3F51B5},
    {"brown", 0xFF795548},
}};
constexpr quint32 kYellow = 0xFFFFEB3B;

} // namespace

QColor str2color2(const QString& name, const QList<quint32>& used)
{
    const QString lower = name.toLower();
    // A palette colour name, matched without regard to case, always gets its own colour, even when
    // used lists it.
    for (const auto& [n, c] : kNamePalette) {
        if (lower == QLatin1String(n))
            return QColor::fromRgba(c);
    }
    // Yellow is recognised by name but left out of the hashed palette.
    if (lower == QLatin1String("yellow"))
        return QColor::fromRgba(kYellow);
    // Otherwise the sum of the name's UTF-16 units picks an entry: "ab" sums 97+98 = 195, and 195
    // % 12 = 3 gives orange. If that colour is in use, the first unused colour in palette order
    // replaces it; when every colour is used, the hashed one stays.
    quint64 sum = 0;
    for (QChar ch : name)
        sum += ch.unicode();
    quint32 colour = kNamePalette[sum % kNamePalette.size()].second;
    if (used.contains(colour)) {
        for (const auto& [n, c] : kNamePalette) {
            if (!used.contains(c)) {
                colour = c;
                break;
            }
        }
    }
    return QColor::fromRgba(colour);
}
