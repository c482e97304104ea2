#pragma once

#include <QPointer>
#include <QWidget>

// Where a dialog manager puts its dialogs: the overlay widget attached to it,
// else the window's root overlay, else none.
class OverlayKeyState {
public:
    virtual ~OverlayKeyState() = default;
    void attach(QWidget* overlay) { overlay_ = overlay; }
    QWidget* attached() const { return overlay_; }
    QWidget* state() const;

private:
    QPointer<QWidget> overlay_;
};
