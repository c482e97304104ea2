#pragma once

#include "account_request.h"

// The daily report that this device is online.
class UploadOnlineEvent : public AccountRequest {
public:
    explicit UploadOnlineEvent(const AccountApi& api);

protected:
    QueryItems ownParameters(const QString& machine, const QString& source) const override;
};
