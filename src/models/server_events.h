#pragma once

#include <QString>
#include <QVariantMap>

class FFI;

// Hands an event of the incoming-connection, chat and transfer-log kind to
// the models of `own`; transfer-log reports always go to `global`'s log.
// False when the event is none of these, so the caller can try others.
bool routeServerEvent(FFI& own, FFI* global, const QString& name, const QVariantMap& event);
