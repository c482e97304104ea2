#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Secrets kept by the operating system for this user (the maker-account
// token). Tests bind a recording fake.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // None when nothing is stored or the store cannot be reached.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // False when the store refused or is not there; nothing is kept then.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};
