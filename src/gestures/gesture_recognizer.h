#pragma once

#include "gesture_arena_member.h"
#include "gesture_pointer_event.h"

class GestureHost;

// A recogniser of one region. It is offered every down; the ones it allows
// it follows through the host's arena and routes. Its owner registers it
// with the host (the order is the arena's order) and keeps the host alive
// longer than the recogniser.
class GestureRecognizer : public GestureArenaMember {
public:
    explicit GestureRecognizer(GestureHost& host) :
        host_(host) { }
    ~GestureRecognizer() override;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addPointer(const GesturePointerEvent& down)
    {
        if (isPointerAllowed(down))
            addAllowedPointer(down);
    }
    // Drops whatever it follows, without callbacks.
    virtual void dispose() { }
    // The host's frame of events is over.
    virtual void frameEnded() { }

protected:
    virtual bool isPointerAllowed(const GesturePointerEvent& down) const
    {
        (void)down;
        return true;
    }
    virtual void addAllowedPointer(const GesturePointerEvent& down) = 0;

    GestureHost& host_;
};
