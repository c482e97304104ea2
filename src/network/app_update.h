#pragma once

#include "account_request.h"

// The update check. It carries no base parameters and no machine code, so
// it goes out even where the machine code is missing.
class AppUpdate : public AccountRequest {
public:
    explicit AppUpdate(const AccountApi& api);

protected:
    QueryItems ownParameters(const QString& machine, const QString& source) const override;
};
