#pragma once

#include "account_request.h"

// Asks the account server to send an SMS code to the phone number.
class SendPhoneCode : public AccountRequest {
public:
    explicit SendPhoneCode(const AccountApi& api, QString phone);

protected:
    QueryItems ownParameters(const QString& machine, const QString& source) const override;

private:
    QString phone_;
};
