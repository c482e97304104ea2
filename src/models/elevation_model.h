#pragma once

#include "peer_info.h"
#include "platform_ffi.h"

// Whether the peer's portable service runs elevated; filled by the
// elevation work.
class ElevationModel {
public:
    virtual ~ElevationModel() = default;
    virtual void onPortableServiceRunning(const EventMap& event) { (void)event; }
    virtual void onPeerInfo(const PeerInfo& pi) { (void)pi; }
};
