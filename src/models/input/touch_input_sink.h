#pragma once

#include "mouse_buttons.h"
#include "pointer_event_to_core.h"

#include <QString>

// What touch gestures send to the peer: the input model's small sends, the
// touch and zoom messages, and the two moves of the remote cursor that
// also move the peer's mouse. The program binds it to a session's FFI;
// tests record the calls.
class TouchInputSink {
public:
    virtual ~TouchInputSink() = default;

    // False once the session is closed or gone: gestures then send nothing.
    virtual bool sessionOpen() const = 0;
    // The peer's platform text ("Android", "Linux", ...).
    virtual QString peerPlatform() const = 0;

    virtual void tap(MouseButtons button) = 0;
    virtual void tapDown(MouseButtons button) = 0;
    virtual void tapUp(MouseButtons button) = 0;
    // type "down" or "up".
    virtual void sendMouse(const QString& type, MouseButtons button) = 0;
    virtual void moveMouse(double x, double y) = 0;
    virtual void scroll(int y) = 0;
    virtual void sendPointer(const PointerEventToCore& event) = 0;

    // The remote cursor to a view position, and by a view delta.
    virtual void moveCursor(double x, double y) = 0;
    virtual void panCursor(double dx, double dy) = 0;
};
