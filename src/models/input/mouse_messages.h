#pragma once

#include "modifier_keys.h"
#include "mouse_buttons.h"

#include <QString>

// The mouse messages in the exact JSON texts the core reads: keys in a fixed
// order (a JSON object would sort them), values as decimal texts, the wheel
// and trackpad texts with a blank after every colon and comma.
namespace MouseMessages {

// The name of one button bit: 1 "left", 2 "right", 4 "wheel", 8 "back",
// 16 "forward"; no bit or several give "".
QString buttonName(int bits);

// A JSON string literal, quotes included.
QString quoted(const QString& text);

// ,"ctrl":"true" and so on for each set flag, in the order ctrl, shift,
// alt, command.
QString modifierKeys(const ModifierKeys& modifiers);

// A button or a move from a pointer event; type "down", "up" or "" for a move.
QString buttonOrMove(int buttons, const QString& type, int x, int y, const ModifierKeys& modifiers);
// A button pressed by name; type "down" or "up".
QString buttonByName(const QString& type, MouseButtons button, const ModifierKeys& modifiers);
// The remote cursor moved to (x, y), truncated.
QString cursorMove(double x, double y, const ModifierKeys& modifiers);
// A scroll step; peerId "" when the session has none.
QString scrollStep(const QString& peerId, int y, const ModifierKeys& modifiers);
QString wheel(int x, int y);
QString trackpad(int x, int y);

// The wheel's step for one axis: the truncated delta's negated sign.
int wheelStep(double delta);

} // namespace MouseMessages
