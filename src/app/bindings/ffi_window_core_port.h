/*
 * Declares the window code's core port: local, UI and per-peer options, the environment, relay IDs
 * and mouse timing. The synchronous members answer at once; the QCoro::Task members are awaited.
 */
#pragma once

#include "window_services.h"

// The window code's core seam over the instance's bridge. Failed synchronous
// reads give an empty text, as an unset option does.
class FfiWindowCorePort : public WindowCorePort {
public:
    QString mainGetLocalOption(const QString& key) override;
    QCoro::Task<> mainSetLocalOption(QString key, QString value) override;
    QString getLocalUiOption(const QString& key) override;
    QCoro::Task<> setLocalUiOption(QString key, QString value) override;
    QString mainGetPeerUiOptionSync(const QString& id, const QString& key) override;
    // Synchronous and void: a failure is only logged, so the caller cannot tell that the write did
    // not happen.
    void mainSetPeerUiOptionSync(const QString& id, const QString& key, const QString& value) override;
    QCoro::Task<std::optional<QString>> sessionGetUiOptionByPeerId(QString id, QString key) override;
    QString mainGetPeerOptionSync(const QString& id, const QString& key) override;
    QString mainGetEnv() override;
    QCoro::Task<QString> mainHandleRelayId(QString id) override;
    // Always positive: falls back to 500 when the core fails or gives a value that is not
    // positive.
    int getDoubleClickTime() override;
    QCoro::Task<QString> mainGetOption(QString key) override;
    bool useCompatibleUiMode() override;
    QCoro::Task<> sessionSetScrollStyle(QUuid sessionId) override;
    QCoro::Task<> mainCheckMouseTime() override;
    QCoro::Task<double> mainGetMouseTime() override;
};
