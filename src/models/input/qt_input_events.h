#pragma once

#include "key_codes.h"
#include "pointer_input.h"
#include "raw_key_event.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

// Qt's key and pointer events in the toolkit-neutral forms of the input
// model. Only QtGui: the widget adapters and the tests share it.
namespace QtInputEvents {

// The platform whose key data this build's events carry.
KeyCodes::KeyPlatform nativePlatform();

// A key event with its native codes read as `platform` gives them: on
// Linux (xcb, wayland) the scan code is the X key code, evdev + 8, and the
// virtual key the keysym; the lock keys come from the X state bits (Caps
// 0x02, Num 0x10). An event without native data (synthesised) counts as
// of no known platform. The release of an auto-repeat is neither a press
// nor a release.
RawKeyEvent rawKeyEvent(const QKeyEvent& event, KeyCodes::KeyPlatform platform);

// 1 left, 2 right, 4 middle, 8 back, 16 forward.
int buttonBits(Qt::MouseButtons buttons);

// Mouse events Qt made up from touches count as touch.
PointerInput pointerInput(const QMouseEvent& event, QPointF position);

// A press or release while another button stays held: Qt reports it as
// its own press or release, the peer's model as a change of the buttons
// within one contact (a move whose button bits differ).
bool changesHeldButtons(const QMouseEvent& event);

// A wheel's scroll delta, positive when the content scrolls down or right
// (Qt's angle delta points the other way).
QPointF scrollDelta(const QWheelEvent& event);
// The pan delta of a phased (touchpad) wheel event, in pixels.
QPointF panDelta(const QWheelEvent& event);

} // namespace QtInputEvents
