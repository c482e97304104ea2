#pragma once

// Asks the X server to repeat a held key as presses only (XKB's detectable
// auto-repeat) for this process's connection. Without it the server
// repeats as release and press pairs, which the toolkit pairs up only when
// both are already queued: on a loaded machine a held key reaches the
// peer as many separate taps. Does nothing off X11 or when the server
// lacks the extension; true when the server agreed.
namespace X11KeyRepeat {
bool detectAutoRepeat();
}
