/*
 * Keeps one arena per pointer id, in which gesture members compete. Members join while the arena
 * is open. close shuts it and resolves at once if it is empty, has an eager winner or has a single
 * member. sweep makes the first member win unless a member holds the arena; hold and release put
 * that sweep off. resolve lets a member reject itself or claim the win, and a claim made while the
 * arena is open waits for close. Every path that decides an arena erases it before calling members
 * back, so those callbacks find no arena for that pointer.
 */
#include "gesture_arena.h"

#include <algorithm>

void GestureArena::add(int pointer, GestureArenaMember* member)
{
    // operator[] creates the arena on its first use for a pointer.
    Arena& a = arenas_[pointer];
    if (!a.open)
        return;
    // Adding the same member twice has no effect.
    if (std::find(a.members.begin(), a.members.end(), member) == a.members.end())
        a.members.push_back(member);
}

void GestureArena::close(int pointer)
{
    const auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;
    it->second.open = false;
    tryToResolve(pointer);
}

void GestureArena::tryToResolve(int pointer)
{
    const auto it = arenas_.find(pointer);
    if (it == arenas_.end() || it->second.open)
        return;
    Arena& a = it->second;
    // An empty closed arena is dropped with no callbacks.
    if (a.members.empty()) {
        arenas_.erase(it);
    } else if (a.eagerWinner) {
        resolveInFavorOf(pointer, a.eagerWinner);
    } else if (a.members.size() == 1) {
        resolveInFavorOf(pointer, a.members.front());
    }
}

void GestureArena::sweep(int pointer)
{
    const auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;
    Arena& a = it->second;
    // A holder puts the sweep off; the last release, or the rejection of the last holder, runs it.
    if (!a.holders.empty()) {
        a.pendingSweep = true;
        return;
    }
    const std::vector<GestureArenaMember*> members = a.members;
    arenas_.erase(it);
    if (members.empty())
        return;
    // Example: when members [a, b, c] are swept, a accepts and b and c are rejected.
    members.front()->acceptGesture(pointer);
    for (size_t i = 1; i < members.size(); ++i)
        members[i]->rejectGesture(pointer);
}

void GestureArena::hold(int pointer, GestureArenaMember* member)
{
    const auto it = arenas_.find(pointer);
    if (it != arenas_.end() && isMember(pointer, member))
        it->second.holders.insert(member);
}

void GestureArena::release(int pointer, GestureArenaMember* member)
{
    const auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;
    it->second.holders.erase(member);
    if (it->second.pendingSweep && it->second.holders.empty())
        sweep(pointer);
}

void GestureArena::resolve(int pointer, GestureArenaMember* member, GestureDisposition disposition)
{
    const auto it = arenas_.find(pointer);
    if (it == arenas_.end() || !isMember(pointer, member))
        return;
    Arena& a = it->second;
    if (disposition == GestureDisposition::rejected) {
        // isMember above ensures that find hits, so the erase is valid.
        a.members.erase(std::find(a.members.begin(), a.members.end(), member));
        a.holders.erase(member);
        if (a.eagerWinner == member)
            a.eagerWinner = nullptr;
        // Taken before the callback, after which a is not used, since the callback may change or
        // erase this arena.
        const bool sweepNow = a.pendingSweep && a.holders.empty();
        member->rejectGesture(pointer);
        if (sweepNow)
            sweep(pointer);
        else
            tryToResolve(pointer);
    } else if (a.open) {
        // Only the first accept in an open arena is kept; later accepts are ignored.
        if (!a.eagerWinner)
            a.eagerWinner = member;
    } else {
        // An accept after close wins at once.
        resolveInFavorOf(pointer, member);
    }
}

void GestureArena::resolveInFavorOf(int pointer, GestureArenaMember* winner)
{
    const auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;
    const std::vector<GestureArenaMember*> members = it->second.members;
    // Erased before the callbacks, so any resolve or hold that they make for this pointer finds no
    // arena.
    arenas_.erase(it);
    for (GestureArenaMember* m : members) {
        if (m != winner)
            m->rejectGesture(pointer);
    }
    // The winner accepts last, after every rival has been rejected.
    winner->acceptGesture(pointer);
}

void GestureArena::cancel(int pointer)
{
    const auto it = arenas_.find(pointer);
    if (it == arenas_.end())
        return;
    const std::vector<GestureArenaMember*> members = it->second.members;
    arenas_.erase(it);
    // Cancel rejects every member, so nothing wins.
    for (GestureArenaMember* m : members)
        m->rejectGesture(pointer);
}

void GestureArena::forget(GestureArenaMember* member)
{
    // Pointers are collected first and settled after the loop, because sweep and tryToResolve can
    // erase entries from the map being walked.
    std::vector<int> pointers;
    for (auto& [pointer, a] : arenas_) {
        const auto m = std::find(a.members.begin(), a.members.end(), member);
        if (m == a.members.end())
            continue;
        a.members.erase(m);
        a.holders.erase(member);
        if (a.eagerWinner == member)
            a.eagerWinner = nullptr;
        pointers.push_back(pointer);
    }
    for (int pointer : pointers) {
        const auto it = arenas_.find(pointer);
        if (it != arenas_.end() && it->second.pendingSweep && it->second.holders.empty())
            sweep(pointer);
        else
            tryToResolve(pointer);
    }
}

bool GestureArena::isOpen(int pointer) const
{
    const auto it = arenas_.find(pointer);
    return it != arenas_.end() && it->second.open;
}

bool GestureArena::isMember(int pointer, const GestureArenaMember* member) const
{
    const auto it = arenas_.find(pointer);
    return it != arenas_.end() && std::find(it->second.members.begin(), it->second.members.end(), member) != it->second.members.end();
}
