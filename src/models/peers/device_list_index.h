#pragma once

#include "observable.h"
#include "peer.h"

#include <QtGlobal>

#include <optional>

// The device list's selection: the position in the filtered list and the
// record the side panel shows. Nothing until the first selection.
class DeviceListIndex {
public:
    qint64 selectedIndex() const { return selectedIndex_; }
    const std::optional<Peer>& selectedPeer() const { return selectedPeer_; }

    // Stores both and tells the listeners.
    void changeIndex(qint64 index, const Peer& peer);

    rx::RxInt changes {0};

private:
    qint64 selectedIndex_ = 0;
    std::optional<Peer> selectedPeer_;
};
