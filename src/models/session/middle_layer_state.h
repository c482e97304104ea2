#pragma once

#include "observable.h"

#include <functional>

// Whether the middle layer of a session's overlay stops pointer input to
// the remote view under it: blocked while the chat window is active, freed
// by a click on the layer or when the chat window closes.
class MiddleLayerState {
public:
    explicit MiddleLayerState(bool middleBlocked = false) :
        middleBlocked(middleBlocked) { }
    virtual ~MiddleLayerState() = default;

    rx::RxBool middleBlocked;
    // What a press on the blocking layer does.
    std::function<void()> onMiddleBlockedClick;

    void setMiddleBlocked(bool blocked) { middleBlocked.set(blocked); }
    int addMiddleBlockedListener(std::function<void(bool)> listener) { return middleBlocked.listen(std::move(listener)); }
    void removeMiddleBlockedListener(int id) { middleBlocked.unlisten(id); }
    // A press reached the layer while it blocks.
    void middleBlockedClicked()
    {
        if (onMiddleBlockedClick) {
            const auto click = onMiddleBlockedClick;
            click();
        }
    }
};
