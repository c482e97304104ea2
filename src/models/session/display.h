#pragma once

// One display of the peer in remote desktop coordinates. The default is
// what a session shows until the peer has told its displays.
struct Display {
    int x = 0;
    int y = 0;
    int width = 1080;
    int height = 720;
    bool cursorEmbedded = false;

    bool operator==(const Display&) const = default;
};
