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
#include <optional>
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
    int release() { return std::exchange(fd_, -1); }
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

// Where a record's path has its first hidden ".part-" level: the folder
// that holds that level, and the levels from it on. False for a path
// without one, or one that is not absolute.
bool splitAtPart(const QByteArray& path, QByteArray* holder, QByteArrayList* levels)
{
    if (!path.startsWith('/'))
        return false;
    const QByteArrayList all = path.split('/');
    for (int i = 1; i < all.size(); ++i) {
        if (all.at(i).startsWith(".part-")) {
            *holder = i == 1 ? QByteArray("/") : all.mid(0, i).join('/');
            *levels = all.mid(i);
            return true;
        }
    }
    return false;
}

// What st shows, as a record names it.
MadeEntry described(const QByteArray& path, const struct stat& st)
{
    MadeEntry out;
    out.path = path;
    out.device = quint64(st.st_dev);
    out.inode = quint64(st.st_ino);
    out.isDir = S_ISDIR(st.st_mode);
    if (!out.isDir) {
        out.size = qint64(st.st_size);
        out.mtimeSec = qint64(st.st_mtim.tv_sec);
        out.mtimeNsec = qint64(st.st_mtim.tv_nsec);
    }
    return out;
}

// What the open fd is, as a record names it.
bool describe(int fd, const QByteArray& path, MadeEntry& out)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return false;
    out = described(path, st);
    return true;
}

// Whether st is still what was made: the same device and inode, a folder
// or a regular file as it was, and a file of the size and modification
// time the job left it with.
bool sameAsMade(const struct stat& st, const MadeEntry& made)
{
    if (quint64(st.st_dev) != made.device || quint64(st.st_ino) != made.inode)
        return false;
    if (made.isDir)
        return S_ISDIR(st.st_mode);
    return S_ISREG(st.st_mode) && made.size >= 0 && qint64(st.st_size) == made.size && qint64(st.st_mtim.tv_sec) == made.mtimeSec
        && qint64(st.st_mtim.tv_nsec) == made.mtimeNsec;
}

QByteArray madeField(const MadeEntry& made)
{
    char field[128];
    if (made.isDir) {
        std::snprintf(field, sizeof field, "made d %llu %llu", static_cast<unsigned long long>(made.device), static_cast<unsigned long long>(made.inode));
    } else {
        // Of one width whatever the numbers, to be written over in place.
        std::snprintf(field, sizeof field, "made f %020llu %020llu %020lld %020lld %09lld", static_cast<unsigned long long>(made.device),
                      static_cast<unsigned long long>(made.inode), static_cast<long long>(made.size), static_cast<long long>(made.mtimeSec),
                      static_cast<long long>(made.mtimeNsec));
    }
    return QByteArray(field);
}

bool readMadeField(const QByteArray& field, MadeEntry& made)
{
    const QList<QByteArray> parts = field.split(' ');
    if (parts.size() < 4 || parts.at(0) != "made" || (parts.at(1) != "d" && parts.at(1) != "f"))
        return false;
    made.isDir = parts.at(1) == "d";
    // A file's field of an older core names no size or time: its size
    // stays -1.
    if (parts.size() != 4 && (made.isDir || parts.size() != 7))
        return false;
    bool ok = true;
    auto unsignedAt = [&](int i) {
        bool good = false;
        const quint64 n = parts.at(i).toULongLong(&good);
        ok = ok && good;
        return n;
    };
    auto signedAt = [&](int i) {
        bool good = false;
        const qint64 n = parts.at(i).toLongLong(&good);
        ok = ok && good;
        return n;
    };
    made.device = unsignedAt(2);
    made.inode = unsignedAt(3);
    if (parts.size() == 7) {
        made.size = signedAt(4);
        made.mtimeSec = signedAt(5);
        made.mtimeNsec = signedAt(6);
        ok = ok && made.size >= 0;
    }
    return ok;
}

