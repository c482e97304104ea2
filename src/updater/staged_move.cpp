#include "staged_move.h"

#include "archive_item_path.h"
#include "native_file_system.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

QString reasonOf(const std::error_code& code)
{
    return QString::fromLocal8Bit(code.message().c_str());
}

using Kind = NativeFileSystem::Kind;

QString parentOf(const QString& relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

// A journal names only places inside the folder it lies in and paths that
// stay inside the target, whoever wrote it: its own staging folder
// ("staging-" and a name) with the backup beside it, the one target the
// caller expects, and no file of the journal's own folder.
bool plausible(const MoveJournal::Plan& plan, const QString& journalPath, const QString& targetFolder)
{
    const QString home = QFileInfo(journalPath).absolutePath();
    auto inHome = [&](const QString& path) { return QFileInfo(path).absolutePath() == home; };
    auto relativeOk = [](const QString& relative) {
        return ArchiveItemPath::relativePath(relative).value_or(QString()) == relative;
    };
    const QString stagingName = QFileInfo(plan.staging).fileName();
    if (!inHome(plan.staging) || !stagingName.startsWith(QLatin1String("staging-"))
        || stagingName.size() <= int(qstrlen("staging-")) || plan.backup != plan.staging + QLatin1String(".old"))
        return false;
    const QString target = QDir::cleanPath(QDir(targetFolder).absolutePath());
    if (QDir::cleanPath(plan.target) != target || !QFileInfo(plan.target).isAbsolute())
        return false;
    const QString ownFolder = QDir(target).relativeFilePath(home);
    for (const QString& f : plan.folders + plan.files) {
        if (!relativeOk(f))
            return false;
        if (f == ownFolder || f.startsWith(ownFolder + QLatin1Char('/')))
            return false;
    }
    return true;
}

} // namespace

StagedMove::StagedMove(const QString& stagingFolder, const QString& targetFolder, const QString& backupFolder,
                       const QString& journalPath) :
    staging_(QDir(stagingFolder).absolutePath()),
    target_(QDir(targetFolder).absolutePath()),
    backup_(QDir(backupFolder).absolutePath()), journal_(journalPath)
{
}

StagedMove::StagedMove(const MoveJournal::Plan& plan, const QString& journalPath) :
    staging_(plan.staging), target_(plan.target), backup_(plan.backup), journal_(journalPath),
    files_(plan.files), newFolders_(plan.folders), contentsGiven_(true)
{
}

void StagedMove::setContents(const QStringList& files, const QStringList& folders)
{
    files_ = files;
    folders_ = folders;
    contentsGiven_ = true;
}

void StagedMove::fail(const QString& message, std::error_code code)
{
    if (error_.isEmpty()) {
        error_ = message;
        code_ = code;
    }
}

void StagedMove::failOnClash(Clash clash, const QString& relative)
{
    if (!error_.isEmpty())
        return;
    clash_ = clash;
    clashingName_ = relative;
    fail(clash == Clash::FolderOverFile ? QStringLiteral("%1 is not a folder").arg(targetOf(relative))
                                        : QStringLiteral("%1 is a folder").arg(targetOf(relative)));
}

