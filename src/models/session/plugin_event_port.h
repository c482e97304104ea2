#pragma once

#include "platform_ffi.h"

#include <functional>

// The plugin framework's handling of the plugin events a session receives.
// The plugin framework registers one in the instance's registry; until it
// does, these events are only printed.
class PluginEventPort {
public:
    using MsgBox = std::function<void(const EventMap&)>;

    virtual ~PluginEventPort() = default;
    virtual void handleEvent(const EventMap& event) = 0;
    virtual void handlePluginEvent(const EventMap& event, MsgBox msgBox) = 0;
    virtual void handleReloading(const EventMap& event) = 0;
    virtual void handleOption(const EventMap& event) = 0;
};
