/*
 * Follows whether the left Shift and left Control keys are down, through a filter on all of the
 * application's events: a press of either sets its flag, a release clears it, and deactivation
 * clears both.
 */
#include "qt_pressed_keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// X11 key symbols and Windows scan codes of the left-hand keys.
constexpr quint32 kXShiftL = 0xffe1;
constexpr quint32 kXControlL = 0xffe3;
constexpr quint32 kWinScanShiftL = 0x2a;
constexpr quint32 kWinScanControlL = 0x1d;

} // namespace

QtPressedKeys::QtPressedKeys()
{
    qApp->installEventFilter(this);
}

QtPressedKeys::~QtPressedKeys()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool QtPressedKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool down = event->type() == QEvent::KeyPress;
#ifdef Q_OS_WIN
        const quint32 code = k->nativeScanCode();
        const bool shiftL = code == kWinScanShiftL;
        const bool controlL = code == kWinScanControlL;
        (void)kXShiftL;
        (void)kXControlL;
#else
        const quint32 code = k->nativeVirtualKey();
        const bool shiftL = code == kXShiftL;
        const bool controlL = code == kXControlL;
        (void)kWinScanShiftL;
        (void)kWinScanControlL;
#endif
        // A repeated press keeps the flag set; other keys leave both flags as they are.
        if (shiftL)
            leftShift_ = down;
        if (controlL)
            leftControl_ = down;
    }
    // A key released while another window had the focus is never seen.
    if (event->type() == QEvent::ApplicationDeactivate)
        leftShift_ = leftControl_ = false;
    // The event is never eaten, so every widget still gets it.
    return QObject::eventFilter(watched, event);
}
