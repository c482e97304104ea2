#include "staged_move.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

bool renamePath(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdWString()), std::filesystem::path(to.toStdWString()), ec);
    if (ec && error)
        *error = QStringLiteral("%1 -> %2: %3").arg(from, to, QString::fromLocal8Bit(ec.message().c_str()));
    return !ec;
}

bool existsNoFollow(const QString &path)
{
    std::error_code ec;
    return std::filesystem::symlink_status(std::filesystem::path(path.toStdWString()), ec).type()
        != std::filesystem::file_type::not_found;
}

} // namespace

StagedMove::StagedMove(const QString &stagingFolder, const QString &targetFolder, const QString &backupFolder)
    : staging_(QDir(stagingFolder).absolutePath()), target_(QDir(targetFolder).absolutePath()),
      backup_(QDir(backupFolder).absolutePath())
{
}

bool StagedMove::makeParents(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString dir = target_;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        dir += QLatin1Char('/') + parts.at(i);
        const QFileInfo info(dir);
        if (info.isDir())
            continue;
        if (info.exists() || info.isSymLink()) {
            error_ = QStringLiteral("%1 is not a folder").arg(dir);
            return false;
        }
        if (!QDir().mkdir(dir)) {
            error_ = QStringLiteral("cannot create %1").arg(dir);
            return false;
        }
        createdDirs_ << dir;
    }
    return true;
}

bool StagedMove::run()
{
    QStringList files;
    QDirIterator it(staging_, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(staging_).relativeFilePath(it.next());
    files.sort();
    // Folders of the package that hold no file still have to exist.
    QStringList folders;
    QDirIterator dirs(staging_, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        folders << QDir(staging_).relativeFilePath(dirs.next());
    folders.sort();
    for (const QString &folder : folders) {
        if (!makeParents(folder + QStringLiteral("/."))) {
            rollBack();
            return false;
        }
    }

    for (const QString &relative : files) {
        Step step{relative};
        const QString to = target_ + QLatin1Char('/') + relative;
        if (!makeParents(relative)) {
            rollBack();
            return false;
        }
        if (existsNoFollow(to)) {
            if (QFileInfo(to).isDir() && !QFileInfo(to).isSymLink()) {
                error_ = QStringLiteral("%1 is a folder").arg(to);
                steps_ << step;
                rollBack();
                return false;
            }
            const QString saved = backup_ + QLatin1Char('/') + relative;
            if (!QDir().mkpath(QFileInfo(saved).absolutePath()) || !renamePath(to, saved, &error_)) {
                if (error_.isEmpty())
                    error_ = QStringLiteral("cannot back up %1").arg(to);
                steps_ << step;
                rollBack();
                return false;
            }
            step.backedUp = true;
        }
        steps_ << step;
        if (!renamePath(staging_ + QLatin1Char('/') + relative, to, &error_)) {
            rollBack();
            return false;
        }
        steps_.last().moved = true;
    }
    QDir(backup_).removeRecursively();
    return true;
}

void StagedMove::rollBack()
{
    qDebug() << "move failed, rolling back:" << error_;
    bool restored = true;
    for (int i = steps_.size() - 1; i >= 0; --i) {
        const Step &step = steps_.at(i);
        const QString to = target_ + QLatin1Char('/') + step.relative;
        if (step.moved) {
            const QString back = staging_ + QLatin1Char('/') + step.relative;
            QDir().mkpath(QFileInfo(back).absolutePath());
            if (!renamePath(to, back, nullptr))
                QFile::remove(to);
        }
        if (step.backedUp && !renamePath(backup_ + QLatin1Char('/') + step.relative, to, nullptr)) {
            restored = false;
            qDebug() << "cannot restore" << to;
        }
    }
    for (int i = createdDirs_.size() - 1; i >= 0; --i)
        QDir().rmdir(createdDirs_.at(i));
    steps_.clear();
    createdDirs_.clear();
    if (restored) // otherwise the old files stay where they can be recovered
        QDir(backup_).removeRecursively();
}
