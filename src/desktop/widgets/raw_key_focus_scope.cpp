/*
 * Makes a widget the keyboard target of an input model and keeps giving it the focus back. The
 * scope filters the view, its window and the autofocus area; focus changes, window activation,
 * shows and removed children each call queueAutofocus(), which runs autofocus() once on the next
 * loop turn. autofocus() gives the view the focus only when nothing in the area or in another
 * window holds it and allowed_ agrees.
 */
#include "raw_key_focus_scope.h"

#include "input_model.h"
#include "qt_input_events.h"
#include "x11_key_repeat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

RawKeyFocusScope::RawKeyFocusScope(QWidget* view, InputModel* model, std::function<void(bool)> onFocusChange) :
    QObject(view),
    view_(view), model_(model), onFocusChange_(std::move(onFocusChange))
{
    X11KeyRepeat::detectAutoRepeat();
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->installEventFilter(this);
    view_->setFocus(Qt::OtherFocusReason);
    watchWindow();
    // Any focus that lands elsewhere, none included, is looked at again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != view_)
            queueAutofocus();
    });
    queueAutofocus();
}

void RawKeyFocusScope::setAutofocus(QWidget* area, std::function<bool()> allowed)
{
    if (area_)
        area_->removeEventFilter(this);
    area_ = area;
    allowed_ = std::move(allowed);
    // An area that is the window gets no second filter, as the window already has one.
    if (area_ && area_ != window_)
        area_->installEventFilter(this);
    queueAutofocus();
}

void RawKeyFocusScope::watchWindow()
{
    QWidget* window = view_->window();
    if (window == window_)
        return;
    // A window that is also the area keeps the filter the area needs.
    if (window_ && window_ != area_)
        window_->removeEventFilter(this);
    window_ = window;
    // A top-level view already has the filter as the view.
    if (window_ != view_)
        window_->installEventFilter(this);
}

void RawKeyFocusScope::queueAutofocus()
{
    // After the toolkit has placed the focus itself (it restores or moves
    // the focus after the events that trigger this).
    watchWindow();
    // Several triggers within one turn of the loop make one check.
    if (queued_)
        return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        queued_ = false;
        autofocus();
    });
}

void RawKeyFocusScope::autofocus()
{
    QWidget* window = view_->window();
    if (!view_->isVisible() || !view_->isEnabled() || !window->isActiveWindow())
        return;
    if (allowed_ && !allowed_())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus == view_)
        return;
    // A focus in another window, such as a popup menu, is left there.
    if (focus && focus->window() != window)
        return;
    QWidget* area = area_ ? area_.data() : window;
    if (focus && area != window && (focus == area || area->isAncestorOf(focus)))
        return;
    // Without an area of its own, any other focused widget of the window
    // keeps the focus: the view only fills a window where nothing has it.
    if (focus && area == window)
        return;
    view_->setFocus(Qt::OtherFocusReason);
}

bool RawKeyFocusScope::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_) {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::ChildRemoved:
        case QEvent::Show:
            queueAutofocus();
            break;
        default:
            break;
        }
        // Events of the window and the area are only watched, never eaten.
        return false;
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted: the key comes to the view as a key press instead of
        // triggering a shortcut.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        model_->handleRawKeyEvent(QtInputEvents::rawKeyEvent(*static_cast<QKeyEvent*>(event), QtInputEvents::nativePlatform()));
        // Taken before QWidget::event sees it, so Tab and Backtab never move the focus.
        return true;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (onFocusChange_)
            onFocusChange_(event->type() == QEvent::FocusIn);
        return false;
    case QEvent::ParentChange:
        // A new parent can mean a new window, which then needs the filter.
        watchWindow();
        queueAutofocus();
        return false;
    case QEvent::Show:
        queueAutofocus();
        return false;
    default:
        return false;
    }
}
