#pragma once

#include "account_request.h"

// The profile of the account a token belongs to.
class GetUserInfo : public AccountRequest {
public:
    explicit GetUserInfo(const AccountApi& api, QString token);

protected:
    QueryItems ownParameters(const QString& machine, const QString& source) const override;

private:
    QString token_;
};
