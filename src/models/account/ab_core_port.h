#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The core operations of the API-server user and the address book: the
// token and user options, the server's address, this device's ids, the
// book's cache and the recent devices folded into the book. Each fails by
// throwing, as the bridge does; tests bind a recording fake.
class AbCorePort {
public:
    virtual ~AbCorePort() = default;
    virtual QString mainGetLocalOption(const QString& key) = 0;
    virtual QCoro::Task<> mainSetLocalOption(QString key, QString value) = 0;
    virtual QCoro::Task<QString> mainGetApiServer() = 0;
    virtual QCoro::Task<QString> mainGetMyId() = 0;
    virtual QCoro::Task<QString> mainGetUuid() = 0;
    virtual QCoro::Task<QString> mainLoadAb() = 0;
    virtual QCoro::Task<> mainSaveAb(QString json) = 0;
    virtual QCoro::Task<> mainClearAb() = 0;
    virtual QCoro::Task<QString> mainGetNewStoredPeers() = 0;
    virtual QCoro::Task<QString> mainLoadRecentPeersForAb(QString filter) = 0;
};
