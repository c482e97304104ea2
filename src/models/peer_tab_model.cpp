#include "peer_tab_model.h"

#include "platform_ffi.h"

PeerTabModel::PeerTabModel()
{
    // The remembered tab; an index out of range or not a number gives 0.
    bool ok = false;
    int index = 0;
    try {
        index = platformFFI().ffiBind.mainGetLocalOption(QStringLiteral("peer-tab-index")).toInt(&ok);
    } catch (const std::exception&) {
        ok = false;
    }
    constexpr int kTabCount = 4; // recent, favourites, discovered, address book
    currentTab_ = ok && index >= 0 && index < kTabCount ? index : 0;
}

void PeerTabModel::setShiftDown(bool down)
{
    const bool changed = shiftDown_ != down;
    shiftDown_ = down;
    if (changed && multiSelection_)
        changes.setAndNotify(changes.value() + 1);
}
