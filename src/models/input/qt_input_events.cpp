/*
 * Reads Qt's key, mouse and wheel events into the input model's neutral structs. rawKeyEvent
 * decides what the native codes mean from the platform, then derives the HID usage, which
 * KeyCodes::logicalKeyId needs to tell modifier sides apart, along with the lock and modifier
 * flags. The pointer helpers turn Qt's button flags into the 1/2/4/8/16 bits and wheel deltas into
 * scroll and pan deltas.
 */
#include "qt_input_events.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWheelEvent>

namespace QtInputEvents {

KeyCodes::KeyPlatform nativePlatform()
{
#if defined(Q_OS_WIN)
    return KeyCodes::KeyPlatform::Windows;
#elif defined(Q_OS_ANDROID)
    // Android is tested before Linux because Qt also defines Q_OS_LINUX in Android builds.
    return KeyCodes::KeyPlatform::Android;
#elif defined(Q_OS_MACOS)
    return KeyCodes::KeyPlatform::MacOs;
#elif defined(Q_OS_LINUX)
    return KeyCodes::KeyPlatform::Linux;
#else
    return KeyCodes::KeyPlatform::Other;
#endif
}

namespace {

// X11 state bits.
constexpr quint32 lockMask = 0x02;
constexpr quint32 mod2Mask = 0x10;

// Printable Latin-1 keys are their own character, so Key_A's label is "A". Other keys take Qt's
// portable name, such as "F5" for Key_F5, and 0 or Key_unknown give "".
QString labelOf(int qtKey)
{
    if (qtKey >= Qt::Key_Space && qtKey <= 0xff)
        return QString(QChar(qtKey));
    if (qtKey == 0 || qtKey == Qt::Key_unknown)
        return {};
    return QKeySequence(qtKey).toString(QKeySequence::PortableText);
}

// Control characters are not typed text.
QString typedText(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QChar c = text.at(0);
    // A lone control character, such as the "\r" that Return types, is dropped. Longer text is
    // kept even when it begins with one.
    if (text.size() == 1 && (c.unicode() < 0x20 || c.unicode() == 0x7f))
        return {};
    return text;
}

} // namespace

RawKeyEvent rawKeyEvent(const QKeyEvent& event, KeyCodes::KeyPlatform platform)
{
    RawKeyEvent e;
    // The kind stays other for a repeat's release and for any event that is neither a press nor a
    // release.
    if (event.type() == QEvent::KeyPress)
        e.kind = event.isAutoRepeat() ? RawKeyEvent::Kind::repeat : RawKeyEvent::Kind::down;
    else if (event.type() == QEvent::KeyRelease && !event.isAutoRepeat())
        e.kind = RawKeyEvent::Kind::up;
    e.nativeScanCode = event.nativeScanCode();
    e.nativeVirtualKey = event.nativeVirtualKey();
    // Both native codes being 0 marks a synthesised event; it then gets no usage and no lock
    // states below.
    e.platform = e.nativeScanCode == 0 && e.nativeVirtualKey == 0 ? KeyCodes::KeyPlatform::Other : platform;
    const quint32 native = event.nativeModifiers();
    switch (e.platform) {
    case KeyCodes::KeyPlatform::Linux:
        // The X key code is evdev + 8, so 38 looks up evdev 30. Codes under 8 leave the usage 0
        // instead of wrapping round.
        if (e.nativeScanCode >= 8)
            e.usage = KeyCodes::hidUsageFromEvdev(e.nativeScanCode - 8);
        // Only Linux reads lock states here, and only Caps and Num; scrollLock is never set. On
        // Windows only the usage is filled in.
        e.capsLock = native & lockMask;
        e.numLock = native & mod2Mask;
        break;
    case KeyCodes::KeyPlatform::Windows:
        e.usage = KeyCodes::hidUsageFromWindowsScanCode(e.nativeScanCode);
        break;
    default:
        break;
    }
    // Qt's modifiers of a modifier key's own event already count that key
    // as it is after the event.
    const Qt::KeyboardModifiers held = event.modifiers();
    // The usage must be set before this call, because it decides the side of a modifier key.
    e.logicalId = KeyCodes::logicalKeyId(event.key(), held, e.usage);
    e.label = labelOf(event.key());
    e.character = typedText(event.text());
    // AltGr is the right Alt key: Qt reports it as the group switch.
    e.altPressed = held.testFlag(Qt::AltModifier) || held.testFlag(Qt::GroupSwitchModifier);
    e.controlPressed = held.testFlag(Qt::ControlModifier);
    e.shiftPressed = held.testFlag(Qt::ShiftModifier);
    // Qt adds a modifier key's own press to its modifiers for Meta, but
    // not for the Super keys X11 reports instead.
    const bool superKey = event.key() == Qt::Key_Super_L || event.key() == Qt::Key_Super_R;
    e.metaPressed = held.testFlag(Qt::MetaModifier) || (superKey && event.type() == QEvent::KeyPress);
    return e;
}

int buttonBits(Qt::MouseButtons buttons)
{
    int bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= 1;
    if (buttons & Qt::RightButton)
        bits |= 2;
    if (buttons & Qt::MiddleButton)
        bits |= 4;
    if (buttons & Qt::BackButton)
        bits |= 8;
    if (buttons & Qt::ForwardButton)
        bits |= 16;
    return bits;
}

PointerInput pointerInput(const QMouseEvent& event, QPointF position)
{
    PointerInput p;
    // Any synthesised source counts as touch, not only touch-made events.
    p.kind = event.source() == Qt::MouseEventNotSynthesized ? PointerInput::Kind::mouse : PointerInput::Kind::touch;
    p.buttons = buttonBits(event.buttons());
    p.position = position;
    return p;
}

bool changesHeldButtons(const QMouseEvent& event)
{
    // On a release, Qt's buttons() no longer includes the released button, so others holds only
    // the buttons still down. For example, pressing right while left is held gives others = left
    // and returns true.
    const Qt::MouseButtons others = event.buttons() & ~event.button();
    return others != Qt::NoButton && (event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick || event.type() == QEvent::MouseButtonRelease);
}

QPointF scrollDelta(const QWheelEvent& event)
{
    // One wheel notch away from the user, angle delta (0, 120), gives (0, -120).
    return -QPointF(event.angleDelta());
}

QPointF panDelta(const QWheelEvent& event)
{
    // Pixel data, when the device gives it, is used unchanged; otherwise one 120-eighths notch
    // becomes 10 pixels.
    if (!event.pixelDelta().isNull())
        return QPointF(event.pixelDelta());
    // Eighths of a degree; 15 degrees a line, taken as 10 pixels.
    return QPointF(event.angleDelta()) / 12.0;
}

} // namespace QtInputEvents
