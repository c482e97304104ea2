#pragma once

#include "core_bindings.h"

// Every port a window's pages ask for, over the instance's bridge. Each
// session's bundle is handed what the instance's sessions share.
class BridgeCoreBindings : public CoreBindings {
public:
    // What every session of the instance is handed: its windows around it,
    // its plugin models, the display's keep-awake count (null: none), the
    // address book's window (null: a slot of these bindings' own), whether
    // the UI passes keys to the peer (null: the window's grab flag,
    // StateGlobal::grabKeyboard) and the keys held down (null: none known).
    // The job counter and the user-refresh flag are these bindings' own.
    struct Shared {
        std::shared_ptr<SessionShellPort> shell;
        std::shared_ptr<PluginEventPort> plugins;
        std::shared_ptr<KeepAwake> keepAwake;
        std::shared_ptr<AbUiSlot> abUi;
        std::shared_ptr<KeyboardGrabPort> keyboardGrab;
        std::shared_ptr<HeldKeysPort> heldKeys;
    };
    explicit BridgeCoreBindings(Shared shared = {});
    SessionPorts sessionPorts() override;
    std::shared_ptr<PortForwardCorePort> portForwardCore() override;
    std::shared_ptr<InstallCorePort> installCore() override;
    std::shared_ptr<ServerCorePort> serverCore() override;

private:
    Shared shared_;
    std::shared_ptr<JobID> jobs_ = std::make_shared<JobID>();
    std::shared_ptr<bool> userRefreshing_ = std::make_shared<bool>(false);
};
