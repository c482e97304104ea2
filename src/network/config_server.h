#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;

// The configuration server, which names the rendezvous server and its key.
// Its address is a setting with its scheme: what it answers decides which
// server this device trusts, so only https with the normal certificate
// checks is taken, plain http only for a loopback host.
class ConfigServer {
public:
    static QString defaultAddress();
    // The setting, or the default when it is empty or not acceptable.
    static QUrl addressFromSetting(const QString& address);

    explicit ConfigServer(QUrl base);
    ~ConfigServer();

    const QUrl& base() const { return base_; }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    // GET "/api/config" without parameters; the answer's body. Throws
    // AccountApiError when there is no answer or its status is not 2xx.
    QCoro::Task<QByteArray> fetchConfig() const;

private:
    QUrl base_;
    QNetworkAccessManager& network() const;

    // Made on first use, as AccountApi's.
    mutable std::unique_ptr<QNetworkAccessManager> network_;
    int timeoutMs_ = 30000;
};
