#include "qt_key_watcher.h"

#include "input_model.h"
#include "qt_input_events.h"
#include "x11_keyboard_state.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// X11 key symbols and Windows scan codes of the left-hand keys.
constexpr quint32 kXShiftL = 0xffe1;
constexpr quint32 kXControlL = 0xffe3;
constexpr quint32 kWinScanShiftL = 0x2a;
constexpr quint32 kWinScanControlL = 0x1d;

bool isLeft(const QKeyEvent& k, int qtKey, quint32 xKeysym, quint32 winScanCode)
{
    if (k.key() != qtKey)
        return false;
    if (k.nativeScanCode() == 0 && k.nativeVirtualKey() == 0)
        return true;
#ifdef Q_OS_WIN
    (void)xKeysym;
    return k.nativeScanCode() == winScanCode;
#else
    (void)winScanCode;
    return k.nativeVirtualKey() == xKeysym;
#endif
}

} // namespace

QtKeyWatcher::QtKeyWatcher()
{
    qApp->installEventFilter(this);
}

QtKeyWatcher::~QtKeyWatcher()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QSet<quint64> QtKeyWatcher::heldKeys() const
{
    const std::optional<QList<quint32>> codes = X11KeyboardState::keyCodesDown();
    if (!codes)
        return held_;
    // The X key code is the scan code of the server's key events.
    QSet<quint64> down;
    for (const quint32 code : *codes) {
        RawKeyEvent key;
        key.nativeScanCode = code;
        down.insert(InputModel::heldKeyOf(key));
    }
    return down;
}

void QtKeyWatcher::setLeftShift(bool down)
{
    // The filter sees an event again for each widget it goes up to, and a
    // held key repeats: heard once per change.
    if (down == leftShift_)
        return;
    leftShift_ = down;
    if (leftShiftHeard_)
        leftShiftHeard_(down);
}

bool QtKeyWatcher::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Seen again for each widget the event goes up to: a set takes it
        // once.
        const auto& k = *static_cast<QKeyEvent*>(event);
        const RawKeyEvent key = QtInputEvents::rawKeyEvent(k, QtInputEvents::nativePlatform());
        if (const quint64 id = InputModel::heldKeyOf(key)) {
            if (key.kind == RawKeyEvent::Kind::down || key.kind == RawKeyEvent::Kind::repeat)
                held_.insert(id);
            else if (key.kind == RawKeyEvent::Kind::up)
                held_.remove(id);
        }
        const bool down = event->type() == QEvent::KeyPress;
        if (isLeft(k, Qt::Key_Shift, kXShiftL, kWinScanShiftL))
            setLeftShift(down);
        if (isLeft(k, Qt::Key_Control, kXControlL, kWinScanControlL))
            leftControl_ = down;
        break;
    }
    case QEvent::ApplicationDeactivate:
        held_.clear();
        leftControl_ = false;
        setLeftShift(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
