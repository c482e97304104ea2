#include "zip_archive_extracter.h"

#include "archive_item_path.h"
#include "bit_archive_reader.h"
#include "bit_exception.h"
#include "bit_extractor.h"
#include "bit_library.h"
#include "move_journal.h"
#include "native_file_system.h"
#include "package_layout.h"
#include "package_verifier.h"
#include "update_failure.h"
#include "zip_entry_names.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <memory>

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString joinNative(const QString& folder, const QString& relative)
{
    return native(folder + QLatin1Char('/') + relative);
}

QString parentOf(const QString& relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

QString failureText(const QString& what, const QString& archive, const QString& folder)
{
    return QStringLiteral("%1 archPath:%2 exDir:%3").arg(what, archive, folder);
}

// Staging folders of earlier runs that were cut short, once no journal
// needs them any more.
void removeStaleStaging(const QString& packageFolder)
{
    const QDir dir(packageFolder);
    for (const QString& name : dir.entryList({QStringLiteral("staging-*")}, QDir::Dirs | QDir::Hidden)) {
        qDebug() << "removing stale" << dir.filePath(name);
        QDir(dir.filePath(name)).removeRecursively();
    }
}

} // namespace

ZipArchiveExtracter::ZipArchiveExtracter(const QString& archivePath, const QString& extractFolder, QObject* parent) :
    QObject(parent), archivePath_(native(archivePath)), extractFolder_(native(extractFolder)),
    programFolder_(QCoreApplication::applicationDirPath()), signerKeyPath_(PackageVerifier::defaultSignerKeyPath()),
    ownExecutable_(QCoreApplication::applicationFilePath())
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

QVector<std::uint32_t> ZipArchiveExtracter::filterExtractableItems(const QVector<BitArchiveItem>& items,
                                                                   QStringList* refused, std::error_code* code,
                                                                   QString* file) const
{
    // The files this process holds: it cannot replace them while it runs.
    QStringList held;
    for (const QString& path : {ownExecutable_, loadedLibrary_}) {
        const QString canonical = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty())
            held << canonical;
    }
    using Kind = NativeFileSystem::Kind;
    // Whether a folder of the program folder exists, asked once per folder;
    // nothing below a missing folder exists, so its items need no probe.
    QHash<QString, bool> folderExists {{QString(), true}};
    std::function<bool(const QString&)> exists = [&](const QString& relative) {
        const auto known = folderExists.constFind(relative);
        if (known != folderExists.constEnd())
            return known.value();
        const bool there = exists(parentOf(relative))
            && NativeFileSystem::kindOf(joinNative(extractFolder_, relative)) == Kind::Folder;
        folderExists.insert(relative, there);
        return there;
    };
    QHash<QString, bool> writable; // an item named twice is probed once
    QVector<std::uint32_t> kept;
    for (const BitArchiveItem& item : items) {
        const auto relative = ArchiveItemPath::relativePath(item.path);
        if (!relative)
            continue; // refused by the extraction itself
        if (item.isDir || !exists(parentOf(*relative))) {
            kept << item.index;
            continue;
        }
        auto seen = writable.constFind(*relative);
        if (seen == writable.constEnd()) {
            const QString target = joinNative(extractFolder_, *relative);
            bool ok = true;
            if (NativeFileSystem::kindOf(target) != Kind::Missing && !QFileInfo(target).isDir()) {
                // Opening for append changes nothing; files held by running
                // programs fail here and are left out instead of failing
                // the whole update.
                QFile probe(target);
                ok = probe.open(QIODevice::WriteOnly | QIODevice::Append);
                if (!ok) {
                    const std::error_code why = NativeFileSystem::lastError();
                    qDebug() << "can not write:" << target;
                    // Leaving out a file of the program would leave the
                    // folder neither old nor new: the whole update fails.
                    if (!held.contains(QFileInfo(target).canonicalFilePath()) && refused) {
                        if (refused->isEmpty()) {
                            if (code)
                                *code = why;
                            if (file)
                                *file = native(*relative);
                        }
                        *refused << QStringLiteral("%1 (%2)").arg(target, probe.errorString());
                    }
                }
            }
            seen = writable.insert(*relative, ok);
        }
        if (seen.value())
            kept << item.index;
    }
    return kept;
}

