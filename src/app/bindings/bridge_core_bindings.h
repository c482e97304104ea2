#pragma once

#include "core_bindings.h"

// Every port a window's pages ask for, over the instance's bridge.
class BridgeCoreBindings : public CoreBindings {
public:
    SessionPorts sessionPorts() override;
    std::shared_ptr<PortForwardCorePort> portForwardCore() override;
    std::shared_ptr<InstallCorePort> installCore() override;
    std::shared_ptr<ServerCorePort> serverCore() override;
};
