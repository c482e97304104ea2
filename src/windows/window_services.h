#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core_bindings.h"
#include "instance_context.h"
#include "pressed_keys.h"
#include "qt_model_timers.h"
#include "remote_mouse_time_port.h"
#include "window_type.h"

class StateGlobal;

// The multi-window kit as the window code uses it: session windows by id,
// and calls between windows. Errors are thrown as the kit throws them.
class WindowKitPort {
public:
    virtual ~WindowKitPort() = default;
    virtual QCoro::Task<int> createWindow(QString arguments) = 0;
    virtual QCoro::Task<QList<int>> getAllSubWindowIds() = 0;
    virtual QCoro::Task<QVariant> invokeMethod(int targetWindowId, QString method, QVariant arguments) = 0;
    virtual QCoro::Task<> show(int windowId) = 0;
    virtual QCoro::Task<> hide(int windowId) = 0;
    virtual QCoro::Task<> close(int windowId) = 0;
    virtual QCoro::Task<> center(int windowId) = 0;
    virtual QCoro::Task<> focus(int windowId) = 0;
    virtual QCoro::Task<> minimize(int windowId) = 0;
    virtual QCoro::Task<> maximize(int windowId) = 0;
    virtual QCoro::Task<> unmaximize(int windowId) = 0;
    virtual QCoro::Task<> startDragging(int windowId) = 0;
    virtual QCoro::Task<bool> isMaximized(int windowId) = 0;
    virtual QCoro::Task<> setFullscreen(int windowId, bool fullscreen) = 0;
    virtual QCoro::Task<> setTitle(int windowId, QString title) = 0;
    virtual QCoro::Task<> setPreventClose(int windowId, bool preventClose) = 0;
    virtual QCoro::Task<> setFrame(int windowId, QRectF frame) = 0;
    virtual QCoro::Task<QRectF> getFrame(int windowId) = 0;
};

// The instance's own OS window (main, connection manager, installer) and
// the screens it can be placed on.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;
    virtual bool isMaximized() = 0;
    virtual bool isMinimized() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // Out of sight on a close: hidden when the tray can bring it back,
    // else minimised, so that its taskbar entry stays.
    virtual void hideOnClose() = 0;
    virtual void focus() = 0;
    virtual void close() = 0;
    virtual void setPreventClose(bool prevent) = 0;
    virtual void startDragging() = 0;
    // Left, top, width and height in screen coordinates.
    virtual QRectF frame() = 0;
    virtual void setSize(QSizeF size) = 0;
    virtual void setPosition(QPointF position) = 0;
    virtual void center() = 0;
    // Visible frames (work areas) of all screens.
    virtual QList<QRectF> screenFrames() = 0;
};

// The core operations the window code calls, the mouse time of the guard
// against a peer's pointer input among them.
class WindowCorePort : public RemoteMouseTimePort {
public:
    virtual ~WindowCorePort() = default;
    virtual QString mainGetLocalOption(const QString& key) = 0;
    virtual QCoro::Task<> mainSetLocalOption(QString key, QString value) = 0;
    virtual QString getLocalUiOption(const QString& key) = 0;
    virtual QCoro::Task<> setLocalUiOption(QString key, QString value) = 0;
    virtual QString mainGetPeerUiOptionSync(const QString& id, const QString& key) = 0;
    virtual void mainSetPeerUiOptionSync(const QString& id, const QString& key, const QString& value) = 0;
    virtual QCoro::Task<std::optional<QString>> sessionGetUiOptionByPeerId(QString id, QString key) = 0;
    virtual QString mainGetPeerOptionSync(const QString& id, const QString& key) = 0;
    virtual QString mainGetEnv() = 0;
    virtual QCoro::Task<QString> mainHandleRelayId(QString id) = 0;
    virtual int getDoubleClickTime() = 0;
    virtual QCoro::Task<QString> mainGetOption(QString key) = 0;
    // Keep the system's title bar and frame (the compatible UI mode).
    virtual bool useCompatibleUiMode() = 0;
    // Sets the session's scroll style to automatic scrolling.
    virtual QCoro::Task<> sessionSetScrollStyle(QUuid sessionId) = 0;
};

// Everything the window logic reaches outside itself. The UI module binds
// the real kit, window and core; tests bind recording fakes.
struct WindowServices {
    std::shared_ptr<WindowKitPort> kit;
    std::shared_ptr<MainWindowPort> mainWindow;
    std::shared_ptr<WindowCorePort> core;
    // The ports the window's pages hand their sessions and models.
    std::shared_ptr<CoreBindings> bindings;
    // Which instance this is; by default the context the entry point set.
    std::function<InstanceContext()> instance = [] { return instanceContext(); };
    StateGlobal* state = nullptr;
    // Shows the peer ID of a connect request, as given, in the main
    // window's connect box (the box puts it in display form); bound by the
    // main instance only, the others have no box.
    std::function<void(const QString& id)> showInConnectBox;
    // The window logic's timers, on the UI loop unless a test binds others.
    std::shared_ptr<ModelTimers> timers = std::make_shared<QtModelTimers>();
    // The held left Shift and Control keys, as the file panes and the chat
    // read them: the process's one key watcher, which also gives the
    // sessions the keys held down. Null: none counts as held.
    std::shared_ptr<PressedKeys> pressedKeys;
};
