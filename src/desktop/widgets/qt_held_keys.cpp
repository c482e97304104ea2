/*
 * Keeps the set of key ids held in this process by filtering every event of the application:
 * presses and repeats add the input model's id of the key, releases remove it, and deactivation
 * empties the set.
 */
#include "qt_held_keys.h"

#include "input_model.h"
#include "qt_input_events.h"

#include <QGuiApplication>
#include <QKeyEvent>

QtHeldKeys::QtHeldKeys()
{
    qApp->installEventFilter(this);
}

QtHeldKeys::~QtHeldKeys()
{
    // The application may already be gone when this is destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool QtHeldKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Seen again for each widget the event goes up to: a set takes it
        // once.
        const RawKeyEvent key = QtInputEvents::rawKeyEvent(*static_cast<QKeyEvent*>(event), QtInputEvents::nativePlatform());
        // A zero id means the model has no held-key id for this key, so it is left out.
        if (const quint64 id = InputModel::heldKeyOf(key)) {
            if (key.kind == RawKeyEvent::Kind::down || key.kind == RawKeyEvent::Kind::repeat)
                held_.insert(id);
            else if (key.kind == RawKeyEvent::Kind::up)
                held_.remove(id);
        }
        break;
    }
    case QEvent::ApplicationDeactivate:
        held_.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
