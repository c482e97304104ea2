#pragma once

#include "plugin_event_port.h"

#include <memory>

class PluginManager;
class PluginUiModels;

// The plugin events a session or the window's global stream receives,
// handed to the instance's plugin list and plugin UI models.
class PluginEventRouter : public PluginEventPort {
public:
    PluginEventRouter(std::shared_ptr<PluginManager> manager, std::shared_ptr<PluginUiModels> models);

    void handleEvent(const EventMap& event) override;
    void handlePluginEvent(const EventMap& event, MsgBox msgBox) override;
    void handleReloading(const EventMap& event) override;
    void handleOption(const EventMap& event) override;

    // Registers the instance's plugin list and plugin UI models, each
    // unless one is there, and gives back a router to them.
    static std::shared_ptr<PluginEventPort> install();

private:
    std::shared_ptr<PluginManager> manager_;
    std::shared_ptr<PluginUiModels> models_;
};
