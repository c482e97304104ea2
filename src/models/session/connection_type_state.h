#pragma once

#include "observable.h"
#include "shared_registry.h"

#include <QString>

#include <memory>

// How the session with a peer is carried: "secure" or "insecure", and the
// empty text for a direct connection or "_relay"; shown on its tab. Registered by the tab under
// "connection_type_" and the peer ID; it follows the tab.
class ConnectionTypeState {
public:
    static constexpr const char* invalidValue = "InvalidValueStr";

    rx::Observable<QString> secure {QString::fromLatin1(invalidValue)};
    rx::Observable<QString> direct {QString::fromLatin1(invalidValue)};

    void setSecure(bool v) { secure.set(v ? QStringLiteral("secure") : QStringLiteral("insecure")); }
    void setDirect(bool v) { direct.set(v ? QString() : QStringLiteral("_relay")); }
    bool isValid() const { return secure() != QLatin1String(invalidValue) && direct() != QLatin1String(invalidValue); }

    static QString tag(const QString& peerId) { return QStringLiteral("connection_type_") + peerId; }
    static std::shared_ptr<ConnectionTypeState> find(const QString& peerId)
    {
        return rx::SharedRegistry::instance().find<ConnectionTypeState>(tag(peerId));
    }
    // Registers one for the peer; one already there keeps its value.
    static std::shared_ptr<ConnectionTypeState> init(const QString& peerId)
    {
        return rx::SharedRegistry::instance().putIfAbsent<ConnectionTypeState>(tag(peerId), [] { return new ConnectionTypeState; });
    }
    static void remove(const QString& peerId) { rx::SharedRegistry::instance().remove<ConnectionTypeState>(tag(peerId)); }
};
