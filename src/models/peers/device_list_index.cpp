/*
 * Stores the selection and bumps the change counter so that listeners redraw.
 */
#include "device_list_index.h"

void DeviceListIndex::changeIndex(qint64 index, const Peer& peer)
{
    selectedIndex_ = index;
    selectedPeer_ = peer;
    changes.setAndNotify(changes.value() + 1);
}
