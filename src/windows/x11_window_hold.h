#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>

class QWidget;

// What the X window manager says of the instance's window, read on the
// toolkit's own connection: whether it holds the window or takes it, and
// when it has taken the window (it sets WM_STATE to Normal or Iconic) or
// let it go (it deletes WM_STATE or sets it to Withdrawn). Off X11 no
// window manager holds anything.
class X11WindowHold : public QAbstractNativeEventFilter {
public:
    // `changed(true)` once the window manager has taken the window,
    // `changed(false)` once it has let it go.
    explicit X11WindowHold(std::function<void(bool held)> changed);
    ~X11WindowHold() override;
    X11WindowHold(const X11WindowHold&) = delete;
    X11WindowHold& operator=(const X11WindowHold&) = delete;

    // Whether a window manager holds `window` now, or runs and so takes a
    // window just shown. From here on what it does with that window is
    // reported.
    bool held(QWidget* window);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    // WM_STATE's state field: -1 when the window has none.
    long stateOf(uint32_t window);
    // Whether a window manager owns the screen (ICCCM's WM_Sn selection).
    static bool windowManagerRuns();

    std::function<void(bool held)> changed_;
    // What is told after the event goes with the watch.
    QObject context_;
    uint32_t watched_ = 0;
    uint32_t wmState_ = 0;
    bool installed_ = false;
};
