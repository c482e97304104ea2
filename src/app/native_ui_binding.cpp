/*
 * Builds the native UI handler of an instance. The overlay dialog manager and the plugin UI
 * manager come from the shared registry under an empty key and are created there when absent. They
 * feed a window port that the handler shows through. The handler and its port share one
 * allocation, so the returned pointer keeps the port alive as long as the handler.
 */
#include "native_ui_binding.h"

#include "bridge_core_helpers.h"
#include "native_ui_handler.h"
#include "overlay_dialog_manager.h"
#include "plugin_ui_manager.h"
#include "shared_registry.h"
#include "window_native_ui_port.h"

#include <memory>

namespace {

// Keeps the port as long as the handler that shows through it.
struct NativeUiRoot {
    // Declared before handler so it is destroyed after it: members die in reverse order, and the
    // handler holds a reference to the port.
    std::unique_ptr<WindowNativeUiPort> port;
    std::unique_ptr<NativeUiHandler> handler;
};

} // namespace

std::shared_ptr<NativeUiHandler> bindNativeUi()
{
    auto& registry = rx::SharedRegistry::instance();
    const auto dialogs = registry.putIfAbsent<OverlayDialogManager>(QString(), [] { return new OverlayDialogManager; });
    const auto entries = registry.putIfAbsent<PluginUiManager>(QString(), [] { return new PluginUiManager; });
    auto root = std::make_shared<NativeUiRoot>();
    root->port = std::make_unique<WindowNativeUiPort>(dialogs, entries, [] { return mainLoadRecentPeersSync(); });
    // The handler is given the port by reference, so the port has to exist first.
    root->handler = std::make_unique<NativeUiHandler>(*root->port);
    // The handler, owning its port with it.
    return std::shared_ptr<NativeUiHandler>(root, root->handler.get());
}
