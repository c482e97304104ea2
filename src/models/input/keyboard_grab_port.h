#pragma once

// Whether the UI itself passes keys to the peer (the window's grab flag);
// while it does not, key events of the remote view are swallowed.
class KeyboardGrabPort {
public:
    virtual ~KeyboardGrabPort() = default;
    virtual bool grabKeyboard() const = 0;
};
