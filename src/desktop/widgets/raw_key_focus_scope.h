#pragma once

// Hands every key event of the remote view to the session's InputModel.
//
// Use: `new RawKeyFocusScope(view, inputModel, onFocusChange)`; the scope is
// a child of `view`, gives it strong focus and focus at once, and installs
// itself as its event filter. Key presses and releases go to
// InputModel::handleRawKeyEvent and are taken; ShortcutOverride is
// accepted so that no window shortcut fires while the view has focus, and
// Tab/Backtab never move the focus away (they reach the peer like any
// other key). `onFocusChange(bool)` runs on focus in and out (the page
// calls InputModel::enterOrLeave from it), the focus-out of the view's own
// destruction included: what it uses must outlive the view. The model is bound to the
// window's grab flag (StateGlobal::grabKeyboard) unless a port is given.
// The model must outlive the scope, or the scope must be deleted first.

#include "keyboard_grab_port.h"

#include <QObject>

#include <functional>
#include <memory>

class InputModel;
class QWidget;

class RawKeyFocusScope : public QObject {
    Q_OBJECT
public:
    RawKeyFocusScope(QWidget* view, InputModel* model, std::function<void(bool)> onFocusChange = {},
                     std::shared_ptr<KeyboardGrabPort> grab = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* view_;
    InputModel* model_;
    std::function<void(bool)> onFocusChange_;
};
