#pragma once

#include "core_event_source.h"

// The core's global events by name, over the instance's bridge.
class BridgeCoreEvents : public CoreEventSource {
public:
    bool registerEventHandler(const QString& eventName, const QString& handlerName, Handler handler) override;
    void unregisterEventHandler(const QString& eventName, const QString& handlerName) override;
};
