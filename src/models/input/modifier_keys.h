#pragma once

// The modifier flags the keyboard side keeps; mouse and touch messages
// carry the ones that are set.
struct ModifierKeys {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool command = false;
};
