/*
 * Forwards each plugin event kind to the instance's plugin list or its UI models; message-box
 * events go to a static handler that needs neither. install fetches both from the shared registry,
 * creating each only when none is there, so every router it makes shares the same two objects.
 */
#include "plugin_event_router.h"

#include "plugin_manager.h"
#include "plugin_ui_models.h"
#include "shared_registry.h"

PluginEventRouter::PluginEventRouter(std::shared_ptr<PluginManager> manager, std::shared_ptr<PluginUiModels> models) :
    manager_(std::move(manager)),
    models_(std::move(models))
{
}

void PluginEventRouter::handleEvent(const EventMap& event)
{
    manager_->handleEvent(event);
}

void PluginEventRouter::handlePluginEvent(const EventMap& event, MsgBox msgBox)
{
    PluginUiModels::handlePluginEvent(event, msgBox);
}

void PluginEventRouter::handleReloading(const EventMap& event)
{
    models_->handleReloading(event);
}

void PluginEventRouter::handleOption(const EventMap& event)
{
    models_->handleOption(event);
}

std::shared_ptr<PluginEventPort> PluginEventRouter::install()
{
    auto& registry = rx::SharedRegistry::instance();
    // Both factories run only on the first install.
    const auto manager = registry.putIfAbsent<PluginManager>(QString(), [] { return new PluginManager; });
    const auto models = registry.putIfAbsent<PluginUiModels>(QString(), [] { return new PluginUiModels; });
    return std::make_shared<PluginEventRouter>(manager, models);
}
