#pragma once

#include "secret_store.h"

#include <QMap>
#include <QStringList>

// A keychain in memory that records what it was asked; refusing makes it
// behave like a system without a keychain.
class FakeSecretStore : public SecretStore {
public:
    QMap<QString, QString> entries;
    bool refuse = false;
    QStringList calls;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        calls << "read " + key;
        if (refuse || !entries.contains(key))
            co_return std::nullopt;
        co_return entries.value(key);
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        calls << "write " + key;
        if (refuse)
            co_return false;
        entries.insert(key, value);
        co_return true;
    }
    QCoro::Task<> remove(QString key) override
    {
        calls << "remove " + key;
        entries.remove(key);
        co_return;
    }
};
