#pragma once

#include "core_bindings.h"

// Every port a window's pages ask for, over the instance's bridge. Each
// session's bundle is handed `shell`, the instance's windows around it.
class BridgeCoreBindings : public CoreBindings {
public:
    explicit BridgeCoreBindings(std::shared_ptr<SessionShellPort> shell = nullptr) :
        shell_(std::move(shell)) { }
    SessionPorts sessionPorts() override;
    std::shared_ptr<PortForwardCorePort> portForwardCore() override;
    std::shared_ptr<InstallCorePort> installCore() override;
    std::shared_ptr<ServerCorePort> serverCore() override;

private:
    std::shared_ptr<SessionShellPort> shell_;
};
