/*
 * Maps each sort key to its English label. A value outside the four enumerators falls through the
 * switch and gives an empty string.
 */
#pragma once

#include <QString>

// The sort keys of a listing, in their order.
enum class SortBy { name,
                    type,
                    modified,
                    size };

inline QString sortByText(SortBy s)
{
    switch (s) {
    case SortBy::name:
        return QStringLiteral("Name");
    case SortBy::type:
        return QStringLiteral("Type");
    case SortBy::modified:
        return QStringLiteral("Modified");
    case SortBy::size:
        return QStringLiteral("Size");
    }
    return {};
}
