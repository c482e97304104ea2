/*
 * Declares the device-list port, which joins named event handler registration with seven core
 * coroutines; a handler is removed by the same event and handler names it was registered with.
 */
#pragma once

#include "device_list_core_port.h"

// The device list's core operations and events over the bridge.
class FfiDeviceListCorePort : public DeviceListCorePort {
public:
    bool registerEventHandler(const QString& eventName, const QString& handlerName, Handler handler) override;
    void unregisterEventHandler(const QString& eventName, const QString& handlerName) override;
    QCoro::Task<> mainLoadRecentPeers() override;
    QCoro::Task<QString> mainGetPeerOption(QString id, QString key) override;
    QCoro::Task<> mainSetPeerAlias(QString id, QString alias) override;
    QCoro::Task<QStringList> mainGetFav() override;
    QCoro::Task<> mainStoreFav(QStringList favs) override;
    QCoro::Task<> mainRemovePeer(QString id) override;
    QCoro::Task<QString> mainGetPermanentPassword() override;
};
