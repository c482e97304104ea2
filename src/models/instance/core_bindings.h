#pragma once

#include "session_ports.h"

#include <memory>

class InstallCorePort;
class PortForwardCorePort;
class ServerCorePort;

// Where a window's pages get the ports their models reach the core through:
// one bundle for each session they open, and the core ports of the views
// that have no session of their own. The root binds the bridge's; a test
// binds the bridge's too, or hands the pages fakes.
class CoreBindings {
public:
    virtual ~CoreBindings() = default;
    // A new bundle for one session (the session's models share it).
    virtual SessionPorts sessionPorts() = 0;
    virtual std::shared_ptr<PortForwardCorePort> portForwardCore() = 0;
    virtual std::shared_ptr<InstallCorePort> installCore() = 0;
    // The incoming connections' calls of the connection manager.
    virtual std::shared_ptr<ServerCorePort> serverCore() = 0;
};
