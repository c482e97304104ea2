#pragma once

#include "display.h"
#include "observable.h"

#include <QList>
#include <QString>

// What the peer told of itself in "peer_info". The session window grows
// the handling of its other fields; the frame path needs the displays.
class PeerInfo {
public:
    QString version;
    QString username;
    QString hostname;
    QString platform;
    bool sasEnabled = false;
    int currentDisplay = 0;
    QList<Display> displays;
    rx::RxBool received {false};

    // Back to an empty record; listeners of `received` stay.
    void reset()
    {
        version.clear();
        username.clear();
        hostname.clear();
        platform.clear();
        sasEnabled = false;
        currentDisplay = 0;
        displays.clear();
        received.set(false);
    }
};
