#pragma once

// What the this-device panel and the connect box keep for the whole window
// instance, across the page being rebuilt or created anew: whether the
// password is masked, and the connect mode (0 remote desktop, 1 file
// transfer). Found in the instance's registry by its type.
struct DevicePanelState {
    bool passwordHidden = false;
    int connectMode = 0;
};
