#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Launch and call arguments leave out what the caller did not give: an
// absent or null value reads as none, not as "" or false.
inline std::optional<QString> optText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

inline std::optional<bool> optBool(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toBool();
}

inline std::optional<int> optInt(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}
