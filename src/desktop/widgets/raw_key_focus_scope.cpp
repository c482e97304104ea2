#include "raw_key_focus_scope.h"

#include "input_model.h"
#include "qt_input_events.h"
#include "state_global.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

// The window's grab flag, read at every key.
class StateGlobalKeyboardGrab : public KeyboardGrabPort {
public:
    bool grabKeyboard() const override { return stateGlobal().grabKeyboard; }
};

} // namespace

RawKeyFocusScope::RawKeyFocusScope(QWidget* view, InputModel* model, std::function<void(bool)> onFocusChange,
                                   std::shared_ptr<KeyboardGrabPort> grab) :
    QObject(view), view_(view), model_(model), onFocusChange_(std::move(onFocusChange))
{
    model_->setKeyboardGrabPort(grab ? std::move(grab) : std::make_shared<StateGlobalKeyboardGrab>());
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->installEventFilter(this);
    view_->setFocus(Qt::OtherFocusReason);
}

bool RawKeyFocusScope::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted: the key comes to the view as a key press instead of
        // triggering a shortcut.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        model_->handleRawKeyEvent(QtInputEvents::rawKeyEvent(*static_cast<QKeyEvent*>(event), QtInputEvents::nativePlatform()));
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (onFocusChange_)
            onFocusChange_(event->type() == QEvent::FocusIn);
        return false;
    default:
        return false;
    }
}
