/*
 * Decides which files of an extracted package need a signature and checks them before
 * installation. ruleFor classifies a file from its name, its execute bits and its first bytes.
 * findUnverified applies ruleFor to every file and stops at the first Refused file or the first
 * Signed file that verifyFile rejects. On Windows, verifyFile compares the file's Authenticode
 * signer key with the running updater's. Elsewhere it checks a detached SHA-256 signature against
 * the PEM public key at keyPath_.
 */
#include "package_verifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

#ifdef Q_OS_WIN
// windows.h first: the others build on it.
#include <windows.h>

#include <softpub.h>
#include <wintrust.h>
#else
#include <openssl/evp.h>
#include <openssl/pem.h>
#endif

PackageVerifier::PackageVerifier(const QString& signerKeyPath) :
    keyPath_(signerKeyPath) { }

QString PackageVerifier::defaultSignerKeyPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + signerKeyFileName();
}

namespace {

bool isProgramContent(const QByteArray& head)
{
    // Matches the four-byte ELF magic, so an empty or shorter head never counts as a program.
    return head.startsWith(QByteArray("\x7f"
                                      "ELF",
                                      4));
}

ExtractedContents::File describe(const QString& path, const QString& relative)
{
    ExtractedContents::File out;
    out.relative = relative;
    const QFileInfo info(path);
    // Any one of the three execute bits marks the file executable.
    out.executable = info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QFile file(path);
    // A file that cannot be opened gets an empty head and is judged by its name and execute bits
    // alone.
    if (file.open(QIODevice::ReadOnly))
        out.head = file.read(ExtractedContents::kHeadSize);
    return out;
}

} // namespace

PackageVerifier::Rule PackageVerifier::ruleFor(const ExtractedContents::File& file, const QSet<QString>& packageFiles)
{
    // Without a separator lastIndexOf gives -1, so the name starts at 0. Extensions are compared
    // in lower case, while the key file name must match exactly.
    const QString fileName = file.relative.mid(file.relative.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".exe")) || name.endsWith(QLatin1String(".dll")))
        return Rule::Signed;
#ifdef Q_OS_WIN
    Q_UNUSED(packageFiles);
    return Rule::Free;
#else
    // Example: "lib/a.so.sig" is Free when "lib/a.so" is in the package. Without that partner, its
    // name contains ".so." and it becomes Signed.
    if (name.endsWith(signatureSuffix())) {
        // A signature is data: one that could run is never installed.
        if (file.executable || isProgramContent(file.head))
            return Rule::Refused;
        // The suffix is cut from the relative path with its case kept, so the partner must match a
        // package path exactly.
        const QString partner = file.relative.left(file.relative.size() - signatureSuffix().size());
        if (packageFiles.contains(partner))
            return Rule::Free; // read when its partner is checked
    }
    // The ".so." test also catches versioned libraries such as libx.so.1.
    if (name.endsWith(QLatin1String(".so")) || name.contains(QLatin1String(".so.")))
        return Rule::Signed;
    // Whoever can replace the key can sign the next package.
    if (fileName == signerKeyFileName())
        return Rule::Signed;
    if (file.executable || isProgramContent(file.head))
        return Rule::Signed;
    return Rule::Free;
#endif
}

bool PackageVerifier::mustBeSigned(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // With an empty package set, no .sig file is excused as a partner, and a Refused result also
    // counts as needing a signature.
    return ruleFor(describe(path, name), {}) != Rule::Free;
}

std::optional<QString> PackageVerifier::findUnverified(const QString& folder, QString* reason) const
{
    ExtractedContents contents;
    const QDir root(folder);
    // Hidden and system files are listed too, so none is left out of the check. Folders themselves
    // are not listed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        contents.files << describe(path, root.relativeFilePath(path));
    }
    // Sorting by relative path makes the reported file the same on every run, whatever order the
    // iterator yields.
    std::sort(contents.files.begin(), contents.files.end(),
              [](const auto& a, const auto& b) { return a.relative < b.relative; });
    return findUnverified(folder, contents, reason);
}

