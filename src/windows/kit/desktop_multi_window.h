#pragma once

#include "kit_channel.h"
#include "window_controller_main_impl.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class MultiWindowListener;

// A named method call between windows, as a handler receives it.
struct MethodCall {
    QString method;
    QVariant arguments;
};

// The kit's static entry: create session windows, list them, call methods
// of other windows, answer theirs and hear this window's events.
class DesktopMultiWindow {
public:
    // Creates a hidden session window whose instance starts with the given
    // arguments text; fails (KitError) when the service answers no id.
    static QCoro::Task<std::shared_ptr<WindowControllerMainImpl>> createWindow(QString arguments);

    // Ids of the session windows (the main window's 0 left out); never fails.
    static QCoro::Task<QList<int>> getAllSubWindowIds();

    // Calls a method of another window and answers what its handler did.
    static QCoro::Task<QVariant> invokeMethod(int targetWindowId, QString method, QVariant arguments = {});

    // One handler per instance; a later one replaces the earlier.
    using MethodHandler = std::function<QCoro::Task<QVariant>(MethodCall call, int fromWindowId)>;
    static void setMethodHandler(MethodHandler handler);

    static void addListener(MultiWindowListener* listener);
    static void removeListener(MultiWindowListener* listener);
    static bool hasListener(MultiWindowListener* listener);

    // The channel the kit talks over: the native side unless a test set its own.
    static KitChannel& channel();
    static void setChannelForTesting(KitChannel* channel);

    // Hands one window event to the listeners (the call's argument map
    // holds "arguments" -> {"eventName": name}).
    static void deliverWindowEvent(const QVariant& callArguments);
};
