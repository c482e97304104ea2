#pragma once

#include <functional>
#include <set>

// Keeps the display awake while anyone holds it: each file-manager page
// holds it while it lives, and the display may sleep once the last holder
// let go. A holder releases only its own hold, so the server model's
// release after stopping the service cannot end a page's. One per window
// instance, handed to its sessions in their bundle.
class KeepAwake {
public:
    // on(true) when the first holder comes, on(false) when the last goes.
    explicit KeepAwake(std::function<void(bool)> on) :
        on_(std::move(on)) { }

    // One hold per holder; a second acquire by the same holder is nothing.
    void acquire(const void* holder)
    {
        if (!holders_.insert(holder).second)
            return;
        if (holders_.size() == 1 && on_)
            on_(true);
    }
    void release(const void* holder)
    {
        if (holders_.erase(holder) == 0)
            return;
        if (holders_.empty() && on_)
            on_(false);
    }
    bool holds(const void* holder) const { return holders_.count(holder) != 0; }
    int holders() const { return int(holders_.size()); }

private:
    std::function<void(bool)> on_;
    std::set<const void*> holders_;
};
