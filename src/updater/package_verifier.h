#pragma once

#include <QString>

#include <optional>

// Checks the code signatures of a package's executable files before any of
// them reaches the program folder.
//
// Windows: every ".exe" and ".dll" must carry a valid Authenticode signature
// whose signer is the signer of the running updater.
// Linux: every executable file (".exe", ".dll", ".so", ELF files, files with
// an execute bit) and the signer key file itself must have a detached
// signature "<file>.sig" beside it: SHA-256, made with the private key whose
// public half is the setting file "update_signer.pem" beside the updater.
class PackageVerifier
{
public:
    explicit PackageVerifier(const QString &signerKeyPath = defaultSignerKeyPath());

    static QString defaultSignerKeyPath();
    static QString signerKeyFileName() { return QStringLiteral("update_signer.pem"); }
    static QString signatureSuffix() { return QStringLiteral(".sig"); }

    // Whether this file of a package has to be signed.
    static bool mustBeSigned(const QString &path);

    // The first file under folder that fails the check, empty when all pass.
    // reason receives why it failed.
    std::optional<QString> findUnverified(const QString &folder, QString *reason) const;

    bool verifyFile(const QString &path, QString *reason) const;

private:
    QString keyPath_;
};
