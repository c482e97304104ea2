/*
 * Gives each key a name for the legacy mode from two tables built once from .def lists, trying the
 * physical usage first, then the logical id, then the key's label.
 */
#include "key_names.h"

namespace KeyNames {

const QHash<quint32, QString>& physicalKeyNames()
{
    static const QHash<quint32, QString> names {
#define PHYSICAL_KEY(usage, name) {usage, QStringLiteral(name)},
#include "physical_key_names.def"
#undef PHYSICAL_KEY
    };
    return names;
}

const QHash<quint64, QString>& logicalKeyNames()
{
    static const QHash<quint64, QString> names {
#define LOGICAL_KEY(id, name) {Q_UINT64_C(id), QStringLiteral(name)},
#include "logical_key_names.def"
#undef LOGICAL_KEY
    };
    return names;
}

QString legacyKeyName(quint32 usage, quint64 logicalId, const QString& label)
{
    // A hit by usage ends the search, even when the logical table also has the key's id.
    if (const auto physical = physicalKeyNames().constFind(usage); physical != physicalKeyNames().constEnd())
        return *physical;
    if (const auto logical = logicalKeyNames().constFind(logicalId); logical != logicalKeyNames().constEnd())
        return *logical;
    // Neither table knows the key, so the caller's label is used, which may be "".
    return label;
}

} // namespace KeyNames
