#pragma once

#include <QVariantMap>

// Where the core's "native_ui" events go. For now it prints them; the
// plugin views they open come with the plugin framework.
class NativeUiHandler {
public:
    void onEvent(const QVariantMap& event);
};

// The instance's handler, kept in its registry.
NativeUiHandler& nativeUiHandler();
