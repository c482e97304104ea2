#pragma once

#include "ab_core_port.h"
#include "chat_window_port.h"
#include "custom_cursor_port.h"
#include "file_core_port.h"
#include "held_keys_port.h"
#include "input_core_port.h"
#include "job_id.h"
#include "keep_awake.h"
#include "keyboard_grab_port.h"
#include "model_timers.h"
#include "plugin_event_port.h"
#include "quality_core_port.h"
#include "recording_core_port.h"
#include "server_core_port.h"
#include "session_core_port.h"
#include "session_dialog_core.h"
#include "session_dialogs.h"
#include "session_shell_port.h"
#include "slot_ab_ui.h"

#include <memory>

class DesktopTabController;

// What a session's models reach the core through, handed to FFI::create
// and from there to each model. The root binds them to the bridge; tests
// hand in recording fakes.
struct SessionPorts {
    std::shared_ptr<SessionCorePort> core;
    std::shared_ptr<InputCorePort> input;
    std::shared_ptr<FileCorePort> files;
    std::shared_ptr<QualityCorePort> quality;
    std::shared_ptr<RecordingCorePort> recording;
    std::shared_ptr<AbCorePort> ab;
    // The incoming connections' calls of the server and chat models.
    std::shared_ptr<ServerCorePort> server;
    // What the buttons of the session's dialogs ask of the core.
    std::shared_ptr<SessionDialogCore> dialogs;
    // The clock of the session's retry and waiting timers; null (as the
    // bindings leave it): Qt's. A test hands in a clock it moves itself.
    std::shared_ptr<ModelTimers> timers;
    // The instance's windows around the session: links, its role, the
    // other windows. Null: the session goes on and says so on the debug
    // output.
    std::shared_ptr<SessionShellPort> shell;
    // The instance's plugin list and plugin UI models; null: the plugins'
    // events go nowhere.
    std::shared_ptr<PluginEventPort> plugins;
    // What the sessions of one instance share. The address book's window
    // (null or empty: texts through `core`, toasts to the debug output); the
    // display's keep-awake count (null: the session holds none); the job
    // counter (null: the session counts its own); the flag that lets only
    // the first of overlapping refreshes of the API-server user ask the
    // server (null: the session's own).
    std::shared_ptr<AbUiSlot> abUi;
    std::shared_ptr<KeepAwake> keepAwake;
    std::shared_ptr<JobID> jobs;
    std::shared_ptr<bool> userRefreshing;
    // The keyboard as the window has it: whether the UI passes keys to the
    // peer (null: it does not, keys are swallowed), and the keys held down
    // now (null: none is known to be held as the session's view takes the
    // keys).
    std::shared_ptr<KeyboardGrabPort> keyboardGrab;
    std::shared_ptr<HeldKeysPort> heldKeys;
    // The tabs of the window that shows the session, while it lives: a
    // chat message to a tab in the back selects it or counts as unread.
    // Empty: the session has no tab of its own (the global session).
    std::weak_ptr<DesktopTabController> windowTabs;
    // Where the session's cursors become the platform's, owned by the page
    // that shows the session. Empty: cursors are only kept as data.
    std::weak_ptr<CustomCursorPort> cursors;
    // The session's dialogs, made by the page that shows the session over
    // `dialogs`. Null: none until one is set (the global session's come
    // with the window view that shows them).
    std::shared_ptr<SessionDialogs> sessionDialogs;
    // The window around a controlling session, for its chat. Null: a chat
    // message never brings the window forward.
    std::shared_ptr<ChatWindowPort> chatWindow;
};
