#include "sim_file_copy.h"

#include "fs_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kChunk = 1 << 20;
// Temporary names tried beside one target before the copy gives up.
constexpr int kTmpNames = 100;

QString reason(int err)
{
    // Thread-safe, unlike strerror: jobs run side by side.
    return QString::fromStdString(std::generic_category().message(err));
}

// Closes a descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd = -1) :
        fd_(fd) { }
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now; the close's own error counts for a written file.
    int close()
    {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

bool isHiddenName(const char* name)
{
    return name[0] == '.';
}

// The eight characters of a temporary name: random, so that two jobs
// (or a user's own hidden file) rarely meet on one.
QByteArray randomPartName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name;
    QRandomGenerator* random = QRandomGenerator::global();
    for (int i = 0; i < 8; ++i)
        name += letters[random->bounded(int(sizeof(letters) - 1))];
    return name;
}

// When the process of pid started, as the kernel counts it (field 22 of
// its stat line); empty when no such process runs. Tells a process that
// ended from one that got its pid later. One that has ended but is not
// yet reaped by its parent (a zombie, or one being taken away) runs no
// more either: its jobs are over.
QByteArray startOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray line = stat.read(4096);
    const int close = line.lastIndexOf(')'); // the name may hold anything
    if (close < 0)
        return QByteArray();
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() <= 19 || fields.at(0) == "Z" || fields.at(0) == "X")
        return QByteArray();
    return fields.at(19);
}

// A path a record may name: absolute, without "." or ".." levels, and a
// hidden ".part-" name itself or below one.
bool sweepable(const QByteArray& path)
{
    if (!path.startsWith('/'))
        return false;
    bool part = false;
    for (const QByteArray& level : path.mid(1).split('/')) {
        if (level == "." || level == "..")
            return false;
        part = part || level.startsWith(".part-");
    }
    return part;
}

constexpr char kMade[] = "made ";

QByteArray madeField(const MadeEntry& made)
{
    return kMade + QByteArray(made.isDir ? "d " : "f ") + QByteArray::number(made.device) + ' ' + QByteArray::number(made.inode);
}

bool readMadeField(const QByteArray& field, MadeEntry& made)
{
    const QList<QByteArray> parts = field.split(' ');
    if (parts.size() != 4 || parts.at(0) != "made" || (parts.at(1) != "d" && parts.at(1) != "f"))
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    made.isDir = parts.at(1) == "d";
    made.device = parts.at(2).toULongLong(&deviceOk);
    made.inode = parts.at(3).toULongLong(&inodeOk);
    return deviceOk && inodeOk;
}

// What is at path now (through fd when it is open), as a record names it.
bool identify(const QByteArray& path, int fd, MadeEntry& out)
{
    struct stat st { };
    if ((fd >= 0 ? ::fstat(fd, &st) : ::lstat(path.constData(), &st)) != 0)
        return false;
    out.path = path;
    out.device = quint64(st.st_dev);
    out.inode = quint64(st.st_ino);
    out.isDir = S_ISDIR(st.st_mode);
    return true;
}

// A record is read this far at most; what it names past that stays.
constexpr qint64 kRecordLimit = 16 << 20;

std::atomic<int> ledgerRecords {0};

} // namespace

PartialLedger::PartialLedger(QByteArray folder)
{
    if (folder.isEmpty())
        return;
    const qint64 pid = ::getpid();
    static const QByteArray start = startOf(pid);
    if (start.isEmpty() || !makeFsPath(folder))
        return;
    record_ = folder + '/' + QByteArray::number(pid) + '-' + start + '-' + QByteArray::number(++ledgerRecords);
    fd_ = ::open(record_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0)
        record_.clear();
}

PartialLedger::~PartialLedger()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    ::unlink(record_.constData());
}

void PartialLedger::note(const MadeEntry& made)
{
    if (fd_ < 0)
        return;
    const QByteArray entry = made.path + '\0' + madeField(made) + '\0';
    // One write: a record cut short by the end of the process loses at
    // most this entry, whose thing then stays.
    (void)!::write(fd_, entry.constData(), size_t(entry.size()));
}