bool ZipArchiveExtracter::recoverEarlierRun(const QString& packageFolder, const QString& programFolder,
                                            QString* error, QString* sentence)
{
    if (StagedMove::recover(MoveJournal::pathIn(packageFolder), programFolder, error, sentence)
        == StagedMove::Recovery::Failed)
        return false; // its staging folder is still needed
    removeStaleStaging(packageFolder);
    return true;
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

void ZipArchiveExtracter::onFile(const QString& name)
{
    qDebug() << "cur file: " << name;
}

void ZipArchiveExtracter::fail(UpdateFailureCause cause, const QString& detail, const QString& file, bool unchanged)
{
    // The box says what happened in the user's words; the detail, with the
    // paths, is for the log. Quoted, as every text the log holds: a name of
    // the package with a line break in it stays on its line.
    qDebug() << "extract fail:" << failureText(detail, archivePath_, extractFolder_);
    emit signalFail(failureSentence(cause, file, unchanged));
}

void ZipArchiveExtracter::extract()
{
    QString libraryPath = primaryLibraryPath();
    if (!QFileInfo::exists(libraryPath)) {
        libraryPath = fallbackLibraryPath();
        if (!QFileInfo::exists(libraryPath)) {
            fail(UpdateFailureCause::MissingArchiver, QStringLiteral("路径不存在：") + libraryPath);
            return;
        }
    }

    // A move an earlier run left unfinished is completed or undone before
    // anything else touches the program folder.
    const QString packageFolder = QFileInfo(archivePath_).absolutePath();
    const QString journalPath = MoveJournal::pathIn(packageFolder);
    QString recoveryError;
    QString recoverySentence;
    if (!recoverEarlierRun(packageFolder, extractFolder_, &recoveryError, &recoverySentence)) {
        qDebug() << "extract fail:"
                 << failureText(QStringLiteral("Cannot finish the earlier update: ") + recoveryError, archivePath_,
                                extractFolder_);
        emit signalFail(recoverySentence);
        return;
    }

    // A fresh, empty staging folder beside the package: same volume as the
    // program folder, so the final move is a set of renames.
    QTemporaryDir staging(packageFolder + QStringLiteral("/staging-XXXXXX"));
    if (!staging.isValid()) {
        const std::error_code code = NativeFileSystem::lastError();
        fail(failureCauseOf(code), QStringLiteral("Cannot create staging folder: ") + staging.errorString());
        return;
    }

    // The package folder holds the updater's journal, staging and backup; a
    // package item there could steer the recovery of a later run.
    const QString ownFolder = QDir(extractFolder_).relativeFilePath(packageFolder);
    const bool ownFolderInside = !ownFolder.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(ownFolder);
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity caseOfNames = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity caseOfNames = Qt::CaseSensitive;
#endif

    ExtractedContents contents;
    QStringList refused;
    bool libraryLoaded = false;
    try {
        BitLibrary library(native(libraryPath));
        libraryLoaded = true;
        loadedLibrary_ = libraryPath;
        BitArchiveReader reader(library, archivePath_, QString());
        // The library drops bytes of a name it cannot decode; such a name
        // is refused rather than written as another file.
        QList<QByteArray> rawNames;
        QString namesError;
        if (!ZipEntryNames::read(archivePath_, &rawNames, &namesError))
            throw BitException(namesError, BitException::Kind::Damaged);
        const QString oddName = ZipEntryNames::firstNotUtf8(rawNames);
        if (!oddName.isEmpty())
            throw BitException(QStringLiteral("Refusing item name that is not UTF-8: ") + oddName, BitException::Kind::Refused);
        // One hostile item refuses the whole package before anything is
        // probed or written.
        for (const BitArchiveItem& item : reader.items()) {
            if (item.isSymLink)
                throw BitException(QStringLiteral("Refusing link in archive: ") + item.path, BitException::Kind::Refused);
            const auto relative = ArchiveItemPath::relativePath(item.path);
            if (!relative)
                throw BitException(QStringLiteral("Refusing unsafe path in archive: ") + item.path, BitException::Kind::Refused);
            if (ownFolderInside
                && (relative->compare(ownFolder, caseOfNames) == 0
                    || relative->startsWith(ownFolder + QLatin1Char('/'), caseOfNames)))
                throw BitException(QStringLiteral("Refusing item in the updater's own folder: ") + item.path,
                                   BitException::Kind::Refused);
        }
        // A package that cannot be laid out here fails before anything is
        // written, naming why and the item.
        const auto layout = PackageLayout::check(
            reader.items(), {staging.path(), staging.path() + QStringLiteral(".old"), extractFolder_}, caseOfNames);
        if (layout) {
            loadedLibrary_.clear();
            fail(layout->cause, layout->detail, native(layout->item));
            return;
        }
        std::error_code refusedCode;
        QString refusedFile;
        const QVector<std::uint32_t> selected = filterExtractableItems(reader.items(), &refused, &refusedCode, &refusedFile);
        if (!refused.isEmpty()) {
            loadedLibrary_.clear();
            // A program file that cannot be opened for writing is, most of
            // the time, one that runs.
            UpdateFailureCause cause = failureCauseOf(refusedCode);
            if (cause == UpdateFailureCause::Other)
                cause = UpdateFailureCause::FileInUse;
            fail(cause, QStringLiteral("文件无法写入：") + refused.join(QStringLiteral("，")), refusedFile);
            return;
        }
        if (selected.isEmpty()) {
            // Every item is one the running updater holds, or there is none.
            loadedLibrary_.clear();
            fail(UpdateFailureCause::EmptyPackage, QStringLiteral("Cannot extract items: No indices specified."));
            return;
        }
        BitExtractor extractor(library);
        extractor.setProgressCallback([this](std::uint64_t done) { return onProgress(done); });
        extractor.setTotalCallback([this](std::uint64_t total) { onTotal(total); });
        extractor.setFileCallback([this](const QString& name) { onFile(name); });
        extractor.setOverwriteMode(BitExtractor::OverwriteMode::Overwrite);
        contents = extractor.extract(reader, std::vector<std::uint32_t>(selected.begin(), selected.end()),
                                     staging.path());
        loadedLibrary_.clear();
    } catch (const BitException& e) {
        loadedLibrary_.clear();
        UpdateFailureCause cause = failureCauseOf(e.code());
        if (!libraryLoaded)
            cause = UpdateFailureCause::MissingArchiver;
        else if (e.kind() == BitException::Kind::Damaged)
            cause = UpdateFailureCause::DamagedPackage;
        else if (e.kind() == BitException::Kind::Refused)
            cause = UpdateFailureCause::RefusedPackage;
        fail(cause, QString::fromLocal8Bit(e.what()));
        return; // the staging folder goes with `staging`
    } catch (const std::exception& e) {
        loadedLibrary_.clear();
        // Anything else (out of memory) still ends the extraction with a message.
        fail(UpdateFailureCause::Other, QString::fromLocal8Bit(e.what()));
        return;
    }

    QString reason;
    const auto unsigned_ = PackageVerifier(signerKeyPath_).findUnverified(staging.path(), contents, &reason);
    if (unsigned_) {
        const QString relative = QDir(staging.path()).relativeFilePath(*unsigned_);
        fail(UpdateFailureCause::BadSignature, QStringLiteral("文件签名无效：%1 (%2)").arg(native(*unsigned_), reason),
             native(relative));
        return;
    }

    StagedMove move(staging.path(), extractFolder_, staging.path() + QStringLiteral(".old"), journalPath);
    move.setContents(contents.filePaths(), contents.folders);
    move.setStepHook(moveStepHook_);
    if (!move.run()) {
        // An undo that could not finish needs the staged files next time.
        const bool unfinished = QFileInfo::exists(journalPath);
        if (unfinished)
            staging.setAutoRemove(false);
        UpdateFailureCause cause = failureCauseOf(move.errorCode());
        if (move.clash() == StagedMove::Clash::FolderOverFile)
            cause = UpdateFailureCause::FolderOverFile;
        else if (move.clash() == StagedMove::Clash::FileOverFolder)
            cause = UpdateFailureCause::FileOverFolder;
        fail(cause, QStringLiteral("Cannot move files into place: ") + move.errorString(), native(move.clashingName()),
             !unfinished);
        return;
    }
    emit signalSuccess();
}
