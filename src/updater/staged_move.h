#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Moves every file of a staging folder to the same relative path under a
// target folder. Each file is replaced by rename, never written in place: an
// existing file is first renamed into a backup folder, then the new one is
// renamed into its place. When any step fails, everything done so far is
// undone in reverse order, so the target folder ends as it was. Staging and
// backup must be on the target's volume.
class StagedMove
{
public:
    StagedMove(const QString &stagingFolder, const QString &targetFolder, const QString &backupFolder);

    bool run();
    QString errorString() const { return error_; }

private:
    struct Step {
        QString relative;
        bool backedUp = false;
        bool moved = false;
    };
    bool makeParents(const QString &relative);
    void rollBack();

    QString staging_;
    QString target_;
    QString backup_;
    QVector<Step> steps_;
    QStringList createdDirs_;
    QString error_;
};
