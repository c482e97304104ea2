#pragma once

#include "peer_info.h"
#include "platform_ffi.h"

#include <QObject>

// The session's hook for the peer's elevation: it hears the peer info and
// whether the peer's portable service runs, and keeps nothing of either.
class ElevationModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void onPeerInfo(const PeerInfo& pi) { (void)pi; }
    virtual void onPortableServiceRunning(const EventMap& event) { (void)event; }

signals:
    void changed();
};
