#pragma once

#include <QHash>
#include <QString>

// The names under which keys go to the peer in the legacy keyboard mode.
namespace KeyNames {

// By USB HID usage of the physical key.
const QHash<quint32, QString>& physicalKeyNames();
// By logical key id (see KeyCodes::logicalKeyId).
const QHash<quint64, QString>& logicalKeyNames();

// The physical key's name, else the logical key's, else the key's own label:
// the peer gets every key under some name rather than losing it.
QString legacyKeyName(quint32 usage, quint64 logicalId, const QString& label);

} // namespace KeyNames
