#pragma once

#include "observable.h"

// The tabs of the home page's device list. Only what the main window's key
// listener needs exists yet: the held state of the left Shift key.
class PeerTabModel {
public:
    PeerTabModel();

    int currentTab() const { return currentTab_; }
    bool shiftDown() const { return shiftDown_; }
    bool multiSelectionMode() const { return multiSelection_; }
    void setMultiSelectionMode(bool on) { multiSelection_ = on; }

    // Notifies only when the value changed while multi-selection is on.
    void setShiftDown(bool down);
    rx::RxInt changes{0};

private:
    int currentTab_ = 0;
    bool shiftDown_ = false;
    bool multiSelection_ = false;
};
