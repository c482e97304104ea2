#pragma once

#include "account_api_endpoint.h"
#include "base_model.h"
#include "machine_code.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <memory>

class AccountRequest;
class AccountSessionPort;
class QNetworkAccessManager;
class RegistryValues;

// The account server as the window instance reaches it: where it is, the
// registry values the requests carry, and one GET per request whose
// answer is read as the envelope. A request's whole exchange times out
// (30 s by default).
class AccountApi {
public:
    AccountApi(AccountApiEndpoint endpoint, const RegistryValues& registry, AccountSessionPort* session = nullptr);
    ~AccountApi();

    const AccountApiEndpoint& endpoint() const { return endpoint_; }
    const MachineCode& machineCode() const { return machineCode_; }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    int timeoutMs() const { return timeoutMs_; }

    // Builds the request's address, sends it and decodes the envelope.
    // Throws AccountApiError; code 403 first tells the session port.
    QCoro::Task<BaseModel> fetch(const AccountRequest& request) const;

    // The answer's body as text: in the charset its Content-Type names,
    // UTF-8 when it names none or one that is not known.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

private:
    AccountApiEndpoint endpoint_;
    MachineCode machineCode_;
    AccountSessionPort* session_;
    QNetworkAccessManager& network() const;

    // Made on first use: making one loads the network bearer plugins,
    // which a window's start does not wait for.
    mutable std::unique_ptr<QNetworkAccessManager> network_;
    int timeoutMs_ = 30000;
};
