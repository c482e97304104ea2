#pragma once

// The phase of one session, as its page shows it. It is derived in one
// place, FfiModel::updatePhase, from what the session has seen:
// 1. Connecting until the peer's information is in: everything but the
//    window's own controls is blocked.
// 2. WaitingForImage once it is in and until the first frame is shown: the
//    picture is blocked, the toolbar is not.
// 3. Showing from the first frame on; a new display list (a switch of
//    display, a reconnect) goes back to WaitingForImage.
// 4. Closed once the session is closed or the core ended its stream; no
//    later event changes it until the session is started again.
enum class SessionPhase {
    Connecting,
    WaitingForImage,
    Showing,
    Closed,
};

constexpr SessionPhase sessionPhaseOf(bool closed, bool peerInfoReceived, bool awaitingFirstFrame)
{
    if (closed)
        return SessionPhase::Closed;
    if (!peerInfoReceived)
        return SessionPhase::Connecting;
    return awaitingFirstFrame ? SessionPhase::WaitingForImage : SessionPhase::Showing;
}