bool StagedMove::plan()
{
    const QDir staging(staging_);
    if (!contentsGiven_) {
        QDirIterator it(staging_, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files_ << staging.relativeFilePath(it.next());
        // Folders of the package that hold no file still have to exist.
        QDirIterator dirs(staging_, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (dirs.hasNext())
            folders_ << staging.relativeFilePath(dirs.next());
    }
    files_.sort();

    // Every folder the files need, parents first (a parent sorts before its
    // children). A folder whose parent is new is new itself: no probe.
    QSet<QString> needed;
    auto need = [&needed](QString dir) {
        for (; !dir.isEmpty() && !needed.contains(dir); dir = parentOf(dir))
            needed.insert(dir);
    };
    for (const QString& folder : qAsConst(folders_))
        need(folder);
    for (const QString& file : qAsConst(files_))
        need(parentOf(file));
    QStringList folders(needed.begin(), needed.end());
    folders.sort();
    QSet<QString> fresh;
    for (const QString& folder : qAsConst(folders)) {
        if (fresh.contains(parentOf(folder))) {
            fresh.insert(folder);
            continue;
        }
        switch (NativeFileSystem::kindOf(targetOf(folder))) {
        case Kind::Folder:
            break;
        case Kind::Missing:
            fresh.insert(folder);
            break;
        default:
            failOnClash(Clash::FolderOverFile, folder);
            return false;
        }
    }
    for (const QString& folder : qAsConst(folders)) {
        if (fresh.contains(folder))
            newFolders_ << folder;
    }
    for (const QString& file : qAsConst(files_)) {
        if (fresh.contains(parentOf(file)))
            continue; // its folder is new, so is the file
        switch (NativeFileSystem::kindOf(targetOf(file))) {
        case Kind::Missing:
            break;
        case Kind::Folder:
            failOnClash(Clash::FileOverFolder, file);
            return false;
        default:
            oldFiles_.insert(file);
            break;
        }
    }
    oldFilesKnown_ = true;
    return true;
}

bool StagedMove::run()
{
    if (!plan())
        return false; // nothing was touched
    std::error_code code;
    if (!NativeFileSystem::flushVolumeOf(staging_, &code)) {
        fail(QStringLiteral("cannot flush %1 to the disk: %2").arg(staging_, reasonOf(code)), code);
        return false;
    }
    MoveJournal::Plan record {staging_, backup_, target_, newFolders_, files_};
    QString journalError;
    if (!journal_.write(record, &journalError, &code)) {
        fail(journalError, code);
        journal_.remove();
        return false;
    }
    if (forward())
        return finish();
    QString ignored;
    journal_.markRollBack(&ignored);
    rollBack();
    return false;
}

bool StagedMove::ensureBackupFolder(const QString& relative)
{
    const QString parent = parentOf(relative);
    if (backupFolders_.contains(parent))
        return true;
    if (!QDir().mkpath(backup_ + QLatin1Char('/') + parent)) {
        const std::error_code code = NativeFileSystem::lastError();
        fail(QStringLiteral("cannot create %1: %2").arg(backup_ + QLatin1Char('/') + parent, reasonOf(code)), code);
        return false;
    }
    backupFolders_.insert(parent);
    return true;
}

bool StagedMove::forwardOne(const QString& relative, int index)
{
    const QString staged = stagedOf(relative);
    const QString to = targetOf(relative);
    bool hasOld = false;
    if (oldFilesKnown_) {
        hasOld = oldFiles_.contains(relative);
    } else {
        // Completing an earlier move: files already moved are done.
        if (NativeFileSystem::kindOf(staged) == Kind::Missing)
            return true;
        const Kind kind = NativeFileSystem::kindOf(to);
        if (kind == Kind::Folder) {
            failOnClash(Clash::FileOverFolder, relative);
            return false;
        }
        hasOld = kind != Kind::Missing;
    }
    QString why;
    std::error_code code;
    if (hasOld && !ensureBackupFolder(relative))
        return false;
    if (hasOld && !NativeFileSystem::rename(to, backupOf(relative), &why, &code)) {
        fail(why, code);
        return false;
    }
    if (hook_)
        hook_(index, files_.size());
    if (!NativeFileSystem::rename(staged, to, &why, &code)) {
        fail(why, code);
        return false;
    }
    return true;
}

bool StagedMove::forward()
{
    for (const QString& folder : qAsConst(newFolders_)) {
        std::error_code code;
        if (!NativeFileSystem::makeFolder(targetOf(folder), &code)) {
            fail(QStringLiteral("cannot create %1: %2").arg(targetOf(folder), reasonOf(code)), code);
            return false;
        }
    }
    for (int i = 0; i < files_.size(); ++i) {
        if (!forwardOne(files_.at(i), i))
            return false;
    }
    return true;
}

bool StagedMove::finish()
{
    // The renames reach the disk before the journal that could undo them goes.
    NativeFileSystem::flushVolumeOf(target_);
    if (!journal_.remove())
        qDebug() << "cannot remove" << journal_.path();
    QDir(backup_).removeRecursively();
    return true;
}

bool StagedMove::rollBack()
{
    qDebug() << "move failed, rolling back:" << error_;
    // What each file went through shows on the disk: a staged file that is
    // gone was moved in; a backup that exists holds the old version.
    bool restored = true;
    for (int i = files_.size() - 1; i >= 0; --i) {
        const QString& relative = files_.at(i);
        const QString to = targetOf(relative);
        const QString staged = stagedOf(relative);
        if (NativeFileSystem::kindOf(staged) == Kind::Missing && NativeFileSystem::kindOf(to) != Kind::Missing) {
            QDir().mkpath(QFileInfo(staged).absolutePath());
            if (!NativeFileSystem::rename(to, staged, nullptr) && !QFile::remove(to)) {
                restored = false;
                qDebug() << "cannot take back" << to;
                continue;
            }
        }
        const QString saved = backupOf(relative);
        if (NativeFileSystem::kindOf(saved) != Kind::Missing && !NativeFileSystem::rename(saved, to, nullptr)) {
            restored = false;
            qDebug() << "cannot restore" << to;
        }
    }
    for (int i = newFolders_.size() - 1; i >= 0; --i)
        QDir().rmdir(targetOf(newFolders_.at(i)));
    if (!restored) {
        // The old files stay in the backup and the journal stays, so the
        // next run tries again.
        fail(QStringLiteral("cannot restore every file of %1").arg(target_));
        return false;
    }
    NativeFileSystem::flushVolumeOf(target_);
    journal_.remove();
    QDir(backup_).removeRecursively();
    return true;
}

StagedMove::Recovery StagedMove::recover(const QString& journalPath, const QString& targetFolder, QString* error,
                                         QString* sentence)
{
    MoveJournal journal(journalPath);
    MoveJournal::Plan plan;
    const MoveJournal::State state = journal.read(&plan);
    const QString shownJournal = QDir::toNativeSeparators(journalPath);
    // The program folder may hold a mix of old and new files now: it is
    // whole again after a new installation, and the refused record may go
    // only once it is.
    const QString reinstall = QStringLiteral("请重新安装本程序，然后删除该记录文件，再检查更新。");
    auto failed = [error, sentence](const QString& why, const QString& told) {
        if (error)
            *error = why;
        if (sentence)
            *sentence = told;
        return Recovery::Failed;
    };
    switch (state) {
    case MoveJournal::State::Missing:
        return Recovery::Nothing;
    case MoveJournal::State::Incomplete:
        // Cut short while being written: no file had been moved yet.
        qDebug() << "dropping unfinished move journal" << journalPath;
        journal.remove();
        return Recovery::Nothing;
    case MoveJournal::State::Unreadable:
        return failed(QStringLiteral("unreadable move journal %1").arg(journalPath),
                      QStringLiteral("上次更新没有完成，它留下的记录文件 %1 无法读取，无法把程序恢复到完整的版本。").arg(shownJournal)
                          + reinstall);
    case MoveJournal::State::Forward:
    case MoveJournal::State::RollBack:
        break;
    }
    if (!plausible(plan, journalPath, targetFolder))
        return failed(QStringLiteral("move journal %1 names places it may not").arg(journalPath),
                      QStringLiteral("上次更新没有完成，但它留下的记录文件 %1 指向程序文件夹以外的位置，为安全起见没有执行。")
                              .arg(shownJournal)
                          + reinstall);
    if (NativeFileSystem::kindOf(plan.staging) != Kind::Folder) {
        // A move that went forward to its end and only failed to remove its
        // journal: nothing is left to move.
        if (state == MoveJournal::State::Forward) {
            QDir(plan.backup).removeRecursively();
            journal.remove();
            return Recovery::RolledForward;
        }
        // Undoing needs the staged files: without them moved and untouched
        // files look alike.
        return failed(QStringLiteral("the staging folder %1 of the unfinished move is gone").arg(plan.staging),
                      QStringLiteral("上次更新没有完成，撤销它所需的文件夹 %1 已不存在（记录文件 %2）。")
                              .arg(QDir::toNativeSeparators(plan.staging), shownJournal)
                          + reinstall);
    }

    StagedMove move(plan, journalPath);
    if (state == MoveJournal::State::Forward) {
        qDebug() << "completing the unfinished move into" << plan.target;
        if (move.forward() && move.finish()) {
            QDir(plan.staging).removeRecursively();
            return Recovery::RolledForward;
        }
        QString ignored;
        journal.markRollBack(&ignored);
    }
    qDebug() << "undoing the unfinished move into" << plan.target;
    if (!move.rollBack())
        // The record stays: the next run tries again.
        return failed(move.errorString(),
                      QStringLiteral("上次更新没有完成，撤销它时有程序文件无法移动。请关闭正在使用程序文件夹中文件的程序，然后再检查更新；"
                                     "仍然失败时请重新安装本程序。"));
    QDir(plan.staging).removeRecursively();
    return Recovery::RolledBack;
}
