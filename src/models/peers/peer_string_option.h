#pragma once

#include "observable.h"

#include <QString>

#include <functional>
#include <memory>

// A device's note name ("alias") as one observable text in the instance's
// registry, under "peer_{alias}_" + ID, so that every tab label and window
// title of the device shows the same value.
class PeerStringOption {
public:
    using Value = rx::Observable<QString>;
    static QString tag(const QString& id);
    // Sets the registered value to getInitValue(), or registers a new one
    // holding it: observers of the first one keep hearing of changes.
    static void init(const QString& id, const std::function<QString()>& getInitValue);
    // Callers init first; throws std::out_of_range when nothing is registered.
    static std::shared_ptr<Value> find(const QString& id);
};
