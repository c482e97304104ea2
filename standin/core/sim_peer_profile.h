#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

// How a simulated peer presents itself. Without a profile it is a Linux
// machine with one display, reached encrypted through a relay. The
// environment value TESSARO_SIM_PROFILES, a JSON object from peer ID (or
// "*" for every other peer) to a profile, changes that:
//   {"platform": "Mac OS", "displays": 2, "secure": false, "direct": true,
//    "fingerprint": "…", "own_picture": true, "view_style": "adaptive",
//    "scroll_style": "scrollbar", "touch_mode": true,
//    "toggles": {"show-remote-cursor": true}}
// "own_picture" tints the peer's picture and derives a fingerprint from
// its ID, so that several peers at once are told apart. "touch_mode" makes
// the session's option "touch-mode" set, as a peer that asks to be driven
// by touch gestures reports it. "toggles" are the session toggles the
// peer's stored options start with, as a real core keeps them per peer.
struct SimPeerProfile {
    QString platform = QStringLiteral("Linux");
    bool twoDisplays = false;
    int secondWidth = 1280;
    int secondHeight = 1024;
    bool secure = true;
    bool direct = false;
    // None is sent while empty.
    QString fingerprint;
    uint8_t tint = 0x40;
    // The view style of a peer that has none stored; none while empty.
    QString viewStyle;
    // The same for the scroll style.
    QString scrollStyle;
    bool touchMode = false;
    QHash<QString, bool> toggles;

    static SimPeerProfile forPeer(const QString& peerId);
    // The same from a profiles text as the environment holds it.
    static SimPeerProfile fromProfiles(const QByteArray& profilesJson, const QString& peerId);
};
