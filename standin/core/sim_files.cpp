#include "sim_files.h"

#include "core.h"
#include "export_attribute.h"
#include "fs_names.h"
#include "sim_file_copy.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

struct Answer {
    bool needOverride = false;
    bool remember = false;
};

struct SimJob {
    QString session;
    int id = 0;
    QString path;
    QString to;
    bool isRemote = false; // a download: path is the peer's
    bool includeHidden = false;
    int fileNum = 0;
    std::atomic<bool> cancelled {false};
    // Done or failed; a job that is neither when its session closes is
    // unfinished.
    std::atomic<bool> finished {false};
    std::mutex m;
    std::condition_variable cv;
    int waitingFile = -1;
    std::optional<Answer> answer;
};

// Answers the peer's folder listings on a thread of its own, in the order
// they were asked for, so that the call that asks returns at once and the
// UI's loop goes on while a big folder is read.
class Lister {
public:
    using Work = std::function<void(const std::atomic<bool>& stop)>;
    using Clock = std::chrono::steady_clock;

    ~Lister() { stop(); }

    // work runs no sooner than notBefore.
    void post(Clock::time_point notBefore, Work work)
    {
        std::lock_guard lock(m_);
        if (stop_)
            return;
        queue_.push_back(Item {notBefore, std::move(work)});
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        cv_.notify_all();
    }

