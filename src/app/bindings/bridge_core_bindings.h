#pragma once

#include "core_bindings.h"

// Every port a window's pages ask for, over the instance's bridge. Each
// session's bundle is handed `shell`, the instance's windows around it, and
// `plugins`, its plugin models.
class BridgeCoreBindings : public CoreBindings {
public:
    explicit BridgeCoreBindings(std::shared_ptr<SessionShellPort> shell = nullptr, std::shared_ptr<PluginEventPort> plugins = nullptr) :
        shell_(std::move(shell)), plugins_(std::move(plugins))
    {
    }
    SessionPorts sessionPorts() override;
    std::shared_ptr<PortForwardCorePort> portForwardCore() override;
    std::shared_ptr<InstallCorePort> installCore() override;
    std::shared_ptr<ServerCorePort> serverCore() override;

private:
    std::shared_ptr<SessionShellPort> shell_;
    std::shared_ptr<PluginEventPort> plugins_;
};
