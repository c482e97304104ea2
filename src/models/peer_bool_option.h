#pragma once

#include "observable.h"

#include <QString>

#include <functional>
#include <memory>

// A peer option as an observable bool in the instance's registry, under
// "peer_{" + option + "}_" + peer ID (the remote page's "zoom-cursor").
class PeerBoolOption {
public:
    using Value = rx::RxBool;
    static QString tag(const QString& peerId, const QString& option = QStringLiteral("zoom-cursor"));
    static void init(const QString& peerId, const std::function<bool()>& init,
                     const QString& option = QStringLiteral("zoom-cursor"));
    // Throws std::out_of_range when nothing is registered.
    static std::shared_ptr<Value> find(const QString& peerId, const QString& option = QStringLiteral("zoom-cursor"));
    static void remove(const QString& peerId, const QString& option = QStringLiteral("zoom-cursor"));
};