// Opens the folder name inside dir, without following a link.
int openLevel(int dir, const QByteArray& name)
{
    return ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Takes away what a job made (see removeMade). The folders it goes
// through stay open from one entry to the next while they serve: the
// last holder, staging folder and folder below it.
class Remover {
public:
    Remover(const std::vector<MadeEntry>& entries, const CopyLog& log) :
        entries_(entries), log_(log)
    {
        for (const MadeEntry& m : entries_)
            made_.insert(m.path, &m);
    }

    // A staging folder of a running job, open since it was made (as is
    // the folder that holds it): what is below it is reached through that,
    // wherever it is now and whatever its name leads to.
    void lend(const QByteArray& top, int holder, int dir) { lent_.push_back(Lent {top, holder, dir}); }

    void run()
    {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            removeOne(*it);
    }

private:
    struct Lent {
        QByteArray top;
        int holder;
        int dir;
    };
    // A folder open for the entries below it; foreign: not the one the job
    // made there, so nothing in it goes.
    struct Open {
        QByteArray path;
        Fd fd;
        bool foreign = false;
        bool valid = false;
    };

    void removeOne(const MadeEntry& m)
    {
        QByteArray holder;
        QByteArrayList levels;
        if (!splitAtPart(m.path, &holder, &levels))
            return; // no name a job makes
        bool foreign = false;
        const int dir = folderOf(m.path, holder, levels, &foreign);
        if (dir < 0)
            return; // gone, or behind a link or a file: its level says so
        const QByteArray& name = levels.last();
        struct stat st { };
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return; // gone: moved into place, or taken away already
        if (foreign || !sameAsMade(st, m)) {
            log_(QStringLiteral("left %1: not what the copy made there").arg(printableFsName(m.path)));
            return;
        }
        if (::unlinkat(dir, name.constData(), m.isDir ? AT_REMOVEDIR : 0) == 0)
            return;
        const int err = errno;
        log_(m.isDir && (err == ENOTEMPTY || err == EEXIST)
                 ? QStringLiteral("left %1: it holds what the copy did not write").arg(printableFsName(m.path))
                 : QStringLiteral("left %1: %2").arg(printableFsName(m.path), reason(err)));
    }

    const Lent* lentFor(const QByteArray& top) const
    {
        for (const Lent& l : lent_) {
            if (l.top == top)
                return &l;
        }
        return nullptr;
    }

    // The folder holding the last of levels, open; -1 when it cannot be
    // reached without following a link.
    int folderOf(const QByteArray& path, const QByteArray& holder, const QByteArrayList& levels, bool* foreign)
    {
        const QByteArray top = (holder == "/" ? QByteArray() : holder) + '/' + levels.first();
        const Lent* lent = lentFor(top);
        if (levels.size() == 1)
            return lent ? lent->holder : holderFd(holder);
        int fd = -1;
        if (lent) {
            fd = lent->dir;
        } else {
            if (!top_.valid || top_.path != top) {
                const int h = holderFd(holder);
                enter(top_, top, h < 0 ? -1 : openLevel(h, levels.first()));
                top_.foreign = !isMade(top_.fd.get(), top);
            }
            fd = top_.fd.get();
            *foreign = top_.foreign;
        }
        const QByteArray parent = path.left(path.lastIndexOf('/'));
        if (levels.size() == 2 || fd < 0)
            return fd;
        if (below_.valid && below_.path == parent) {
            *foreign = *foreign || below_.foreign;
            return below_.fd.get();
        }
        QByteArray at = top;
        Fd walked;
        for (int i = 1; i + 1 < levels.size() && fd >= 0; ++i) {
            at += '/' + levels.at(i);
            walked.reset(openLevel(fd, levels.at(i)));
            fd = walked.get();
            *foreign = *foreign || !isMade(fd, at);
        }
        below_.path = parent;
        below_.fd.reset(walked.release());
        below_.foreign = *foreign;
        below_.valid = true;
        return below_.fd.get();
    }

    int holderFd(const QByteArray& holder)
    {
        // The user's own path to the place the job wrote at: followed as
        // the job followed it.
        if (!holder_.valid || holder_.path != holder)
            enter(holder_, holder, ::open(holder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return holder_.fd.get();
    }

    static void enter(Open& open, const QByteArray& path, int fd)
    {
        open.path = path;
        open.fd.reset(fd);
        open.foreign = false;
        open.valid = true;
    }

    // Whether the open folder fd is the one the job made at path.
    bool isMade(int fd, const QByteArray& path) const
    {
        const MadeEntry* made = made_.value(path);
        struct stat st { };
        return fd < 0 || (made && ::fstat(fd, &st) == 0 && sameAsMade(st, *made));
    }

    const std::vector<MadeEntry>& entries_;
    const CopyLog& log_;
    QHash<QByteArray, const MadeEntry*> made_;
    std::vector<Lent> lent_;
    Open holder_;
    Open top_;
    Open below_;
};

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
    // Not O_APPEND: a file's numbers are written over where they are.
    fd_ = ::open(record_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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

qint64 PartialLedger::note(const MadeEntry& made)
{
    if (fd_ < 0)
        return -1;
    const QByteArray entry = made.path + '\0' + madeField(made) + '\0';
    // One write: a record cut short by the end of the process loses at
    // most this entry, whose thing then stays.
    const ssize_t n = ::pwrite(fd_, entry.constData(), size_t(entry.size()), end_);
    const qint64 at = end_ + made.path.size() + 1;
    end_ += std::max<ssize_t>(n, 0);
    return n == entry.size() && !made.isDir ? at : -1;
}

void PartialLedger::update(qint64 at, const MadeEntry& made)
{
    if (fd_ < 0 || at < 0)
        return;
    // The same width as noted: the field is replaced whole, or (the
    // process ended in the middle of it) reads as nothing made, and the
    // file stays.
    const QByteArray field = madeField(made);
    (void)!::pwrite(fd_, field.constData(), size_t(field.size()), at);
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
            const bool known = i + 1 < fields.size() && readMadeField(fields.at(i + 1), entry);
            if (known)
                ++i;
            if (known && (entry.isDir || entry.size >= 0)) {
                entry.path = path;
                made.push_back(std::move(entry));
            } else if (FileCopier::exists(path)) {
                // Noted before it was made, or a file noted without how
                // it was left, by an older core: it may be someone else's.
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
    Remover(entries, log).run();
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

namespace {

QString stagingChanged()
{
    return QStringLiteral("the hidden folder it is built in was moved or changed meanwhile");
}

} // namespace

// A staging folder, open from the moment it was made, and the folder that
// holds it, open as well.
struct FileCopier::Staging {
    QByteArray path;
    QByteArray name; // in holder
    Fd holder;
    Fd dir;
    MadeEntry made;
    // The folder below it that the last file went into, by its path
    // below it.
    QByteArray lastRel;
    Fd last;
};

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

FileCopier::Staging* FileCopier::stagingOf(const QByteArray& path) const
{
    for (const auto& [stagingPath, staging] : stagings_) {
        if (path == stagingPath || path.startsWith(stagingPath + '/'))
            return staging.get();
    }
    return nullptr;
}

int FileCopier::stagedFolder(Staging& staging, const QByteArray& path, QByteArray* leaf, QString* error)
{
    const QByteArray rel = path.mid(staging.path.size() + 1);
    const int slash = rel.lastIndexOf('/');
    *leaf = rel.mid(slash + 1);
    if (slash < 0)
        return staging.dir.get();
    const QByteArray folder = rel.left(slash);
    if (staging.last.get() < 0 || staging.lastRel != folder) {
        staging.last.reset(walkStaged(staging, folder));
        staging.lastRel = folder;
    }
    if (staging.last.get() < 0)
        *error = stagingChanged();
    return staging.last.get();
}

int FileCopier::walkStaged(const Staging& staging, const QByteArray& rel) const
{
    int fd = staging.dir.get();
    Fd walked;
    QByteArray at = staging.path;
    for (const QByteArray& level : rel.split('/')) {
        at += '/' + level;
        walked.reset(openLevel(fd, level));
        fd = walked.get();
        struct stat st { };
        const auto made = stagedDirs_.constFind(at);
        if (fd < 0 || made == stagedDirs_.constEnd() || ::fstat(fd, &st) != 0 || !sameAsMade(st, *made))
            return -1;
    }
    return walked.release();
}

bool FileCopier::stagedIntact(const Staging& staging) const
{
    for (auto it = stagedDirs_.cbegin(); it != stagedDirs_.cend(); ++it) {
        if (it.key().startsWith(staging.path + '/') && Fd(walkStaged(staging, it.key().mid(staging.path.size() + 1))).get() < 0)
            return false;
    }
    return true;
}

qint64 FileCopier::record(const MadeEntry& made, bool staged)
{
    if (staged) {
        staged_.push_back(made);
        if (made.isDir)
            stagedDirs_.insert(made.path, made);
    }
    return ledger_ ? ledger_->note(made) : -1;
}

std::vector<MadeEntry> FileCopier::takeStaged(const QByteArray& staging)
{
    auto below = [&](const QByteArray& path) { return path == staging || path.startsWith(staging + '/'); };
    std::vector<MadeEntry> inside;
    std::vector<MadeEntry> others;
    for (MadeEntry& m : staged_)
        (below(m.path) ? inside : others).push_back(std::move(m));
    staged_ = std::move(others);
    for (auto it = stagedDirs_.begin(); it != stagedDirs_.end();)
        it = below(it.key()) ? stagedDirs_.erase(it) : std::next(it);
    return inside;
}

void FileCopier::remove(const std::vector<MadeEntry>& entries)
{
    Remover remover(entries, log_);
    for (const auto& [path, staging] : stagings_) {
        // Only while its name still leads to it: a staging folder the user
        // moved elsewhere is the user's now, with everything in it, and is
        // reached by its name (which no longer leads to what was made) or
        // not at all.
        struct stat st { };
        if (::fstatat(staging->holder.get(), staging->name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && sameAsMade(st, staging->made))
            remover.lend(path, staging->holder.get(), staging->dir.get());
    }
    remover.run();
}

void FileCopier::drop(const MadeEntry& made)
{
    if (!made.path.isEmpty())
        remove({made});
}

FileCopier::~FileCopier()
{
    drop(pending_);
}

bool FileCopier::makeDir(const QByteArray& path, bool parents, QString* error)
{
    if (Staging* staging = stagingOf(path); staging && path != staging->path) {
        // Made in the staging folder the job holds open, not wherever its
        // name may lead by now.
        QByteArray leaf;
        const int folder = stagedFolder(*staging, path, &leaf, error);
        if (folder < 0)
            return false;
        if (::mkdirat(folder, leaf.constData(), 0777) != 0) {
            // Nothing but the job's own is made there: what stands there
            // came from elsewhere.
            *error = errno == EEXIST ? stagingChanged() : reason(errno);
            return false;
        }
        made_.insert(path);
        struct stat st { };
        if (::fstatat(folder, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            record(described(path, st), true);
        return true;
    }
    auto made = [&] {
        made_.insert(path);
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
    auto made = std::make_unique<Staging>();
    // The folder the target goes into, opened once: the staging folder is
    // made, published and taken away in it.
    const QByteArray holder = slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    made->holder.reset(::open(holder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (made->holder.get() < 0) {
        *error = reason(errno);
        return false;
    }
    // mkdir fails on a name that exists: a folder or a file the user has
    // there is never taken for the job's, nor noted as its own.
    for (int i = 1;; ++i) {
        made->path = besidePath(path);
        made->name = made->path.mid(slash + 1);
        if (::mkdirat(made->holder.get(), made->name.constData(), 0777) == 0)
            break;
        if (errno != EEXIST || i == kTmpNames) {
            *error = reason(errno);
            return false;
        }
    }
    made->dir.reset(openLevel(made->holder.get(), made->name));
    if (made->dir.get() < 0 || !describe(made->dir.get(), made->path, made->made)) {
        // Gone, or a link, the moment it was made: nothing there is the
        // job's.
        *error = reason(errno);
        return false;
    }
    made_.insert(made->path);
    record(made->made, true);
    *staging = made->path;
    stagings_.emplace(made->path, std::move(made));
    return true;
}

bool FileCopier::publish(const QByteArray& stagingPath, const QByteArray& path, QString* error)
{
    const auto it = stagings_.find(stagingPath);
    if (it == stagings_.end()) {
        *error = reason(ENOENT);
        return false;
    }
    const Staging& staging = *it->second;
    const int holder = staging.holder.get();
    // path lies beside the staging folder, in the folder that holds it.
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    auto leadsToStaging = [&](const QByteArray& at) {
        struct stat st { };
        return ::fstatat(holder, at.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && sameAsMade(st, staging.made);
    };
    // Without replacing what is there; without the flag, a folder would
    // replace an empty one: look first.
    auto move = [&](const QByteArray& from, const QByteArray& to) {
        if (::renameat2(holder, from.constData(), holder, to.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        struct stat st { };
        if (::fstatat(holder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return false;
        }
        return ::renameat(holder, from.constData(), holder, to.constData()) == 0;
    };
    // Each folder in it still the one made there: nothing but what the
    // job made is published.
    if (!leadsToStaging(staging.name) || !stagedIntact(staging)) {
        *error = stagingChanged();
        return false;
    }
    if (!move(staging.name, name)) {
        *error = reason(errno);
        return false;
    }
    if (!leadsToStaging(name)) {
        // Replaced between the look and the move: what moved is not the
        // job's, and goes back under the name it had.
        move(name, staging.name);
        *error = stagingChanged();
        return false;
    }
    // What was made there is the user's now, under its own name.
    takeStaged(stagingPath);
    stagings_.erase(it);
    return true;
}

void FileCopier::discardStaging(const QByteArray& staging)
{
    // Through the folder held open, while it is still held.
    remove(takeStaged(staging));
    stagings_.erase(staging);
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
    return fail(step, reason(err));
}

FileCopier::Result FileCopier::fail(Step step, const QString& why)
{
    step_ = step;
    failure_ = why;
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
    // staging folder, the target's own, made in the folder held open.
    const bool direct = write == Write::direct;
    Staging* staging = direct ? stagingOf(target) : nullptr;
    QByteArray tmp = direct ? target : besidePath(target);
    Fd out;
    if (staging) {
        QByteArray leaf;
        QString why;
        const int folder = stagedFolder(*staging, target, &leaf, &why);
        if (folder < 0)
            return fail(Step::open, why);
        out.reset(::openat(folder, leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (out.get() < 0)
            return fail(Step::open, errno);
    } else {
        for (int i = 1;; ++i) {
            out.reset(::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (out.get() >= 0)
                break;
            if (errno != EEXIST || i == kTmpNames || direct)
                return fail(Step::open, errno);
            tmp = besidePath(target);
        }
    }
    // Only now is it the job's, to be noted; noted again as it grows, so
    // that it is known as the job left it wherever the job ends.
    MadeEntry made;
    describe(out.get(), tmp, made);
    qint64 noted = -1;
    std::optional<size_t> stagedAt;
    if (!made.path.isEmpty() && (staging || !direct)) {
        noted = record(made, staging != nullptr);
        if (staging)
            stagedAt = staged_.size() - 1;
    }
    auto grew = [&] {
        if (made.path.isEmpty() || out.get() < 0 || !describe(out.get(), tmp, made))
            return;
        if (ledger_)
            ledger_->update(noted, made);
        if (stagedAt)
            staged_[*stagedAt] = made;
    };
    // What goes again is this file, not what may have taken its name.
    auto discard = [&](Step step, int err) {
        grew();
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
        grew();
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
