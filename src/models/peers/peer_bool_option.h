#pragma once

#include "observable.h"

#include <QString>

#include <functional>
#include <memory>

// A remote page's "zoom-cursor" state as one observable bool in the
// instance's registry, under "peer_{zoom-cursor}_" + ID, from the page's
// init to its remove.
class PeerBoolOption {
public:
    using Value = rx::RxBool;
    static QString tag(const QString& id);
    // Sets the registered value to getInitValue(), or registers a new one
    // holding it: observers of the first one keep hearing of changes.
    static void init(const QString& id, const std::function<bool()>& getInitValue);
    // Callers init first; throws std::out_of_range when nothing is registered.
    static std::shared_ptr<Value> find(const QString& id);
    // Nothing registered: nothing to do.
    static void remove(const QString& id);
};