std::optional<QString> PackageVerifier::findUnverified(const QString& folder, const ExtractedContents& contents,
                                                       QString* reason) const
{
    // All names are gathered first, so a .sig file finds its partner wherever either one sits in
    // the list.
    QSet<QString> names;
    for (const auto& file : contents.files)
        names.insert(file.relative);
    for (const auto& file : contents.files) {
        const QString path = folder + QLatin1Char('/') + file.relative;
        switch (ruleFor(file, names)) {
        case Rule::Free:
            break;
        case Rule::Refused:
            if (reason)
                *reason = QStringLiteral("a signature file must not be a program");
            return path;
        case Rule::Signed:
            if (!verifyFile(path, reason))
                return path;
            break;
        }
    }
    return std::nullopt;
}

#ifdef Q_OS_WIN

namespace {

// The certificate that signed a file, after WinVerifyTrust has accepted it.
PCCERT_CONTEXT verifiedSigner(const QString& path, HANDLE* state)
{
    // wide must outlive WinVerifyTrust, which reads the path through fileInfo.
    const std::wstring wide = path.toStdWString();
    WINTRUST_FILE_INFO fileInfo {};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = wide.c_str();
    WINTRUST_DATA data {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // VERIFY keeps the verification state open, so the signer chain can be read afterwards. The
    // state goes back through state and must be passed to closeState even when verification
    // failed.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // Passing INVALID_HANDLE_VALUE as the window together with WTD_UI_NONE keeps the check silent,
    // and revocation is not checked.
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    *state = data.hWVTStateData;
    if (status != ERROR_SUCCESS)
        return nullptr;
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    if (!signer || !signer->pasCertChain || signer->csCertChain == 0)
        return nullptr;
    // Element 0 of the chain is the signing certificate, which lives in the open state.
    return signer->pasCertChain[0].pCert;
}

void closeState(const QString& path, HANDLE state)
{
    const std::wstring wide = path.toStdWString();
    WINTRUST_FILE_INFO fileInfo {};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = wide.c_str();
    WINTRUST_DATA data {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // CLOSE releases the state that verifiedSigner opened, using the same file info as the verify
    // call.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    data.hWVTStateData = state;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
}

} // namespace

bool PackageVerifier::verifyFile(const QString& path, QString* reason) const
{
    HANDLE ownState = nullptr;
    HANDLE fileState = nullptr;
    const QString self = QCoreApplication::applicationFilePath();
    PCCERT_CONTEXT own = verifiedSigner(self, &ownState);
    PCCERT_CONTEXT theirs = verifiedSigner(path, &fileState);
    // Only the public keys are compared, so a new certificate over the same key still passes.
    bool ok = own && theirs
        && CertComparePublicKeyInfo(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, &own->pCertInfo->SubjectPublicKeyInfo,
                                    &theirs->pCertInfo->SubjectPublicKeyInfo);
    if (!ok && reason)
        *reason = own ? QStringLiteral("no valid signature of the updater's signer")
                      : QStringLiteral("the updater itself carries no valid signature");
    // The states are closed only after the comparison, because own and theirs point into them.
    closeState(path, fileState);
    closeState(self, ownState);
    return ok;
}

#else

namespace {
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};
} // namespace

bool PackageVerifier::verifyFile(const QString& path, QString* reason) const
{
    auto failWith = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // The key is read anew on every call, so each file is checked against the key file as it
    // stands then.
    std::unique_ptr<FILE, FileClose> keyFile(std::fopen(QFile::encodeName(keyPath_).constData(), "rb"));
    if (!keyFile)
        return failWith(QStringLiteral("no signer key %1").arg(keyPath_));
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_PUBKEY(keyFile.get(), nullptr, nullptr, nullptr));
    if (!key)
        return failWith(QStringLiteral("unreadable signer key %1").arg(keyPath_));

    QFile signatureFile(path + signatureSuffix());
    if (!signatureFile.open(QIODevice::ReadOnly))
        return failWith(QStringLiteral("no signature"));
    // Only the first 64 KiB of the signature file is used.
    const QByteArray signature = signatureFile.read(64 * 1024);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(file.errorString());
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return failWith(QStringLiteral("unsupported signer key"));
    // The file is hashed in 1 MiB chunks, so memory use stays at the buffer's size for files of
    // any length.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return failWith(file.errorString());
        if (n == 0)
            break;
        if (EVP_DigestVerifyUpdate(ctx.get(), buffer.constData(), size_t(n)) != 1)
            return failWith(QStringLiteral("digest failed"));
    }
    // EVP_DigestVerifyFinal returns 1 only for a matching signature. Both 0 and negative values
    // count as failure here.
    if (EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                              size_t(signature.size()))
        != 1)
        return failWith(QStringLiteral("invalid signature"));
    return true;
}

#endif