    // Ends the listing under way at its next entry, and drops the rest.
    void stop()
    {
        {
            std::lock_guard lock(m_);
            stop_ = true;
            cv_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
    }

private:
    struct Item {
        Clock::time_point notBefore;
        Work work;
    };

    void run()
    {
        std::unique_lock lock(m_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            const Clock::time_point due = queue_.front().notBefore;
            if (cv_.wait_until(lock, due, [&] { return bool(stop_); }))
                return;
            Work work = std::move(queue_.front().work);
            queue_.pop_front();
            lock.unlock();
            work(stop_);
            lock.lock();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Item> queue_;
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

// What the hooks and settings chose, and the running jobs.
class FileSim {
public:
    ~FileSim()
    {
        lister.stop();
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m);
            for (auto& [key, jobs] : jobs_)
                for (auto& [id, job] : jobs)
                    cancel(*job);
            threads.swap(threads_);
        }
        for (std::thread& t : threads)
            if (t.joinable())
                t.join();
    }

    std::mutex m;
    QString root; // canonical
    bool windows = false;
    bool configured = false;
    int readDelayMs = 0;
    QString failNextRead;
    int chunkDelayMs = qEnvironmentVariableIntValue("TESSARO_FS_JOB_DELAY_MS");
    QString failNextJob;
    Lister lister;

    void configure()
    {
        if (configured)
            return;
        QString dir = qEnvironmentVariable("TESSARO_FS_SANDBOX");
        if (dir.isEmpty())
            dir = Core::instance().stateDir() + QStringLiteral("/peer-files");
        setRoot(dir, qEnvironmentVariable("TESSARO_FS_STYLE") == QLatin1String("windows"));
    }

    void setRoot(const QString& dir, bool windowsStyle)
    {
        makeFsPath(encodeFsName(dir));
        root = canonicalFsPath(dir);
        windows = windowsStyle;
        configured = true;
    }

    static void cancel(SimJob& job)
    {
        job.cancelled = true;
        std::lock_guard l(job.m);
        job.cv.notify_all();
    }

    void add(const std::shared_ptr<SimJob>& job) { jobs_[job->session][job->id] = job; }
    std::shared_ptr<SimJob> find(const QString& session, int id)
    {
        auto s = jobs_.find(session);
        if (s == jobs_.end())
            return nullptr;
        auto j = s->second.find(id);
        return j == s->second.end() ? nullptr : j->second;
    }
    void remove(const QString& session, int id)
    {
        auto s = jobs_.find(session);
        if (s != jobs_.end())
            s->second.erase(id);
    }
    void closeSession(const QString& session, const QString& peer)
    {
        auto s = jobs_.find(session);
        if (s == jobs_.end())
            return;
        for (auto& [id, job] : s->second) {
            if (!job->finished && !peer.isEmpty())
                unfinished_[peer].push_back(unfinishedRecord(*job));
            cancel(*job);
        }
        jobs_.erase(s);
    }
    QStringList takeUnfinished(const QString& peer) { return unfinished_.take(peer); }

    // The record the core keeps of an unfinished job: "remote" is the
    // peer's path and "to" ours, whatever the direction.
    static QString unfinishedRecord(const SimJob& job)
    {
        const QJsonObject o {{QStringLiteral("remote"), job.isRemote ? job.path : job.to},
                             {QStringLiteral("to"), job.isRemote ? job.to : job.path},
                             {QStringLiteral("show_hidden"), job.includeHidden},
                             {QStringLiteral("file_num"), job.fileNum},
                             {QStringLiteral("is_remote"), job.isRemote}};
        return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    void spawn(std::function<void()> f) { threads_.emplace_back(std::move(f)); }

private:
    std::map<QString, std::map<int, std::shared_ptr<SimJob>>> jobs_;
    std::vector<std::thread> threads_;
    QHash<QString, QStringList> unfinished_;
};

FileSim& sim()
{
    // The core first, so it outlives the jobs that post through it.
    Core::instance();
    static FileSim s;
    return s;
}

QString jsonText(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void postSessionEventText(const QString& key, const QString& evt)
{
    Core& c = Core::instance();
    std::lock_guard lock(c.mutex());
    Core::Session* s = c.session(key);
    if (!s || !s->streamPort)
        return;
    c.postSuccess(s->streamPort, CoreValue(std::vector<CoreValue> {qint64(0), evt}));
}

void postSessionEvent(const QString& key, const QJsonObject& evt)
{
    postSessionEventText(key, jsonText(evt));
}

bool isSep(QChar c, bool windows)
{
    return c == QLatin1Char('/') || (windows && c == QLatin1Char('\\'));
}

bool insideRoot(const QString& canonical, const QString& root)
{
    return canonical == root || canonical.startsWith(root + QLatin1Char('/'));
}

// The peer's path as a path of this machine inside the sandbox; throws
// CoreFailure for a path that is not absolute in the peer's style, names
// another drive, or leaves the sandbox by "..", or through a link.
QString toReal(const QString& remote, const FileSim& s)
{
    QString rest;
    if (s.windows) {
        if (remote.size() < 2 || remote[1] != QLatin1Char(':') || remote[0].toUpper() != QLatin1Char('C')
            || (remote.size() > 2 && !isSep(remote[2], true)))
            throw CoreFailure {QStringLiteral("PATH"), QStringLiteral("No such drive: ") + remote};
        rest = remote.mid(2);
    } else {
        if (!remote.startsWith(QLatin1Char('/')))
            throw CoreFailure {QStringLiteral("PATH"), QStringLiteral("Not an absolute path: ") + remote};
        rest = remote.mid(1);
    }
    QStringList parts;
    QString cur;
    auto push = [&] {
        if (cur.isEmpty() || cur == QLatin1String(".")) {
        } else if (cur == QLatin1String("..")) {
            if (parts.isEmpty())
                throw CoreFailure {QStringLiteral("PATH"), QStringLiteral("Path leaves the shared folder: ") + remote};
            parts.removeLast();
        } else {
            parts << cur;
        }
        cur.clear();
    };
    for (QChar c : rest) {
        if (c == QChar(0))
            throw CoreFailure {QStringLiteral("PATH"), QStringLiteral("Invalid path")};
        if (isSep(c, s.windows))
            push();
        else
            cur += c;
    }
    push();
    // Every existing level must resolve inside the sandbox, so a link
    // cannot lead out of it.
    QString real = s.root;
    for (const QString& p : parts) {
        real += QLatin1Char('/') + p;
        struct stat st { };
        if (::lstat(encodeFsName(real).constData(), &st) != 0)
            continue;
        const QString canonical = canonicalFsPath(real);
        if (canonical.isEmpty() || !insideRoot(canonical, s.root))
            throw CoreFailure {QStringLiteral("PATH"), QStringLiteral("Path leaves the shared folder: ") + remote};
    }
    return real;
}

QString toRemote(const QString& real, const QString& root, bool windows)
{
    QString rel = real.mid(root.size());
    if (rel.startsWith(QLatin1Char('/')))
        rel = rel.mid(1);
    if (windows)
        return QStringLiteral("C:\\") + QString(rel).replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QLatin1Char('/') + rel;
}

QString homeOf(const FileSim& s)
{
    return s.windows ? QStringLiteral("C:\\") : QStringLiteral("/");
}

QJsonObject entryOf(const QString& name, int type, qint64 size, qint64 time)
{
    return QJsonObject {{QStringLiteral("name"), name},
                        {QStringLiteral("entry_type"), type},
                        {QStringLiteral("modified_time"), time},
                        {QStringLiteral("size"), size}};
}

QString listingText(qint64 id, const QString& path, const QJsonArray& entries)
{
    return jsonText(QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("path"), path}, {QStringLiteral("entries"), entries}});
}

// What a listing of the peer's folder is to read, checked on the calling
// thread so that a path that is refused fails the call itself.
struct ListingRequest {
    QString path; // as the UI asked for it; the listing's "path"
    QString real; // empty for the list of drives
    QString root;
    bool includeHidden = false;
};

ListingRequest listingRequest(const QString& requested, bool includeHidden, const FileSim& s)
{
    ListingRequest r {requested.isEmpty() ? homeOf(s) : requested, QString(), s.root, includeHidden};
    if (s.windows && r.path == QLatin1String("/"))
        return r;
    r.real = toReal(r.path, s);
    struct stat st { };
    if (::stat(encodeFsName(r.real).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw CoreFailure {QStringLiteral("PATH"), QStringLiteral("Not a folder: ") + r.path};
    return r;
}

// Appends text (UTF-8) as the inside of a JSON string: the runs that
// need no escape in one piece each (the text may be a listing of
// megabytes).
void appendJsonString(QByteArray& out, const QByteArray& text)
{
    static const char hex[] = "0123456789abcdef";
    const char* p = text.constData();
    const char* const end = p + text.size();
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20)
            ++p;
        out.append(run, int(p - run));
        if (p == end)
            break;
        const auto u = static_cast<unsigned char>(*p++);
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
}

// The listing's text. Folders and regular files, links to them that stay
// inside the shared folder among them; a pipe, a socket or a device is
// not shown, since it cannot be copied. Read off the UI's thread (a
// folder may hold a hundred thousand entries), and written as text
// straight away rather than as a document of as many objects; nullopt
// when stop is set meanwhile or the folder cannot be read any more.
std::optional<QByteArray> listFolder(const ListingRequest& r, const std::atomic<bool>& stop)
{
    if (r.real.isEmpty()) {
        QJsonArray drives {entryOf(QStringLiteral("C:"), 3, 0, 0)};
        return listingText(0, r.path, drives).toUtf8();
    }
    const QByteArray folder = encodeFsName(r.real);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    struct Found {
        QByteArray name; // UTF-8
        bool isDir;
        qint64 size;
        qint64 time;
    };
    std::vector<Found> found;
    while (dirent* e = ::readdir(dir)) {
        if (stop)
            return std::nullopt;
        const char* name = e->d_name;
        if (!strcmp(name, ".") || !strcmp(name, "..") || (name[0] == '.' && !r.includeHidden))
            continue;
        struct stat st { };
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since the folder was read
        if (S_ISLNK(st.st_mode)) {
            // A link out of the shared folder is not shown.
            const QString canonical = canonicalFsPath(r.real + QLatin1Char('/') + decodeFsName(name));
            if (canonical.isEmpty() || !insideRoot(canonical, r.root) || ::fstatat(::dirfd(dir), name, &st, 0) != 0)
                continue;
        }
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            continue;
        QByteArray text(name);
        // A name that is not ASCII is decoded so that its path leads back
        // to it, also when its bytes are no UTF-8.
        if (std::any_of(text.cbegin(), text.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            text = decodeFsName(text).toUtf8();
        const bool isDir = S_ISDIR(st.st_mode);
        found.push_back(Found {std::move(text), isDir, isDir ? 0 : qint64(st.st_size), qint64(st.st_mtime)});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
    QByteArray out;
    out.reserve(int(found.size()) * 96 + 64);
    out += "{\"id\":0,\"path\":\"";
    appendJsonString(out, r.path.toUtf8());
    out += "\",\"entries\":[";
    for (size_t i = 0; i < found.size(); ++i) {
        const Found& f = found[i];
        out += i ? ",{\"name\":\"" : "{\"name\":\"";
        appendJsonString(out, f.name);
        out += "\",\"entry_type\":";
        out += f.isDir ? '0' : '4';
        out += ",\"modified_time\":";
        out += QByteArray::number(f.time);
        out += ",\"size\":";
        out += QByteArray::number(f.size);
        out += '}';
    }
    out += "]}";
    return out;
}

// The event of a listing, written as text: the listing itself is JSON
// text inside it.
void postFileDir(const QString& key, const QByteArray& listing)
{
    QByteArray evt;
    evt.reserve(listing.size() + listing.size() / 4 + 64);
    evt += "{\"name\":\"file_dir\",\"is_local\":\"false\",\"value\":\"";
    appendJsonString(evt, listing);
    evt += "\"}";
    postSessionEventText(key, QString::fromUtf8(evt));
}

void postJobError(const SimJob& job, const QString& err, int fileNum)
{
    postSessionEvent(job.session, QJsonObject {{QStringLiteral("name"), QStringLiteral("job_error")}, {QStringLiteral("id"), QString::number(job.id)}, {QStringLiteral("err"), err}, {QStringLiteral("file_num"), QString::number(fileNum)}});
}

// Whole files of at most 64 MiB only; a pipe would wait for a writer, so
// only regular files are read.
std::optional<QByteArray> contentOf(const QByteArray& path)
{
    struct stat st { };
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (qint64(64) << 20))
        return std::nullopt;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    auto closeFd = qScopeGuard([fd] { ::close(fd); });
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool sameContent(const QByteArray& a, const QByteArray& b)
{
    struct stat sa {
    }, sb {};
    if (::stat(a.constData(), &sa) != 0 || ::stat(b.constData(), &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    const std::optional<QByteArray> x = contentOf(a);
    const std::optional<QByteArray> y = x ? contentOf(b) : std::nullopt;
    return x && y && *x == *y;
}

void runJobBody(const std::shared_ptr<SimJob>& job);

QByteArray partialFolder()
{
    return encodeFsName(Core::instance().stateDir() + QStringLiteral("/partial"));
}

void runJob(std::shared_ptr<SimJob> job)
{
    runJobBody(job);
    if (!job->cancelled)
        job->finished = true;
}

// What the job does with a file that is there already.
enum class Existing { overwrite,
                      skip,
                      cancel };

void runJobBody(const std::shared_ptr<SimJob>& job)
{
    FileSim& s = sim();
    QString src, dst, failJob;
    int chunkDelay = 0;
    bool windows = false;
    {
        std::lock_guard lock(s.m);
        windows = s.windows;
        chunkDelay = s.chunkDelayMs;
        failJob = std::exchange(s.failNextJob, QString());
        try {
            src = job->isRemote ? toReal(job->path, s) : job->path;
            dst = job->isRemote ? job->to : toReal(job->to, s);
        } catch (const CoreFailure& f) {
            postJobError(*job, f.message, 0);
            s.remove(job->session, job->id);
            return;
        }
    }
    const QString shownRoot = s.root;
    auto shown = [&](const QString& real) {
        // Questions name the destination as its side writes it.
        return job->isRemote ? real : toRemote(real, shownRoot, windows);
    };

    const QByteArray srcBytes = encodeFsName(src);
    const QByteArray dstBytes = encodeFsName(dst);
    struct stat srcStat { };
    if (::stat(srcBytes.constData(), &srcStat) != 0) {
        postJobError(*job, QStringLiteral("No such file or directory: ") + job->path, 0);
        return;
    }
    const bool srcIsDir = S_ISDIR(srcStat.st_mode);
    // A pipe, a socket or a device is not copied: it has no end to read
    // to, and opening one may wait for good.
    const QString notRegular = QStringLiteral("Not a regular file or folder: ") + job->path;
    if (!srcIsDir && !S_ISREG(srcStat.st_mode)) {
        postJobError(*job, notRegular, 0);
        return;
    }
    // What the copy makes beside its targets is on record until it ends.
    PartialLedger ledger(partialFolder());
    // Into the peer's folder, an existing folder must not lead out of it.
    FileCopier copier(job->isRemote ? QString() : shownRoot, &ledger);
    std::vector<CopyItem> items;
    qint64 total = 0;
    QString error;
    QByteArray staging;
    // Entries of the folder that are neither regular files nor folders:
    // left out, and the job's end says how many.
    int leftOut = 0;
    // A job that does not get to the end takes its staging folder away,
    // before it says why: what it wrote there, not what someone else put
    // in meanwhile.
    auto unstage = [&] {
        if (!staging.isEmpty())
            copier.discardStaging(std::exchange(staging, QByteArray()));
    };
    auto unstageOnReturn = qScopeGuard(unstage);
    auto jobError = [&](const QString& err, int num) {
        unstage();
        postJobError(*job, err, num);
    };
    if (srcIsDir) {
        QByteArray unreadable;
        if (!listTree(srcBytes, job->includeHidden, items, &leftOut, &error, &unreadable)) {
            // Named as the source's side shows it.
            const QString folder = decodeFsName(unreadable);
            postJobError(*job, error + QStringLiteral(": ") + (job->isRemote ? toRemote(folder, shownRoot, windows) : folder), 0);
            return;
        }
        int files = 0;
        for (const CopyItem& i : items) {
            total += i.size;
            files += i.isDir ? 0 : 1;
        }
        // A real number, as the core writes it.
        postSessionEvent(job->session,
                         QJsonObject {{QStringLiteral("name"), QStringLiteral("update_folder_files")},
                                      {QStringLiteral("info"), QStringLiteral("{\"id\":%1,\"num_entries\":%2,\"total_size\":%3.0}").arg(job->id).arg(files).arg(total)}});
        // Into a new place the folder is built aside and shows whole.
        const bool made = FileCopier::exists(dstBytes) ? copier.makeDir(dstBytes, true, &error) : copier.makeStaging(dstBytes, &staging, &error);
        if (!made) {
            postJobError(*job, QStringLiteral("Cannot create folder ") + shown(dst) + QStringLiteral(": ") + error, 0);
            return;
        }
    } else {
        items.push_back(CopyItem {QByteArray(), qint64(srcStat.st_size), false});
        total = qint64(srcStat.st_size);
        const int slash = dstBytes.lastIndexOf('/');
        if (slash > 0)
            makeFsPath(dstBytes.left(slash));
    }

    QElapsedTimer clock;
    clock.start();
    qint64 finished = 0;
    qint64 lastReport = -1000;
    std::optional<bool> remembered;
    int fileNum = -1;
    int skipped = 0;
    int files = 0;
    bool failed = false;
    // The question for a file that exists, answered by the user or by an
    // answer remembered for the rest of the job.
    auto decide = [&](const QByteArray& target, const QByteArray& from) {
        if (remembered)
            return *remembered ? Existing::overwrite : Existing::skip;
        {
            std::lock_guard l(job->m);
            job->waitingFile = fileNum;
            job->answer.reset();
        }
        const QString targetText = decodeFsName(target);
        postSessionEvent(job->session, QJsonObject {{QStringLiteral("name"), QStringLiteral("override_file_confirm")}, {QStringLiteral("id"), QString::number(job->id)}, {QStringLiteral("file_num"), QString::number(fileNum)}, {QStringLiteral("read_path"), shown(targetText)}, {QStringLiteral("is_upload"), job->isRemote ? QStringLiteral("false") : QStringLiteral("true")}, {QStringLiteral("is_identical"), sameContent(from, target) ? QStringLiteral("true") : QStringLiteral("false")}});
        std::unique_lock l(job->m);
        job->cv.wait(l, [&] { return job->answer.has_value() || job->cancelled; });
        if (job->cancelled)
            return Existing::cancel;
        const bool overwrite = job->answer->needOverride;
        if (job->answer->remember)
            remembered = overwrite;
        job->waitingFile = -1;
        return overwrite ? Existing::overwrite : Existing::skip;
    };
    // After each chunk: the hooks, and a progress report at most every
    // 100 ms however small the files are. False stops the copy.
    auto onChunk = [&](qint64 bytes) {
        finished += bytes;
        if (job->cancelled)
            return false;
        if (!failJob.isEmpty()) {
            failed = true;
            return false;
        }
        if (chunkDelay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(chunkDelay));
        if (job->cancelled)
            return false;
        if (clock.elapsed() - lastReport >= 100) {
            lastReport = clock.elapsed();
            const double speed = clock.elapsed() > 0 ? finished * 1000.0 / clock.elapsed() : 0.0;
            postSessionEvent(job->session, QJsonObject {{QStringLiteral("name"), QStringLiteral("job_progress")}, {QStringLiteral("id"), QString::number(job->id)}, {QStringLiteral("file_num"), QString::number(fileNum)}, {QStringLiteral("speed"), QString::number(speed, 'f', 2)}, {QStringLiteral("finished_size"), QString::number(finished)}});
        }
        return true;
    };
    const QByteArray base = staging.isEmpty() ? dstBytes : staging;
    // Messages name where the file goes, not the staging folder.
    auto shownItem = [&](const CopyItem& item) {
        return shown(item.rel.isEmpty() ? dst : dst + QLatin1Char('/') + decodeFsName(item.rel));
    };
    for (const CopyItem& item : items) {
        if (job->cancelled)
            return;
        const QByteArray target = item.rel.isEmpty() ? base : base + '/' + item.rel;
        if (item.isDir) {
            if (!copier.makeDir(target, false, &error)) {
                jobError(QStringLiteral("Cannot create folder ") + shownItem(item) + QStringLiteral(": ") + error, qMax(fileNum, 0));
                return;
            }
            continue;
        }
        ++fileNum;
        ++files;
        const QByteArray from = item.rel.isEmpty() ? srcBytes : srcBytes + '/' + item.rel;
        FileCopier::Write write = staging.isEmpty() ? FileCopier::Write::keep : FileCopier::Write::direct;
        if (staging.isEmpty() && copier.mayExist(target) && FileCopier::exists(target)) {
            const Existing e = decide(target, from);
            if (e == Existing::cancel)
                return;
            if (e == Existing::skip) {
                ++skipped;
                finished += item.size;
                continue;
            }
            write = FileCopier::Write::replace;
        }
        const qint64 before = finished;
        FileCopier::Result r = copier.copy(from, target, write, !item.rel.isEmpty(), onChunk);
        if (r == FileCopier::Result::notRegular) {
            // No longer a regular file since the folder was read.
            if (item.rel.isEmpty()) {
                jobError(notRegular, fileNum);
                return;
            }
            ++leftOut;
            finished += item.size;
            continue;
        }
        if (r == FileCopier::Result::exists) {
            // Another writer put a file there while this one was copied.
            const Existing e = decide(target, from);
            if (e == Existing::cancel) {
                copier.keepPending(false);
                return;
            }
            r = copier.keepPending(e == Existing::overwrite);
            if (r == FileCopier::Result::stopped) {
                ++skipped;
                finished = before + item.size;
                continue;
            }
        }
        if (r == FileCopier::Result::stopped) {
            if (failed)
                jobError(failJob, fileNum);
            return;
        }
        if (r == FileCopier::Result::failed) {
            const QString targetText = shownItem(item);
            switch (copier.failedStep()) {
            case FileCopier::Step::open:
                jobError(copier.failure() + QStringLiteral(": ") + targetText, fileNum);
                break;
            case FileCopier::Step::write:
                jobError(copier.failure(), fileNum);
                break;
            case FileCopier::Step::rename:
                jobError(QStringLiteral("Cannot write ") + targetText, fileNum);
                break;
            }
            return;
        }
    }
    if (!staging.isEmpty()) {
        // Something came to the folder's place meanwhile: it is not
        // merged unasked, and the copy goes.
        if (!copier.publish(staging, dstBytes, &error)) {
            jobError(QStringLiteral("Cannot write ") + shown(dst) + QStringLiteral(": ") + error, qMax(fileNum, 0));
            return;
        }
        staging.clear(); // published
    }
    {
        std::lock_guard lock(s.m);
        s.remove(job->session, job->id);
    }
    if (files > 0 && skipped == files && !srcIsDir) {
        jobError(QStringLiteral("skipped"), fileNum);
        return;
    }
    QJsonObject done {{QStringLiteral("name"), QStringLiteral("job_done")}, {QStringLiteral("id"), QString::number(job->id)}, {QStringLiteral("file_num"), QString::number(qMax(fileNum, 0))}};
    if (leftOut > 0)
        done.insert(QStringLiteral("not_copied"), QString::number(leftOut));
    postSessionEvent(job->session, done);
}

std::shared_ptr<SimJob> jobFromCall(const Call& k, bool withFileNum)
{
    auto job = std::make_shared<SimJob>();
    job->session = k.sessionKey(0);
    job->id = int(k.number(1));
    job->path = k.text(2);
    job->to = k.text(3);
    size_t i = 4;
    if (withFileNum)
        job->fileNum = int(k.number(i++));
    job->includeHidden = k.flag(i++);
    job->isRemote = k.flag(i);
    return job;
}

void start(const std::shared_ptr<SimJob>& job)
{
    FileSim& s = sim();
    s.add(job);
    s.spawn([job] { runJob(job); });
}

// The peer's files are reached over a file-transfer connection only; other
// sessions' requests go nowhere.
bool isFileTransfer(Core& c, const Call& k)
{
    std::lock_guard lock(c.mutex());
    const Core::Session* s = c.session(k.sessionKey(0));
    return s && s->isFileTransfer;
}

} // namespace

void registerFileSimOps(OpRegistry& r)
{
    // The call is answered once its listing is out: the UI counts its
    // time-out from the call's answer, and a big folder takes a while.
    r.addAnsweredLater("session_read_remote_dir", [](Core& c, const Call& k) {
        const int64_t port = k.port;
        if (!isFileTransfer(c, k)) {
            c.postSuccess(port, CoreValue());
            return;
        }
        FileSim& s = sim();
        const QString key = k.sessionKey(0);
        ListingRequest request;
        int delay = 0;
        {
            std::lock_guard lock(s.m);
            s.configure();
            if (!s.failNextRead.isEmpty())
                throw CoreFailure {QStringLiteral("READ"), std::exchange(s.failNextRead, QString())};
            request = listingRequest(k.text(1), k.flag(2), s);
            delay = s.readDelayMs;
        }
        if (delay < 0) {
            c.postSuccess(port, CoreValue()); // taken, never answered
            return;
        }
        s.lister.post(Lister::Clock::now() + std::chrono::milliseconds(delay), [key, request, port](const std::atomic<bool>& stop) {
            const std::optional<QByteArray> listing = listFolder(request, stop);
            if (stop)
                return; // the process ends
            if (!listing) {
                Core::instance().postError(port, QStringLiteral("READ"), QStringLiteral("Cannot read folder: ") + request.path);
                return;
            }
            postFileDir(key, *listing);
            Core::instance().postSuccess(port, CoreValue());
        });
    });
    r.add("session_send_files", [](Core& c, const Call& k) {
        if (!isFileTransfer(c, k))
            return CoreValue();
        FileSim& s = sim();
        std::lock_guard lock(s.m);
        s.configure();
        // fileNum is always 0 here: the operation's row fixes it.
        start(jobFromCall(k, true));
        return CoreValue();
    });
    r.add("session_add_job", [](Core& c, const Call& k) {
        if (!isFileTransfer(c, k))
            return CoreValue();
        // Queued paused, until the user resumes it.
        FileSim& s = sim();
        std::lock_guard lock(s.m);
        s.configure();
        s.add(jobFromCall(k, true));
        return CoreValue();
    });
    r.add("session_resume_job", [](Core&, const Call& k) {
        FileSim& s = sim();
        std::lock_guard lock(s.m);
        if (auto job = s.find(k.sessionKey(0), int(k.number(1))))
            s.spawn([job] { runJob(job); });
        return CoreValue();
    });
    r.add("session_cancel_job", [](Core&, const Call& k) {
        FileSim& s = sim();
        std::lock_guard lock(s.m);
        if (auto job = s.find(k.sessionKey(0), int(k.number(1)))) {
            FileSim::cancel(*job);
            s.remove(k.sessionKey(0), job->id);
        }
        return CoreValue();
    });
    r.add("session_set_confirm_override_file", [](Core&, const Call& k) {
        FileSim& s = sim();
        std::shared_ptr<SimJob> job;
        {
            std::lock_guard lock(s.m);
            job = s.find(k.sessionKey(0), int(k.number(1)));
        }
        if (!job)
            return CoreValue();
        std::lock_guard l(job->m);
        if (job->waitingFile == int(k.number(2))) {
            job->answer = Answer {k.flag(3), k.flag(4)};
            job->cv.notify_all();
        }
        return CoreValue();
    });
    r.add("session_create_dir", [](Core& c, const Call& k) {
        if (!isFileTransfer(c, k))
            return CoreValue();
        FileSim& s = sim();
        QString real = k.text(2);
        if (k.flag(3)) {
            std::lock_guard lock(s.m);
            s.configure();
            real = toReal(k.text(2), s);
        }
        if (!makeFsPath(encodeFsName(real)))
            throw CoreFailure {QStringLiteral("CREATE_DIR"), QStringLiteral("Cannot create folder ") + k.text(2)};
        return CoreValue();
    });
}

void sweepStalePartials(const QString& stateDir)
{
    PartialLedger::sweep(encodeFsName(stateDir + QStringLiteral("/partial")), logToStderr);
}

void fileSimSessionStarted(Core& core, const QString& sessionKey)
{
    // A window that ended in the middle of a copy left its hidden folders
    // and files; a new transfer starts without them.
    sweepStalePartials(core.stateDir());
    bool windows = false;
    QStringList unfinished;
    {
        FileSim& s = sim();
        std::lock_guard lock(s.m);
        s.configure();
        windows = s.windows;
        QString peer;
        if (const Core::Session* session = Core::instance().session(sessionKey))
            peer = session->peerId;
        unfinished = s.takeUnfinished(peer);
    }
    postSessionEvent(sessionKey, QJsonObject {{QStringLiteral("name"), QStringLiteral("peer_info")}, {QStringLiteral("version"), QStringLiteral("1.2.3")}, {QStringLiteral("username"), QStringLiteral("peer")}, {QStringLiteral("hostname"), QStringLiteral("sandbox")}, {QStringLiteral("platform"), windows ? QStringLiteral("Windows") : QStringLiteral("Linux")}, {QStringLiteral("sas_enabled"), QStringLiteral("false")}, {QStringLiteral("current_display"), QStringLiteral("0")}, {QStringLiteral("displays"), QStringLiteral("[]")}, {QStringLiteral("features"), QStringLiteral("{}")}});
    for (const QString& record : unfinished)
        postSessionEvent(sessionKey, QJsonObject {{QStringLiteral("name"), QStringLiteral("load_last_job")}, {QStringLiteral("value"), record}});
}

void fileSimSessionClosed(const QString& sessionKey, const QString& peerId)
{
    FileSim& s = sim();
    std::lock_guard lock(s.m);
    s.closeSession(sessionKey, peerId);
}

TESSARO_EXPORT void tessaro_test_fs_set_sandbox(const char* root, int windowsStyle)
{
    FileSim& s = sim();
    std::lock_guard lock(s.m);
    s.setRoot(QString::fromUtf8(root), windowsStyle != 0);
}

TESSARO_EXPORT void tessaro_test_fs_read_delay(int ms)
{
    FileSim& s = sim();
    std::lock_guard lock(s.m);
    s.readDelayMs = ms;
}

TESSARO_EXPORT void tessaro_test_fs_fail_next_read(const char* message)
{
    FileSim& s = sim();
    std::lock_guard lock(s.m);
    s.failNextRead = QString::fromUtf8(message);
}

TESSARO_EXPORT void tessaro_test_fs_job_chunk_delay(int ms)
{
    FileSim& s = sim();
    std::lock_guard lock(s.m);
    s.chunkDelayMs = ms;
}

TESSARO_EXPORT void tessaro_test_fs_fail_next_job(const char* err)
{
    FileSim& s = sim();
    std::lock_guard lock(s.m);
    s.failNextJob = QString::fromUtf8(err);
}

TESSARO_EXPORT int tessaro_test_fs_post_unfinished_job(const char* sessionId, const char* record)
{
    const QString key = QString::fromUtf8(sessionId ? sessionId : "").toLower();
    {
        Core& c = Core::instance();
        std::lock_guard lock(c.mutex());
        Core::Session* s = c.session(key);
        if (!s || !s->streamPort)
            return -1;
    }
    postSessionEvent(key, QJsonObject {{QStringLiteral("name"), QStringLiteral("load_last_job")}, {QStringLiteral("value"), QString::fromUtf8(record)}});
    return 1;
}
