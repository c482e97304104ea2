#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "desktop_tab_controller.h"
#include "multi_window_listener.h"
#include "observable.h"
#include "window_services.h"

class ActionIcon;

// The window's minimise, maximise/restore and close buttons, drawn by the
// program where the system title bar is hidden. It also keeps StateGlobal in
// step with the window's events and saves the window's frame (debounced).
// It keeps the window's ports bound when it was made: its start-up check,
// its buttons and its close handling reach those, so none is gone, or
// another, while a call the panel started is still under way, and a window
// that no port reaches is left alone.
class WindowActionPanel : public QWidget, public MultiWindowListener {
    Q_OBJECT
public:
    // Asked before the window closes: none or true closes, false keeps it.
    using CloseHandler = std::function<QCoro::Task<std::optional<bool>>()>;

    WindowActionPanel(bool isMainWindow, DesktopTabType tabType, bool showMaximize, QWidget* tail,
                      CloseHandler onClose, QWidget* parent = nullptr);
    ~WindowActionPanel() override;

    // The close button's procedure. A sub-window's close request (its
    // frame, Alt+F4, a taskbar) takes the same way. While it asks, a second
    // close is not asked again.
    void closeButtonPressed();
    // Saves the frame one second after the last call.
    void scheduleFrameSave();
    bool frameSavePending() const { return saveDebounce_.isActive(); }

    ActionIcon* maximizeButton() const { return maxButton_; }

    // Answers whether the window is maximised afterwards (false when no
    // port reaches it). Over the window's ports bound now.
    static QCoro::Task<bool> toggleMaximize(bool isMainWindow);
    static void startDragging(bool isMainWindow);

    void onWindowMaximize() override;
    void onWindowUnmaximize() override;
    void onWindowMinimize() override;
    void onWindowMoved() override;
    void onWindowResized() override;
    void onWindowClose() override;

private:
    static QCoro::Task<bool> toggleMaximize(bool isMainWindow, WindowServices services);
    static void startDragging(bool isMainWindow, const WindowServices& services);
    std::optional<int> ownWindowId() const;
    QCoro::Task<> runClose();
    QCoro::Task<> closeRequested();
    QCoro::Task<> startupCheck();
    void saveFrame();
    void refreshMaximizeButton();

    const WindowServices services_;
    bool isMainWindow_;
    DesktopTabType tabType_;
    CloseHandler onClose_;
    QTimer saveDebounce_;
    ActionIcon* maxButton_ = nullptr;
    QWidget* buttons_ = nullptr;
    rx::Subscription<bool> maximizedSub_;
    int startupTimer_ = 0;
    bool closeAsked_ = false;
};
