#pragma once

// Binds the instance's "native_ui" requests to what they show in: the
// peer selection on the window's global dialog manager, the plugin entries
// in the instance's PluginUiManager. Once per instance, before the global
// event handlers are registered.
void bindNativeUi();
