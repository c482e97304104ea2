#pragma once

#include "account_request.h"

// A new QR code to sign in with.
class QRCodeGenerate : public AccountRequest {
public:
    explicit QRCodeGenerate(const AccountApi& api);

protected:
    QueryItems ownParameters(const QString& machine, const QString& source) const override;
};