void PartialLedger::sweep(const QByteArray& folder, const CopyLog& log)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    std::vector<QByteArray> ended;
    while (dirent* e = ::readdir(dir)) {
        const QList<QByteArray> parts = QByteArray(e->d_name).split('-');
        bool ok = false;
        const qint64 pid = parts.size() == 3 ? parts.at(0).toLongLong(&ok) : 0;
        if (ok && pid > 0 && startOf(pid) != parts.at(1))
            ended.push_back(folder + '/' + QByteArray(e->d_name));
    }
    ::closedir(dir);
    for (const QByteArray& record : ended) {
        QFile file(QFile::decodeName(record));
        // Only this folder's records: never one that leads elsewhere.
        struct stat st { };
        if (::lstat(record.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray names = file.read(kRecordLimit);
        if (!file.atEnd())
            log(QStringLiteral("what %1 names past its first %2 bytes is left in place").arg(printableFsName(record)).arg(kRecordLimit));
        // Only whole fields: the last one, after the last NUL, may be cut.
        QList<QByteArray> fields = names.split('\0');
        fields.removeLast();
        std::vector<MadeEntry> made;
        for (int i = 0; i < fields.size(); ++i) {
            const QByteArray& path = fields.at(i);
            if (!sweepable(path))
                continue; // a field of what was made, or no path a job makes
            MadeEntry entry;
            if (i + 1 < fields.size() && readMadeField(fields.at(i + 1), entry)) {
                entry.path = path;
                made.push_back(std::move(entry));
                ++i;
            } else if (FileCopier::exists(path)) {
                // Noted before it was made, by an older core: it may be
                // someone else's.
                log(QStringLiteral("left %1: its record does not say what the copy made").arg(printableFsName(path)));
            }
        }
        removeMade(made, log);
        ::unlink(record.constData());
    }
}

void logToStderr(const QString& line)
{
    std::fprintf(stderr, "tessaro: %s\n", line.toUtf8().constData());
}

void removeMade(const std::vector<MadeEntry>& entries, const CopyLog& log)
{
    // What is below a folder was made after it: the last made goes first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        MadeEntry now;
        if (!identify(it->path, -1, now))
            continue; // gone: moved into place, or taken away already
        if (now.device != it->device || now.inode != it->inode || now.isDir != it->isDir) {
            log(QStringLiteral("left %1: not what the copy made there").arg(printableFsName(it->path)));
            continue;
        }
        if (!it->isDir) {
            if (::unlink(it->path.constData()) != 0)
                log(QStringLiteral("left %1: %2").arg(printableFsName(it->path), reason(errno)));
        } else if (::rmdir(it->path.constData()) != 0) {
            const int err = errno;
            log(err == ENOTEMPTY || err == EEXIST
                    ? QStringLiteral("left %1: it holds what the copy did not write").arg(printableFsName(it->path))
                    : QStringLiteral("left %1: %2").arg(printableFsName(it->path), reason(err)));
        }
    }
}

bool listTree(const QByteArray& root, bool includeHidden, std::vector<CopyItem>& out, int* leftOut, QString* error, QByteArray* unreadable)
{
    // Folders still to read, by their path below root; a list, not
    // recursion, so a deep tree cannot exhaust the stack.
    std::vector<QByteArray> pending {QByteArray()};
    while (!pending.empty()) {
        const QByteArray rel = std::move(pending.back());
        pending.pop_back();
        const QByteArray dirPath = rel.isEmpty() ? root : root + '/' + rel;
        DIR* dir = ::opendir(dirPath.constData());
        if (!dir) {
            *error = reason(errno);
            *unreadable = dirPath;
            return false;
        }
        while (dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            if (!strcmp(name, ".") || !strcmp(name, ".."))
                continue;
            if (!includeHidden && isHiddenName(name))
                continue;
            const QByteArray itemRel = rel.isEmpty() ? QByteArray(name) : rel + '/' + name;
            unsigned char type = e->d_type;
            struct stat st { };
            if (type == DT_REG || type == DT_UNKNOWN) {
                if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone since the folder was read
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR
                                                                          : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                out.push_back(CopyItem {itemRel, 0, true});
                pending.push_back(itemRel);
            } else if (type == DT_REG) {
                out.push_back(CopyItem {itemRel, qint64(st.st_size), false});
            } else {
                ++*leftOut; // a link, a pipe, a socket or a device
            }
        }
        ::closedir(dir);
    }
    // A folder's path is a prefix of its entries' paths, so it sorts first.
    std::sort(out.begin(), out.end(), [](const CopyItem& a, const CopyItem& b) { return a.rel < b.rel; });
    return true;
}

