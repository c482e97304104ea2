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
    std::unique_ptr<WindowNativeUiPort> port;
};

} // namespace

void bindNativeUi()
{
    auto& registry = rx::SharedRegistry::instance();
    if (registry.isRegistered<NativeUiHandler>())
        return;
    const auto dialogs = registry.putIfAbsent<OverlayDialogManager>(QString(), [] { return new OverlayDialogManager; });
    const auto entries = registry.putIfAbsent<PluginUiManager>(QString(), [] { return new PluginUiManager; });
    auto root = registry.put<NativeUiRoot>(std::make_shared<NativeUiRoot>());
    root->port = std::make_unique<WindowNativeUiPort>(dialogs, entries, [] { return mainLoadRecentPeersSync(); });
    registry.put<NativeUiHandler>(std::make_shared<NativeUiHandler>(*root->port));
}
