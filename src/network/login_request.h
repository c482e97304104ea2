#pragma once

#include "account_request.h"

// Signs in with a phone number and the SMS code sent to it. The server takes
// the SMS code under "mac_code" here; the machine code goes only in
// "device_code".
class LoginRequest : public AccountRequest {
public:
    explicit LoginRequest(const AccountApi& api, QString phone, QString code);

protected:
    QueryItems ownParameters(const QString& machine, const QString& source) const override;

private:
    QString phone_;
    QString code_;
};
