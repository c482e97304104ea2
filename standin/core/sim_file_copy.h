#pragma once
// How the peer-file jobs copy (see sim_files.h): a folder is walked once
// and each folder of the copy is made once. Nothing shows under its name
// before it is whole, so a failed or cancelled copy leaves no half-written
// file and never removes the file it was to replace: a folder copied to a
// place where nothing is yet is built under a temporary name beside it
// (its files written straight in) and renamed into place at the end; into
// a folder that exists, each file is written under a temporary name
// beside its target and renamed over it. The bytes move inside the kernel
// (copy_file_range) where the file systems allow it, else through one
// buffer kept for the whole job. Paths are in the file system's bytes.

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One entry below the folder a job copies.
struct CopyItem {
    QByteArray rel; // relative to the job's folder; empty for a file's own job
    qint64 size = 0;
    bool isDir = false;
};

// The folders and regular files below root, a folder before what it
// holds. Links are not followed (one could lead out of the peer's folder,
// or in a circle) and other special files are left out, each counted in
// *leftOut; hidden entries (names starting with a dot) only with
// includeHidden, and those left out then are not counted. False, with the
// reason and the folder, when a folder cannot be read.
bool listTree(const QByteArray& root, bool includeHidden, std::vector<CopyItem>& out, int* leftOut, QString* error, QByteArray* unreadable);

// Whether path (a link followed) is a regular file; false, without
// opening it, for a folder, a pipe, a socket or a device.
bool isRegularFile(const QByteArray& path);

// Where the jobs of this process note the hidden folders and files they
// make beside their targets (a staging folder, a file's temporary copy)
// until they end. A process that ends with a job running (SIGTERM, a
// crash) takes none of them away; sweep, at the next start, removes those
// of every process that is gone. One record per job, in the core's state
// folder; paths are kept as bytes, each ended by a NUL.
class PartialLedger {
public:
    // folder: where the records live; empty keeps none.
    explicit PartialLedger(QByteArray folder);
    // The job ended and took its own away: its record goes.
    ~PartialLedger();
    PartialLedger(const PartialLedger&) = delete;
    PartialLedger& operator=(const PartialLedger&) = delete;

    // Written before path is made, so that nothing exists unrecorded.
    void note(const QByteArray& path);
    // Removes what the records of ended processes name (only hidden
    // ".part-" names, folders with what they hold) and those records.
    static void sweep(const QByteArray& folder);

private:
    QByteArray record_;
    int fd_ = -1;
};

class FileCopier {
public:
    enum class Result {
        copied,
        stopped, // the chunk callback said stop; nothing left behind
        failed,
        exists, // a file came to the target meanwhile; see keepPending
        notRegular // from is no regular file (any more); nothing written
    };
    // Where a failure happened, for the job's message.
    enum class Step { open,
                      write,
                      rename };

    // confine: when not empty, a folder that exists already must lie
    // inside it, so that a link in the peer's folder cannot take a copy out
    // of it.
    explicit FileCopier(QString confine, PartialLedger* ledger = nullptr);
    ~FileCopier();

    // How copy writes a file: beside the target and renamed over it
    // (replace) or onto it only while nothing is there (keep), or straight
    // under its name in a staging folder.
    enum class Write { replace,
                       keep,
                       direct };

    // Makes the folder; with parents, the folders above it as well. A
    // folder that exists already is used as it is.
    bool makeDir(const QByteArray& path, bool parents, QString* error);
    // Makes, with its parents, a new folder beside path for a folder to be
    // built in before publish moves it to path; *staging is its path.
    bool makeStaging(const QByteArray& path, QByteArray* staging, QString* error);
    // Moves the staging folder to path, unless something came there
    // meanwhile.
    bool publish(const QByteArray& staging, const QByteArray& path, QString* error);
    // Whether something may be at target: not when its folder was made by
    // this job.
    bool mayExist(const QByteArray& target) const;
    static bool exists(const QByteArray& target);

    // Copies from to target, written as write says; with keep, the copy
    // stays pending (exists) when a file came to target meanwhile. onChunk
    // gets the bytes of each chunk (at most 1 MiB) as they are written and
    // returns false to stop. noFollow: from must not be a link; a link is
    // then notRegular, as is anything else but a regular file.
    Result copy(const QByteArray& from, const QByteArray& target, Write write, bool noFollow, const std::function<bool(qint64)>& onChunk);
    // The pending copy replaces its target (true) or goes (false).
    Result keepPending(bool replace);

    Step failedStep() const { return step_; }
    const QString& failure() const { return failure_; }

private:
    Result fail(Step step, int err);
    bool moveInto(const QByteArray& tmp, const QByteArray& target, bool replace);

    QString confine_;
    PartialLedger* ledger_;
    QSet<QByteArray> made_;
    bool kernelCopy_ = true;
    std::unique_ptr<char[]> buffer_;
    QByteArray pendingTmp_;
    QByteArray pendingTarget_;
    Step step_ = Step::open;
    QString failure_;
};
