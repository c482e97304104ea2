#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "window_manager_wait.h"
#include "window_services.h"

class X11WindowHold;

// The instance's own window (main window, connection manager, installer):
// what the start-up sequences and the tray do with it, and the port through
// which the window logic drives it. The one owner of that window: its close
// prevention, placement and state live here only.
class WindowManager : public MainWindowPort {
public:
    void attach(QWidget* window);
    // The attached window; before one is attached, the kit's window of this
    // instance, else the first top-level window. Calls made while there is
    // none are ignored.
    QWidget* window() const;

    // With closing prevented a close request runs the close handling the
    // root handed the window instead (the main window hides).
    void setPreventClose(bool prevent) override { preventClose_ = prevent; }
    bool isPreventClose() const { return preventClose_; }

    bool isMaximized() override;
    bool isMinimized() override;
    bool isVisible() const;
    void maximize() override;
    void unmaximize() override;
    void minimize() override;
    // Takes the window out of the minimised state, keeping the others.
    void restore() override;
    // A minimised window comes back in its normal state; a hidden one where
    // it was when it was hidden.
    void show() override;
    void hide() override;
    // co_await before showing a window that may just have been hidden:
    // resumes once the window manager has let it go (WindowManagerWait).
    WindowManagerWait::Awaiter untilReshowable();
    // co_await before restoring a window that may just have been shown
    // minimised: resumes once the window manager has taken it.
    WindowManagerWait::Awaiter untilTaken();
    void hideOnClose() override;
    // Whether a tray icon can bring a hidden window back; until the tray
    // says otherwise it is taken to. A value, not a dependency: it is known
    // only once the tray was asked of the session bus, after the first
    // frame.
    void setTrayAvailable(bool available) { trayAvailable_ = available; }
    void focus() override;
    void close() override;
    void startDragging() override;
    QRectF frame() override;
    void setSize(QSizeF size) override;
    void setPosition(QPointF position) override;
    // Centres the window's frame on the work area of its screen.
    void center() override;
    QList<QRectF> screenFrames() override;

    void setTitle(const QString& title);
    void setOpacity(double opacity);
    double opacity() const;
    void setResizable(bool resizable);
    void setSkipTaskbar(bool skip);
    void setFixedLogicalSize(QSize size);
    // Places the window at size in the top-right corner of its screen.
    void alignTopRight(QSize size);

    WindowManager();
    ~WindowManager() override;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    X11WindowHold& hold();

    QPointer<QWidget> window_;
    // Where the window's frame was when hide() took it off the screen.
    std::optional<QPoint> hiddenAt_;
    std::unique_ptr<WindowManagerWait> withdrawal_;
    std::unique_ptr<WindowManagerWait> taking_;
    std::unique_ptr<X11WindowHold> hold_;
    bool preventClose_ = false;
    bool trayAvailable_ = true;
};

// The instance's one WindowManager, kept in the instance's registry.
WindowManager& windowManager();
std::shared_ptr<WindowManager> sharedWindowManager();