bool isRegularFile(const QByteArray& path)
{
    struct stat st { };
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

FileCopier::FileCopier(QString confine, PartialLedger* ledger, PartNames names, CopyLog log) :
    confine_(std::move(confine)), ledger_(ledger), names_(std::move(names)), log_(std::move(log))
{
    if (!log_)
        log_ = [](const QString&) {};
}

QByteArray FileCopier::besidePath(const QByteArray& path) const
{
    // path's folder, then a name of fixed length, however long path's own
    // name is.
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? path.left(slash + 1) : QByteArray();
    return folder + ".part-" + (names_ ? names_() : randomPartName());
}

bool FileCopier::inStaging(const QByteArray& path) const
{
    for (const QByteArray& staging : stagings_) {
        if (path == staging || path.startsWith(staging + '/'))
            return true;
    }
    return false;
}

MadeEntry FileCopier::noteMade(const QByteArray& path, int fd, bool isDir, bool staged)
{
    MadeEntry made;
    // Not to be told from what may come there later: it stays unrecorded.
    if (!identify(path, fd, made) || made.isDir != isDir)
        return MadeEntry();
    if (staged)
        staged_.push_back(made);
    if (ledger_)
        ledger_->note(made);
    return made;
}

void FileCopier::drop(const MadeEntry& made)
{
    if (!made.path.isEmpty())
        removeMade({made}, log_);
}

FileCopier::~FileCopier()
{
    drop(pending_);
}

bool FileCopier::makeDir(const QByteArray& path, bool parents, QString* error)
{
    auto made = [&] {
        made_.insert(path);
        if (inStaging(path))
            noteMade(path, -1, true, true);
        return true;
    };
    if (::mkdir(path.constData(), 0777) == 0)
        return made();
    int err = errno;
    if (err == ENOENT && parents) {
        const int slash = path.lastIndexOf('/');
        if (slash > 0 && makeFsPath(path.left(slash)) && ::mkdir(path.constData(), 0777) == 0)
            return made();
        err = errno;
    }
    if (err != EEXIST) {
        *error = reason(err);
        return false;
    }
    // There already: a folder of its own, or a link that stays inside.
    struct stat st { };
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = reason(ENOTDIR);
        return false;
    }
    if (!confine_.isEmpty()) {
        const QString canonical = canonicalFsPath(decodeFsName(path));
        if (canonical.isEmpty() || !(canonical == confine_ || canonical.startsWith(confine_ + QLatin1Char('/')))) {
            *error = QStringLiteral("Path leaves the shared folder");
            return false;
        }
    }
    return true;
}

bool FileCopier::makeStaging(const QByteArray& path, QByteArray* staging, QString* error)
{
    const int slash = path.lastIndexOf('/');
    if (slash > 0 && !makeFsPath(path.left(slash))) {
        *error = reason(errno);
        return false;
    }
    // mkdir fails on a name that exists: a folder or a file the user has
    // there is never taken for the job's, nor noted as its own.
    QByteArray name;
    for (int i = 1;; ++i) {
        name = besidePath(path);
        if (::mkdir(name.constData(), 0777) == 0)
            break;
        if (errno != EEXIST || i == kTmpNames) {
            *error = reason(errno);
            return false;
        }
    }
    made_.insert(name);
    stagings_.insert(name);
    noteMade(name, -1, true, true);
    *staging = name;
    return true;
}

