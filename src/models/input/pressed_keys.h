#pragma once

// The keyboard's currently held keys, as far as the chat input and the
// file panes need them.
class PressedKeys {
public:
    virtual ~PressedKeys() = default;
    virtual bool isLeftShiftDown() const = 0;
    virtual bool isLeftControlDown() const { return false; }
};
