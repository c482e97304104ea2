/*
 * Declares the address-book port: one synchronous getter, then nine coroutines whose string
 * arguments are by value so each frame owns them across suspension.
 */
#pragma once

#include "ab_core_port.h"

// The address book's core operations over the bridge.
class FfiAbCorePort : public AbCorePort {
public:
    QString mainGetLocalOption(const QString& key) override;
    QCoro::Task<> mainSetLocalOption(QString key, QString value) override;
    QCoro::Task<QString> mainGetApiServer() override;
    QCoro::Task<QString> mainGetMyId() override;
    QCoro::Task<QString> mainGetUuid() override;
    QCoro::Task<QString> mainLoadAb() override;
    QCoro::Task<> mainSaveAb(QString json) override;
    QCoro::Task<> mainClearAb() override;
    QCoro::Task<QString> mainGetNewStoredPeers() override;
    QCoro::Task<QString> mainLoadRecentPeersForAb(QString filter) override;
};
