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
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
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

// What a job made beside or below its targets, as the file system knows
// it: a name alone could be the user's by the time it is looked at again,
// and so could a file of the same inode (written over in place, or made
// anew under a freed inode number). A file is also known by its size and
// modification time as the job left it.
struct MadeEntry {
    QByteArray path;
    quint64 device = 0;
    quint64 inode = 0;
    bool isDir = false;
    qint64 size = -1; // a file's; -1 when not known
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;
};

// Where the copy says what it left in place (a line without its end).
using CopyLog = std::function<void(const QString&)>;
// The eight characters after ".part-" of each temporary name tried;
// empty: random ones.
using PartNames = std::function<QByteArray()>;

// Writes line to the core's standard error, as its other notices go.
void logToStderr(const QString& line);

// Removes what entries name, last made first, each only while it is still
// what was made (see MadeEntry); a folder goes only when it is empty by
// then, so one that holds anything the job did not write stays. Never
// through a link: each is reached from the folder that holds its hidden
// ".part-" level, and every level from there on is opened without
// following one and only while it is the folder the job made. Each name
// that stays gets a line in log.
void removeMade(const std::vector<MadeEntry>& entries, const CopyLog& log);

// Where the jobs of this process note the hidden folders and files they
// make beside their targets (a staging folder and what is written into
// it, a file's temporary copy) until they end. A process that ends with a
// job running (SIGTERM, a crash) takes none of them away; sweep, at the
// next start, removes those of every process that is gone. One record per
// job, in the core's state folder: for each thing made, its path and then
// "made d <device> <inode>" for a folder, "made f <device> <inode> <size>
// <seconds> <nanoseconds>" (the modification time) for a file, each ended
// by a NUL. A file's numbers are of fixed width, written over in place as
// the file grows, so that the record says how the job left it wherever
// the process ended. A name is noted only once the job has made it: one
// made and then cut off by the end of the process stays, unrecorded,
// rather than a user's file of that name being taken for the job's.
class PartialLedger {
public:
    // folder: where the records live; empty keeps none.
    explicit PartialLedger(QByteArray folder);
    // The job ended and took its own away: its record goes.
    ~PartialLedger();
    PartialLedger(const PartialLedger&) = delete;
    PartialLedger& operator=(const PartialLedger&) = delete;

    // Answers where a file's numbers are in the record, for update; -1
    // for a folder or when nothing was written.
    qint64 note(const MadeEntry& made);
    // A file noted at `at` as it is now.
    void update(qint64 at, const MadeEntry& made);
    // Removes what the records of ended processes name (hidden ".part-"
    // names and what lies below them, each as removeMade does) and those
    // records. A path noted without what was made (a record of an older
    // core, or one cut short) is left, with a line in log.
    static void sweep(const QByteArray& folder, const CopyLog& log);

private:
    QByteArray record_;
    int fd_ = -1;
    qint64 end_ = 0;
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
    // names, log: see PartNames and CopyLog.
    explicit FileCopier(QString confine, PartialLedger* ledger = nullptr, PartNames names = {}, CopyLog log = logToStderr);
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
    // built in before publish moves it to path; *staging is its path. The
    // folder stays open: what is made in it goes there, level by level
    // without following a link, whatever its name leads to later.
    bool makeStaging(const QByteArray& path, QByteArray* staging, QString* error);
    // Moves the staging folder to path, unless something came there
    // meanwhile, or its name no longer leads to the folder that was made
    // (moved away, replaced by another folder or a link): what stands
    // there then is not the job's result.
    bool publish(const QByteArray& staging, const QByteArray& path, QString* error);
    // Takes away the staging folder of a job that did not get to the end:
    // what this copier made in it, and the folder when nothing else is in
    // it and its name still leads to it (see removeMade).
    void discardStaging(const QByteArray& staging);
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
    struct Staging;

    Result fail(Step step, int err);
    Result fail(Step step, const QString& why);
    bool moveInto(const QByteArray& tmp, const QByteArray& target, bool replace);
    QByteArray besidePath(const QByteArray& path) const;
    Staging* stagingOf(const QByteArray& path) const;
    // The open folder inside staging that path is to be made in, and
    // path's last level; -1, with the reason, when a level is no longer
    // the folder this copier made there.
    int stagedFolder(Staging& staging, const QByteArray& path, QByteArray* leaf, QString* error);
    // The folder rel below staging, opened level by level while each is
    // the one made there; -1 when one is not.
    int walkStaged(const Staging& staging, const QByteArray& rel) const;
    // Whether every folder made in staging is still there, as made.
    bool stagedIntact(const Staging& staging) const;
    // Keeps what was just made (a staged one among its staging's) and
    // notes it; answers where the ledger holds it (see PartialLedger).
    qint64 record(const MadeEntry& made, bool staged);
    // Takes away what was made, while it is still that.
    void remove(const std::vector<MadeEntry>& entries);
    void drop(const MadeEntry& made);
    // Forgets what was made in staging, and answers it.
    std::vector<MadeEntry> takeStaged(const QByteArray& staging);

    QString confine_;
    PartialLedger* ledger_;
    PartNames names_;
    CopyLog log_;
    QSet<QByteArray> made_;
    // The staging folders of this copier, by path, and all it made in
    // them, in the order made (the folders also by path).
    std::map<QByteArray, std::unique_ptr<Staging>> stagings_;
    std::vector<MadeEntry> staged_;
    QHash<QByteArray, MadeEntry> stagedDirs_;
    bool kernelCopy_ = true;
    std::unique_ptr<char[]> buffer_;
    MadeEntry pending_;
    QByteArray pendingTarget_;
    Step step_ = Step::open;
    QString failure_;
};
