/*
 * Tracks whether left Shift is held by watching every event of the application. The flag is set on
 * that key's press and cleared on its release or when the application is deactivated.
 */
#include "held_keys.h"

#include "app_window.h"

#include <QApplication>
#include <QKeyEvent>

HeldKeys::HeldKeys(QObject* parent) :
    QObject(parent)
{
    qApp->installEventFilter(this);
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (AppWindow::isLeftShift(key))
            leftShift_ = event->type() == QEvent::KeyPress;
    } else if (event->type() == QEvent::ApplicationDeactivate) {
        leftShift_ = false; // its release may go to another program
    }
    // The event is never consumed here.
    return QObject::eventFilter(watched, event);
}
