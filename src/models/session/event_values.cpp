/*
 * Reads loosely typed event values: integers, reals and flags are taken from native variants or
 * from trimmed text, and an unreadable value yields none, or false for a flag.
 */
#include "event_values.h"

#include <cmath>

namespace eventValues {

std::optional<qint64> integer(const QVariant& v)
{
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A double counts only when finite, whole and within 9.0e15, which is below 2^53, where
        // every whole number is exact; 12.0 gives 12.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        // The text must be an integer after trimming: " 12 " gives 12, but "12.0" gives none.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> real(const QVariant& v)
{
    double d = 0;
    bool ok = false;
    switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        d = v.toDouble(&ok);
        break;
    case QMetaType::QString:
        d = v.toString().trimmed().toDouble(&ok);
        break;
    default:
        break;
    }
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Only a Bool variant or the exact text "true" is true; the number 1 reads as the text "1" and
// gives false.
bool flag(const QVariant& v)
{
    if (v.userType() == QMetaType::Bool)
        return v.toBool();
    return v.toString() == QLatin1String("true");
}

} // namespace eventValues
