#include "zip_archive_extracter.h"

#include "bit_archive_reader.h"
#include "bit_exception.h"
#include "bit_extractor.h"
#include "archive_item_path.h"
#include "bit_library.h"
#include "package_verifier.h"
#include "staged_move.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString joinNative(const QString &folder, const QString &relative)
{
    return native(folder + QLatin1Char('/') + relative);
}

} // namespace

ZipArchiveExtracter::ZipArchiveExtracter(const QString &archivePath, const QString &extractFolder, QObject *parent)
    : QObject(parent), archivePath_(native(archivePath)), extractFolder_(native(extractFolder)),
      programFolder_(QCoreApplication::applicationDirPath()), signerKeyPath_(PackageVerifier::defaultSignerKeyPath())
{
    // signalProgress crosses threads; whoever creates an extracter can receive it.
    qRegisterMetaType<uint64_t>("uint64_t");
}

QString ZipArchiveExtracter::primaryLibraryPath() const
{
    return native(QDir(programFolder_).absolutePath()) + QDir::separator() + BitLibrary::fileName();
}

QString ZipArchiveExtracter::fallbackLibraryPath() const
{
    QDir dir(programFolder_);
    dir.cdUp();
    dir.cd(QStringLiteral("common"));
    // Written as Qt writes folders, joined with the platform's separator.
    return dir.absolutePath() + QDir::separator() + BitLibrary::fileName();
}

QVector<std::uint32_t> ZipArchiveExtracter::filterExtractableItems(const QVector<BitArchiveItem> &items) const
{
    QVector<std::uint32_t> kept;
    for (const BitArchiveItem &item : items) {
        const auto relative = ArchiveItemPath::relativePath(item.path);
        if (!relative)
            continue; // refused by the extraction itself
        const QString target = joinNative(extractFolder_, *relative);
        const QFileInfo info(target);
        if (!info.exists() || info.isDir()) {
            kept << item.index;
            continue;
        }
        // Opening for append changes nothing; files held by running programs
        // fail here and are left out instead of failing the whole update.
        QFile probe(target);
        if (probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
            probe.close();
            kept << item.index;
        } else {
            qDebug() << "can not write:" << target;
        }
    }
    return kept;
}

bool ZipArchiveExtracter::onProgress(std::uint64_t processed)
{
    emit signalProgress(processed, totalSize_);
    return true;
}

void ZipArchiveExtracter::onTotal(std::uint64_t total)
{
    totalSize_ = total;
}

void ZipArchiveExtracter::onFile(const QString &name)
{
    qDebug() << "cur file: " << name;
}

void ZipArchiveExtracter::extract()
{
    QString libraryPath = primaryLibraryPath();
    if (!QFileInfo::exists(libraryPath)) {
        libraryPath = fallbackLibraryPath();
        if (!QFileInfo::exists(libraryPath)) {
            const QString message = QStringLiteral("路径不存在：") + libraryPath;
            qDebug() << "extract fail:" << message;
            emit signalFail(message);
            return;
        }
    }

    // A fresh, empty staging folder beside the package: same volume as the
    // program folder, so the final move is a set of renames.
    const QString packageFolder = QFileInfo(archivePath_).absolutePath();
    QTemporaryDir staging(packageFolder + QStringLiteral("/staging-XXXXXX"));
    if (!staging.isValid()) {
        const QString message = QStringLiteral("%1 archPath:%2 exDir:%3")
                                    .arg(QStringLiteral("Cannot create staging folder: ") + staging.errorString(),
                                         archivePath_, extractFolder_);
        qDebug() << "extract fail:" << message;
        emit signalFail(message);
        return;
    }

    try {
        BitLibrary library(native(libraryPath));
        BitArchiveReader reader(library, archivePath_, QString());
        // One hostile item refuses the whole package before anything is
        // probed or written.
        for (const BitArchiveItem &item : reader.items()) {
            if (item.isSymLink)
                throw BitException(QStringLiteral("Refusing link in archive: ") + item.path);
            if (!ArchiveItemPath::relativePath(item.path))
                throw BitException(QStringLiteral("Refusing unsafe path in archive: ") + item.path);
        }
        const QVector<std::uint32_t> selected = filterExtractableItems(reader.items());
        BitExtractor extractor(library);
        extractor.setProgressCallback([this](std::uint64_t done) { return onProgress(done); });
        extractor.setTotalCallback([this](std::uint64_t total) { onTotal(total); });
        extractor.setFileCallback([this](const QString &name) { onFile(name); });
        extractor.setOverwriteMode(BitExtractor::OverwriteMode::Overwrite);
        extractor.extract(reader, std::vector<std::uint32_t>(selected.begin(), selected.end()), staging.path());
    } catch (const BitException &e) {
        const QString message = QStringLiteral("%1 archPath:%2 exDir:%3")
                                    .arg(QString::fromLocal8Bit(e.what()), archivePath_, extractFolder_);
        qDebug() << "extract fail:" << message;
        emit signalFail(message);
        return; // the staging folder goes with `staging`
    } catch (const std::exception &e) {
        // Anything else (out of memory) still ends the extraction with a message.
        const QString message = QStringLiteral("%1 archPath:%2 exDir:%3")
                                    .arg(QString::fromLocal8Bit(e.what()), archivePath_, extractFolder_);
        qDebug() << "extract fail:" << message;
        emit signalFail(message);
        return;
    }

    QString reason;
    const auto unsigned_ = PackageVerifier(signerKeyPath_).findUnverified(staging.path(), &reason);
    if (unsigned_) {
        const QString relative = QDir(staging.path()).relativeFilePath(*unsigned_);
        const QString message = QStringLiteral("文件签名无效：%1 (%2)").arg(native(relative), reason);
        qDebug() << "extract fail:" << native(*unsigned_) << reason;
        emit signalFail(message);
        return;
    }

    StagedMove move(staging.path(), extractFolder_, staging.path() + QStringLiteral(".old"));
    if (!move.run()) {
        const QString message = QStringLiteral("%1 archPath:%2 exDir:%3")
                                    .arg(QStringLiteral("Cannot move files into place: ") + move.errorString(),
                                         archivePath_, extractFolder_);
        qDebug() << "extract fail:" << message;
        emit signalFail(message);
        return;
    }
    emit signalSuccess();
}
