#pragma once

#include "observable.h"

#include <QString>

#include <functional>
#include <memory>

// A peer option as an observable text in the instance's registry, under
// "peer_{" + option + "}_" + peer ID. Setting it updates what shows it (the
// alias in tab labels).
class PeerStringOption {
public:
    using Value = rx::Observable<QString>;
    static QString tag(const QString& peerId, const QString& option = QStringLiteral("alias"));
    // Sets the registered value to init(), or registers a new one holding it.
    static void init(const QString& peerId, const std::function<QString()>& init,
                     const QString& option = QStringLiteral("alias"));
    // Throws std::out_of_range when nothing is registered.
    static std::shared_ptr<Value> find(const QString& peerId, const QString& option = QStringLiteral("alias"));
};
