/*
 * Drives a GestureHost by hand: each call builds a pointer event with the same screen and local
 * position and dispatches it at once, and time moves only when wait advances the shared fake
 * clock. It remembers each pointer's last position and the buttons given at its down, so move, up
 * and cancel need only the id; the kind comes from the host, or touch if it reports none.
 */
#pragma once

#include "fake_gesture_clock.h"
#include "gesture_host.h"

#include <memory>

// Touch points for a host, on a fake clock: down(1, 10, 10), move, up,
// wait(ms). Positions are the same on the screen and in the region.
class TouchScript {
public:
    // clock is declared before host, so it is made first and the host is built with it.
    TouchScript() :
        clock(std::make_shared<FakeGestureClock>()), host(clock) { }

    void down(int id, double x, double y, PointerDeviceKind kind = PointerDeviceKind::touch, int buttons = primaryButton)
    {
        send(id, PointerPhase::down, x, y, kind, buttons);
    }
    void move(int id, double x, double y) { send(id, PointerPhase::move, x, y, kindOf(id), buttonsOf(id)); }
    // Moves by (dx, dy) in `steps` equal steps.
    void drag(int id, double dx, double dy, int steps = 1)
    {
        // Read once before the loop, so every step is an absolute point from the start: dx 40 in 4
        // steps moves to +10, +20, +30, +40.
        const GesturePoint start = last_[id];
        for (int i = 1; i <= steps; ++i)
            move(id, start.x + dx * i / steps, start.y + dy * i / steps);
    }
    void up(int id) { send(id, PointerPhase::up, last_[id].x, last_[id].y, kindOf(id), buttonsOf(id)); }
    void cancel(int id) { send(id, PointerPhase::cancel, last_[id].x, last_[id].y, kindOf(id), buttonsOf(id)); }
    void wait(int64_t ms) { clock->advance(ms); }

    std::shared_ptr<FakeGestureClock> clock;
    GestureHost host;

private:
    PointerDeviceKind kindOf(int id) { return host.kindOf(id).value_or(PointerDeviceKind::touch); }
    // count is checked first so asking about an unknown id adds no entry to buttons_.
    int buttonsOf(int id) { return buttons_.count(id) ? buttons_[id] : primaryButton; }
    void send(int id, PointerPhase phase, double x, double y, PointerDeviceKind kind, int buttons)
    {
        GesturePointerEvent e;
        e.pointer = id;
        e.phase = phase;
        e.kind = kind;
        e.buttons = buttons;
        e.position = {x, y};
        e.localPosition = {x, y};
        // Buttons are stored only at down; later phases reuse them through buttonsOf.
        if (phase == PointerPhase::down) {
            buttons_[id] = buttons;
        }
        last_[id] = {x, y};
        host.dispatch(e);
    }
    std::map<int, GesturePoint> last_;
    std::map<int, int> buttons_;
};
