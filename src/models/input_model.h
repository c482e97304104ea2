#pragma once

#include "mouse_event.h"

#include <memory>

class FFI;

// Keyboard, mouse and touch input to the peer. What the frame path and the
// cursor call exists; the encoding comes with the input work.
class InputModel {
public:
    explicit InputModel(std::weak_ptr<FFI> parent) :
        parent_(std::move(parent)) { }
    virtual ~InputModel() = default;

    // Sends the pointer's last position again after the picture moved.
    virtual void refreshMousePos() { }
    // Moves the remote mouse to (x, y) in remote desktop coordinates.
    virtual void moveMouse(double x, double y)
    {
        (void)x;
        (void)y;
    }
    // Releases the modifier keys held down for the peer.
    virtual void resetModifiers() { }

    // The button event a pointer event amounts to. A move whose button bits
    // changed becomes the press or release of the changed bits; a release,
    // whose event has no bits, names the button that was down.
    MouseEvent getMouseEvent(int eventButtons, const QString& type);
    int lastButtons() const { return lastButtons_; }

protected:
    std::weak_ptr<FFI> parent_;
    int lastButtons_ = 0;
};
