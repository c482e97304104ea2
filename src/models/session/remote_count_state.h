#pragma once

#include "observable.h"
#include "shared_registry.h"

#include <memory>

// The number of tabs of the window, registered under "remote_count_" alone
// by the window's tab page.
class RemoteCountState {
public:
    static QString tag() { return QStringLiteral("remote_count_"); }
    // Registers 1, or sets 1 when one is registered.
    static std::shared_ptr<rx::RxInt> init()
    {
        auto& reg = rx::SharedRegistry::instance();
        if (auto existing = reg.find<rx::RxInt>(tag())) {
            existing->set(1);
            return existing;
        }
        return reg.put<rx::RxInt>(std::make_shared<rx::RxInt>(1), tag());
    }
    static std::shared_ptr<rx::RxInt> find() { return rx::SharedRegistry::instance().find<rx::RxInt>(tag()); }
};
