/*
 * Builds the ports a window's pages ask for, over the bridge. The constructor fills an empty
 * address-book slot and keyboard-grab port with defaults of its own, so sessionPorts never hands
 * those two out null. Each sessionPorts call starts from bridgeSessionPorts and lays the shared
 * ports over it.
 */
#include "bridge_core_bindings.h"

#include "bridge_install_core_port.h"
#include "bridge_port_forward_core_port.h"
#include "bridge_session_core_port.h"
#include "ffi_server_core_port.h"
#include "state_global.h"

namespace {

// The window's grab flag, read at every key.
class StateGlobalKeyboardGrab : public KeyboardGrabPort {
public:
    // Read anew at every call, so a change to the flag applies to the next key.
    bool grabKeyboard() const override { return stateGlobal().grabKeyboard; }
};

} // namespace

BridgeCoreBindings::BridgeCoreBindings(Shared shared) :
    shared_(std::move(shared))
{
    if (!shared_.abUi)
        shared_.abUi = std::make_shared<AbUiSlot>();
    if (!shared_.keyboardGrab)
        shared_.keyboardGrab = std::make_shared<StateGlobalKeyboardGrab>();
}

SessionPorts BridgeCoreBindings::sessionPorts()
{
    SessionPorts ports = bridgeSessionPorts();
    ports.shell = shared_.shell;
    ports.plugins = shared_.plugins;
    ports.abUi = shared_.abUi;
    ports.keepAwake = shared_.keepAwake;
    // Every bundle from these bindings gets the same job counter and refresh flag, so all their
    // sessions share them.
    ports.jobs = jobs_;
    ports.userRefreshing = userRefreshing_;
    ports.keyboardGrab = shared_.keyboardGrab;
    ports.heldKeys = shared_.heldKeys;
    return ports;
}

// A new port at each call; nothing is shared between callers.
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
