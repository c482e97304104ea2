#pragma once

#include "gesture_arena_member.h"

#include <map>
#include <set>
#include <vector>

// Who gets a pointer when several recognisers want it. The rules:
//
//  1. Each pointer has its own arena, opened at its down. Members join in
//     the order the recognisers were registered with the host, while the
//     down is handed round; then the arena closes. Nobody joins later.
//  2. A member may accept or reject at any time. A rejecting member leaves
//     at once and is told rejectGesture. An accepting member wins at once
//     when the arena is closed (every other member is told rejectGesture,
//     then the winner acceptGesture); while it is open it is only noted and
//     wins at the close.
//  3. At the close, the noted member wins; else a sole member wins.
//  4. When a closed arena is left with one member, that member wins.
//  5. At the pointer's up the arena is swept: the first member still in it
//     wins and the others lose. While a member holds the arena, the sweep
//     waits until every member that holds it has released it or left.
//  6. A pointer that is cancelled takes its arena with it: every member
//     loses and nobody wins.
//  7. An arena is decided once; then it is gone, and later accepts,
//     rejects, holds and releases for it are ignored.
//
// Callbacks may call back into the arena; every step looks the arena up
// again afterwards, so a member that resolves another pointer or leaves
// mid-call does no harm.
class GestureArena {
public:
    void add(int pointer, GestureArenaMember* member);
    void close(int pointer);
    void sweep(int pointer);
    void hold(int pointer, GestureArenaMember* member);
    void release(int pointer, GestureArenaMember* member);
    void resolve(int pointer, GestureArenaMember* member, GestureDisposition disposition);
    void cancel(int pointer);
    // A member that goes away leaves every arena without being told.
    void forget(GestureArenaMember* member);

    bool isOpen(int pointer) const;
    bool contains(int pointer) const { return arenas_.count(pointer) != 0; }
    bool isMember(int pointer, const GestureArenaMember* member) const;

private:
    struct Arena {
        std::vector<GestureArenaMember*> members;
        std::set<GestureArenaMember*> holders;
        bool open = true;
        bool pendingSweep = false;
        GestureArenaMember* eagerWinner = nullptr;
    };

    void resolveInFavorOf(int pointer, GestureArenaMember* winner);
    void tryToResolve(int pointer);

    std::map<int, Arena> arenas_;
};
