#pragma once

#include "bit_archive_item.h"
#include "staged_move.h"
#include "update_failure.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <system_error>

// Unpacks the update package into the program folder on its own thread:
// extracts into a fresh staging folder beside the package, checks the
// signatures of its executable files, then moves everything into place (all
// or nothing, also when the process is killed during the move: the next
// extraction, or the next start of the updater, finishes or undoes it from
// the journal in the package folder). Ends with exactly one of signalSuccess
// or signalFail; a failure's detail, with its paths, goes to the log, and
// signalFail carries the sentence the user reads (update_failure.h).
class ZipArchiveExtracter : public QObject {
    Q_OBJECT
public:
    ZipArchiveExtracter(const QString& archivePath, const QString& extractFolder, QObject* parent = nullptr);

    // Where the archive library is looked for ("7z.dll"/"7z.so" there, else
    // in the sibling folder "common"); the program's folder by default.
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }
    void setSignerKeyPath(const QString& path) { signerKeyPath_ = path; }
    // The updater's own executable, which a package may carry but the
    // running updater cannot replace; the running program by default.
    void setOwnExecutable(const QString& path) { ownExecutable_ = path; }
    // Told of every file of the final move (tests stop the process there).
    void setMoveStepHook(StagedMove::StepHook hook) { moveStepHook_ = std::move(hook); }

    void extract();
    // Completes or undoes a move that an earlier run left unfinished in
    // programFolder (journal in packageFolder), then removes the staging
    // folders that crashed runs left there. false with the reason when the
    // folder could not be brought back to one version, and the sentence the
    // user reads (what is wrong, what to do).
    static bool recoverEarlierRun(const QString& packageFolder, const QString& programFolder, QString* error,
                                  QString* sentence = nullptr);
    // The items to extract, in archive order. An existing file that cannot
    // be opened for writing is left out when it is one the updater itself
    // holds (its own executable, the archive library it loaded); any other
    // one goes to `refused` (target path and reason), and the caller must
    // not replace anything then; the first one's system error goes to
    // `code` and its path, relative to the program folder, to `file`.
    QVector<std::uint32_t> filterExtractableItems(const QVector<BitArchiveItem>& items,
                                                  QStringList* refused = nullptr, std::error_code* code = nullptr,
                                                  QString* file = nullptr) const;

    bool onProgress(std::uint64_t processed);
    void onTotal(std::uint64_t total);
    void onFile(const QString& name);

    // The two places the library is looked for, in order.
    QString primaryLibraryPath() const;
    QString fallbackLibraryPath() const;

signals:
    void signalSuccess();
    void signalFail(QString errMsg);
    void signalProgress(uint64_t progress, uint64_t totalSize);

private:
    // Logs the detail and ends with the sentence the user reads.
    void fail(UpdateFailureCause cause, const QString& detail, const QString& file = QString(), bool unchanged = true);

    QString archivePath_;
    QString extractFolder_;
    std::uint64_t totalSize_ = 0;
    QString programFolder_;
    QString signerKeyPath_;
    QString ownExecutable_;
    QString loadedLibrary_; // while extract() runs
    StagedMove::StepHook moveStepHook_;
};
