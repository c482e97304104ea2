#pragma once

#include "key_codes.h"

#include <QString>

// One key event of the remote view in the toolkit-neutral form the input
// model encodes: what kind of event, which key by place and by meaning, the
// platform's own codes and the modifier and lock states at the time.
struct RawKeyEvent {
    enum class Kind {
        down,
        repeat,
        up,
        // Neither a press nor a release (an auto-repeat's synthetic release).
        other
    };
    Kind kind = Kind::other;
    // USB HID usage of the physical key; 0 when unknown.
    quint32 usage = 0;
    // Logical key id (KeyCodes::logicalKeyId); 0 when it has none.
    quint64 logicalId = 0;
    // The logical key's label: its printed character or descriptive name.
    QString label;
    // The character typed; "" when none.
    QString character;
    KeyCodes::KeyPlatform platform = KeyCodes::KeyPlatform::Other;
    quint32 nativeVirtualKey = 0;
    quint32 nativeScanCode = 0;
    // Either key of the pair held, this event's key included.
    bool altPressed = false;
    bool controlPressed = false;
    bool shiftPressed = false;
    bool metaPressed = false;
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};
