#include "bridge_core_bindings.h"

#include "bridge_install_core_port.h"
#include "bridge_port_forward_core_port.h"
#include "bridge_session_core_port.h"
#include "ffi_server_core_port.h"

SessionPorts BridgeCoreBindings::sessionPorts()
{
    SessionPorts ports = bridgeSessionPorts();
    ports.shell = shell_;
    ports.plugins = plugins_;
    return ports;
}

std::shared_ptr<PortForwardCorePort> BridgeCoreBindings::portForwardCore()
{
    return std::make_shared<BridgePortForwardCorePort>();
}

std::shared_ptr<InstallCorePort> BridgeCoreBindings::installCore()
{
    return std::make_shared<BridgeInstallCorePort>();
}

std::shared_ptr<ServerCorePort> BridgeCoreBindings::serverCore()
{
    return std::make_shared<FfiServerCorePort>();
}
