#pragma once

#include "move_journal.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <system_error>

// Moves every file of a staging folder to the same relative path under a
// target folder. Each file is replaced by rename, never written in place: an
// existing file is first renamed into a backup folder, then the new one is
// renamed into its place. When a step fails, everything done so far is
// undone in reverse order, so the target folder ends as it was. Staging and
// backup must be on the target's volume.
//
// Before the first rename the staged files are flushed to the disk and the
// plan is written to a journal; the journal goes after the last rename. A
// process killed in between leaves the journal, and recover() then completes
// the move, or undoes it when the journal says it was being undone, so the
// target ends exactly old or exactly new.
class StagedMove {
public:
    enum class Recovery { Nothing,
                          RolledForward,
                          RolledBack,
                          Failed };
    // Told of each file just before its new version is renamed into place
    // (after the old one went to the backup): index, count.
    using StepHook = std::function<void(int, int)>;

    StagedMove(const QString& stagingFolder, const QString& targetFolder, const QString& backupFolder,
               const QString& journalPath);

    // What the extraction wrote, relative to the staging folder; when not
    // given, the staging folder is walked.
    void setContents(const QStringList& files, const QStringList& folders);
    void setStepHook(StepHook hook) { hook_ = std::move(hook); }

    bool run();
    QString errorString() const { return error_; }
    // The system's error behind the first failure; none when the failure
    // was no system call's (a file where the package has a folder).
    std::error_code errorCode() const { return code_; }
    // When the first failure was a name that the package and the target
    // folder hold as different kinds: which way round, and the name,
    // relative.
    enum class Clash { None,
                       FolderOverFile,
                       FileOverFolder };
    Clash clash() const { return clash_; }
    QString clashingName() const { return clashingName_; }

    // Finishes a move an earlier process left unfinished (journal at
    // journalPath); Nothing when there is no journal. The journal is obeyed
    // only when it moves into targetFolder, from a staging folder of its
    // own beside the journal, and touches nothing in the journal's folder.
    // On failure error is the detail for the log and sentence what the user
    // reads: what is wrong and what to do about it.
    static Recovery recover(const QString& journalPath, const QString& targetFolder, QString* error,
                            QString* sentence = nullptr);

private:
    explicit StagedMove(const MoveJournal::Plan& plan, const QString& journalPath);

    bool plan();
    bool forward();
    bool forwardOne(const QString& relative, int index);
    bool ensureBackupFolder(const QString& relative);
    bool rollBack();
    bool finish();
    void fail(const QString& message, std::error_code code = {});
    void failOnClash(Clash clash, const QString& relative);
    QString targetOf(const QString& relative) const { return target_ + QLatin1Char('/') + relative; }
    QString stagedOf(const QString& relative) const { return staging_ + QLatin1Char('/') + relative; }
    QString backupOf(const QString& relative) const { return backup_ + QLatin1Char('/') + relative; }

    QString staging_;
    QString target_;
    QString backup_;
    MoveJournal journal_;
    QStringList files_;
    QStringList folders_; // of the package, relative
    QStringList newFolders_; // not in the target before, parents first
    QSet<QString> oldFiles_; // files with an old version in the target
    bool oldFilesKnown_ = false;
    QSet<QString> backupFolders_;
    bool contentsGiven_ = false;
    StepHook hook_;
    QString error_;
    std::error_code code_;
    Clash clash_ = Clash::None;
    QString clashingName_;
};
