#pragma once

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

protected:
    std::weak_ptr<FFI> parent_;
};
