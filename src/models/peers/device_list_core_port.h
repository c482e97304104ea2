#pragma once

#include "core_event_source.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The core operations of the device list and of its row actions: the
// recent list (which arrives as the "load_recent_peers" event), the note
// name, the favourites, the removal, and this device's permanent password.
// Each fails by throwing, as the bridge does; tests bind a recording fake.
// The recent list's events are registered with the port as well.
class DeviceListCorePort : public CoreEventSource {
public:
    virtual ~DeviceListCorePort() = default;
    virtual QCoro::Task<> mainLoadRecentPeers() = 0;
    virtual QCoro::Task<QString> mainGetPeerOption(QString id, QString key) = 0;
    virtual QCoro::Task<> mainSetPeerAlias(QString id, QString alias) = 0;
    virtual QCoro::Task<QStringList> mainGetFav() = 0;
    virtual QCoro::Task<> mainStoreFav(QStringList favs) = 0;
    virtual QCoro::Task<> mainRemovePeer(QString id) = 0;
    virtual QCoro::Task<QString> mainGetPermanentPassword() = 0;
};