bool FileCopier::publish(const QByteArray& staging, const QByteArray& path, QString* error)
{
    auto published = [&] {
        // What was made there is the user's now, under its own name.
        stagings_.remove(staging);
        staged_.erase(std::remove_if(staged_.begin(), staged_.end(), [&](const MadeEntry& m) { return m.path == staging || m.path.startsWith(staging + '/'); }), staged_.end());
        return true;
    };
    if (::renameat2(AT_FDCWD, staging.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return published();
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // Without the flag a folder would replace an empty one: look first.
        if (!exists(path) && ::rename(staging.constData(), path.constData()) == 0)
            return published();
        err = exists(path) ? EEXIST : errno;
    }
    *error = reason(err);
    return false;
}

void FileCopier::discardStaging(const QByteArray& staging)
{
    std::vector<MadeEntry> inside;
    std::vector<MadeEntry> others;
    for (MadeEntry& m : staged_)
        (m.path == staging || m.path.startsWith(staging + '/') ? inside : others).push_back(std::move(m));
    staged_ = std::move(others);
    stagings_.remove(staging);
    removeMade(inside, log_);
}

bool FileCopier::mayExist(const QByteArray& target) const
{
    const int slash = target.lastIndexOf('/');
    return slash <= 0 || !made_.contains(target.left(slash));
}

bool FileCopier::exists(const QByteArray& target)
{
    struct stat st { };
    return ::lstat(target.constData(), &st) == 0;
}

FileCopier::Result FileCopier::fail(Step step, int err)
{
    step_ = step;
    failure_ = reason(err);
    return Result::failed;
}

bool FileCopier::moveInto(const QByteArray& tmp, const QByteArray& target, bool replace)
{
    if (replace)
        return ::rename(tmp.constData(), target.constData()) == 0;
    if (::renameat2(AT_FDCWD, tmp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails as well when the
    // target exists.
    if (::link(tmp.constData(), target.constData()) != 0)
        return errno == EPERM ? ::rename(tmp.constData(), target.constData()) == 0 : false;
    ::unlink(tmp.constData());
    return true;
}

FileCopier::Result FileCopier::copy(const QByteArray& from, const QByteArray& target, Write write, bool noFollow,
                                    const std::function<bool(qint64)>& onChunk)
{
    // Without blocking: a pipe that took the file's place since it was
    // looked at opens at once (and is refused below) instead of waiting
    // for a writer that never comes.
    Fd in(::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0)));
    if (in.get() < 0) {
        const int err = errno;
        const Result r = fail(Step::open, err);
        // A link, where none is followed; a socket.
        return (noFollow && err == ELOOP) || err == ENXIO ? Result::notRegular : r;
    }
    struct stat st { };
    if (::fstat(in.get(), &st) != 0)
        return fail(Step::open, errno);
    if (!S_ISREG(st.st_mode)) {
        fail(Step::open, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return Result::notRegular;
    }
    // A name no other file has: an existing one is never truncated. In a
    // staging folder, the target's own.
    const bool direct = write == Write::direct;
    QByteArray tmp = direct ? target : besidePath(target);
    Fd out;
    for (int i = 1;; ++i) {
        out.reset(::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (out.get() >= 0)
            break;
        if (errno != EEXIST || i == kTmpNames || direct)
            return fail(Step::open, errno);
        tmp = besidePath(target);
    }
    // Only now is it the job's, to be noted.
    const bool staged = direct && inStaging(tmp);
    MadeEntry made;
    if (staged || !direct)
        made = noteMade(tmp, out.get(), false, staged);
    else
        identify(tmp, out.get(), made);
    // What goes again is this file, not what may have taken its name.
    auto discard = [&](Step step, int err) {
        drop(made);
        return fail(step, err);
    };
    qint64 copied = 0;
    for (;;) {
        ssize_t n = -1;
        if (kernelCopy_) {
            n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, kChunk, 0);
            if (n < 0 && copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                // Not between these file systems: bytes through the
                // buffer for the rest of the job.
                kernelCopy_ = false;
                continue;
            }
        } else {
            if (!buffer_)
                buffer_ = std::make_unique<char[]>(kChunk);
            n = ::read(in.get(), buffer_.get(), kChunk);
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out.get(), buffer_.get() + done, size_t(n - done));
                if (w < 0 && errno != EINTR)
                    return discard(Step::write, errno);
                done += std::max<ssize_t>(w, 0);
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return discard(Step::write, errno);
        }
        if (n == 0)
            break;
        copied += n;
        if (!onChunk(n)) {
            drop(made);
            return Result::stopped;
        }
    }
    if (out.close() != 0)
        return discard(Step::write, errno);
    if (write == Write::direct)
        return Result::copied;
    if (moveInto(tmp, target, write == Write::replace))
        return Result::copied;
    if (errno == EEXIST) {
        pending_ = made;
        pending_.path = tmp;
        pendingTarget_ = target;
        return Result::exists;
    }
    return discard(Step::rename, errno);
}

FileCopier::Result FileCopier::keepPending(bool replace)
{
    const MadeEntry tmp = std::exchange(pending_, MadeEntry());
    const QByteArray target = std::exchange(pendingTarget_, QByteArray());
    if (tmp.path.isEmpty())
        return Result::failed;
    if (!replace) {
        drop(tmp);
        return Result::stopped;
    }
    if (::rename(tmp.path.constData(), target.constData()) == 0)
        return Result::copied;
    const int err = errno;
    drop(tmp);
    return fail(Step::rename, err);
}
