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
// destruction included: what it uses must outlive the view. Whether the
// model passes the keys on is its own port's say (the window's grab flag).
// The model must outlive the scope, or the scope must be deleted first.
//
// Autofocus: whenever the view is shown in an active window, that window
// becomes active, the focus moves elsewhere in the window (a tab strip, a
// closed dialog's neighbour) or a child of the autofocus area goes away,
// the view takes the focus back on the next turn of the loop, unless the
// focus is inside the autofocus area (a dialog or the chat window over the
// picture), in another window (a popup menu), or `allowed` says no. The
// area is the view's window unless setAutofocus names one.
// On X11 the scope also asks the server for detectable auto-repeat, so that
// a held key reaches the model as presses only.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class InputModel;
class QWidget;

class RawKeyFocusScope : public QObject {
    Q_OBJECT
public:
    RawKeyFocusScope(QWidget* view, InputModel* model, std::function<void(bool)> onFocusChange = {});

    void setAutofocus(QWidget* area, std::function<bool()> allowed = {});
    // Looks again on the next turn whether the view takes the focus: after
    // what `allowed` says has changed with nothing else.
    void queueAutofocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void autofocus();

    QWidget* view_;
    InputModel* model_;
    std::function<void(bool)> onFocusChange_;
    QPointer<QWidget> area_;
    QPointer<QWidget> window_;
    std::function<bool()> allowed_;
    bool queued_ = false;
};
