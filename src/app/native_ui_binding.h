#pragma once

#include <memory>

class NativeUiHandler;

// The handler of the instance's "native_ui" requests, bound to what they
// show in: the peer selection on the window's global dialog manager, the
// plugin entries in the instance's PluginUiManager. Made once per instance
// and handed to the global event handlers.
std::shared_ptr<NativeUiHandler> bindNativeUi();
