#pragma once

#include "extracted_contents.h"

#include <QSet>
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
// A ".sig" file passes unchecked only as the detached signature of another
// file of the package, and never with an execute bit or program content;
// any other ".sig" file is checked like every other file.
class PackageVerifier {
public:
    explicit PackageVerifier(const QString& signerKeyPath = defaultSignerKeyPath());

    static QString defaultSignerKeyPath();
    static QString signerKeyFileName() { return QStringLiteral("update_signer.pem"); }
    static QString signatureSuffix() { return QStringLiteral(".sig"); }

    enum class Rule { Free,
                      Signed,
                      Refused };
    // What a file of a package needs, from its name, whether it was created
    // executable and its first bytes; packageFiles holds the relative paths
    // of every file of the package.
    static Rule ruleFor(const ExtractedContents::File& file, const QSet<QString>& packageFiles);
    // The same for a file on disk, alone in its package.
    static bool mustBeSigned(const QString& path);

    // The first file under folder that fails the check, empty when all pass.
    // reason receives why it failed. The first form walks the folder and
    // reads each file; the second takes what the extraction recorded.
    std::optional<QString> findUnverified(const QString& folder, QString* reason) const;
    std::optional<QString> findUnverified(const QString& folder, const ExtractedContents& contents,
                                          QString* reason) const;

    bool verifyFile(const QString& path, QString* reason) const;

private:
    QString keyPath_;
};
