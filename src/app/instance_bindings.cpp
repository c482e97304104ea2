#include "instance_bindings.h"

#include "bridge_core_bindings.h"
#include "bridge_theme_core_port.h"
#include "dialog_port.h"
#include "ffi.h"
#include "ffi_window_core_port.h"
#include "formatting.h"
#include "id_text_editing_controller.h"
#include "instance_context.h"
#include "keep_awake.h"
#include "kit_window_port.h"
#include "manager_link_target.h"
#include "my_theme.h"
#include "plugin_event_router.h"
#include "program_dialog_port.h"
#include "qt_key_watcher.h"
#include "screen_saver_inhibitor.h"
#include "shared_registry.h"
#include "state_global.h"
#include "state_global_window_port.h"
#include "window_manager.h"
#include "window_session_shell.h"
#include "windows_runtime.h"

namespace {

// A connect request of the main instance shows its peer ID in the connect
// box, when the home page shows one.
void showInConnectBox(const QString& id)
{
    if (auto box = rx::SharedRegistry::instance().find<IDTextEditingController>())
        box->setText(formatID(id));
}

} // namespace

InstanceBindings bindInstanceServices()
{
    auto& registry = rx::SharedRegistry::instance();
    // The theme preference is kept in the core's options; bound before any
    // window reads it.
    registry.put<InstanceTheme>(std::make_shared<InstanceTheme>(std::make_shared<BridgeThemeCorePort>()));
    const bool isMain = instanceContext().isMain();
    auto mainWindow = sharedWindowManager();
    auto kit = std::make_shared<KitWindowPort>();
    // The window's state, with its window port, made once before anything
    // reads it.
    auto state = registry.putIfAbsent<StateGlobal>(
        QString(), [&] { return new StateGlobal(std::make_shared<StateGlobalWindowPort>(mainWindow, kit)); });
    WindowServices& s = windowServices();
    s.kit = kit;
    s.mainWindow = mainWindow;
    s.core = std::make_shared<FfiWindowCorePort>();
    // The display stays awake while anything of this instance holds it.
    auto inhibitor = std::make_shared<ScreenSaverInhibitor>(QStringLiteral("Vantiro"), QStringLiteral("A connection is open"));
    const auto keepAwake = std::make_shared<KeepAwake>([inhibitor](bool on) { inhibitor->setInhibited(on); });
    // What the sessions of this instance reach of its windows, where the
    // plugins' events of every session and of the global stream go, and
    // what they share. The address book's window is filled in once the main
    // window is built (installMainHomeServices).
    InstanceBindings bound;
    bound.links = std::make_shared<ManagerLinkTarget>();
    BridgeCoreBindings::Shared shared;
    shared.shell = std::make_shared<WindowSessionShell>(isMain, bound.links);
    shared.plugins = PluginEventRouter::install();
    shared.keepAwake = keepAwake;
    // One watcher of the keyboard for the whole process: the keys held as a
    // session's view takes the keys, and the left Shift and Control, which
    // the main window's peer tabs also hear going down and up.
    const auto keys = std::make_shared<QtKeyWatcher>();
    shared.heldKeys = keys;
    s.pressedKeys = keys;
    if (isMain) {
        keys->onLeftShiftChange([](bool down) {
            if (const auto ffi = globalFfi())
                ffi->peerTabModel->setShiftDown(down);
        });
    }
    s.bindings = std::make_shared<BridgeCoreBindings>(std::move(shared));
    s.instance = [] { return instanceContext(); };
    s.state = state.get();
    if (isMain)
        s.showInConnectBox = showInConnectBox;
    registry.put<DialogPort>(std::make_shared<ProgramDialogPort>());
    return bound;
}
