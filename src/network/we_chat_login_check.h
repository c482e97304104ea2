#pragma once

#include "account_request.h"

// Whether the QR code with this temporary id (its "ewm_id" as decimal
// text) was scanned; then the answer carries the token.
class WeChatLoginCheck : public AccountRequest {
public:
    explicit WeChatLoginCheck(const AccountApi& api, QString temporaryId);

protected:
    QueryItems ownParameters(const QString& machine, const QString& source) const override;

private:
    QString temporaryId_;
};
