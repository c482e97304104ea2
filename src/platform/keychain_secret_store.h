#pragma once

#include "secret_store.h"

// The OS keychain through QtKeychain: the Secret Service on Linux, the
// per-user protected credential store on Windows. Never falls back to a
// file in the clear.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Vantiro"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString service_;
};
