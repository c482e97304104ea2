#pragma once

#include <QVariantMap>

// Where the core's "native_ui" events go. For now it keeps the last event
// and prints it; the plugin views it opens come with the plugin framework.
class NativeUiHandler {
public:
    void onEvent(const QVariantMap& event);
    int eventCount() const { return count_; }
    const QVariantMap& lastEvent() const { return last_; }

private:
    QVariantMap last_;
    int count_ = 0;
};

// The instance's handler, kept in its registry.
NativeUiHandler& nativeUiHandler();
