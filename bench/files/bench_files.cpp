// File transfer through the client and the stand-in core against `cp -r`
// of the same tree: a folder of 10,000 small files (100 folders of 100,
// 1 to 8 KiB each) and one file of 1 GiB, each sent by the file-transfer
// window's own pane (the page offscreen, its session over the stand-in
// core) from this computer into the peer's folder, timed from the send to
// the job shown as done. `cp -r` copies the same source into a fresh
// folder on the same file system. Runs alternate, transfer then cp; the
// first pair is a warm-up. The page cache cannot be dropped here, so both
// read a warm source and write into the page cache (the kernel writes it
// back in its own time; each copy is removed after its run).
//
//     bin/bench_files [pairs] [--no-big] [--dir=PATH]
//
// pairs defaults to 10 for each case. PATH (default the system's temporary
// folder) must hold about 3 GiB with the big file. On a shared machine,
// pin both sides to the same cores: taskset -c 2,3 bin/bench_files (cp
// inherits the affinity). BENCH_SMOKE=1, the test suite's smoke run, sends
// a tree of 10 files and a file of 1 MiB instead: it shows that the bench
// runs and prints its table, its figures measure nothing.
#include "bridge_core_bindings.h"
#include "desktop_file_transfer_screen.h"
#include "file_controller.h"
#include "file_fetcher.h"
#include "file_manager_page.h"
#include "file_manager_view.h"
#include "file_model.h"
#include "file_pane_model.h"
#include "job_controller.h"
#include "platform_ffi_access.h"
#include "windows_runtime.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The sources' sizes; the smoke run's are the smallest that still take
// every path (more than one folder, a file of more than one block).
struct Sizes {
    int folders = 100;
    int filesPerFolder = 100;
    qint64 big = qint64(1) << 30;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2]
                                        : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Sleeps in the event loop until done holds: what changes it arrives as
// events, so it is checked after each one, and a timer ends the wait.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Bytes that differ from file to file, so no copy can get away with less.
QByteArray content(int seed, int size)
{
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 2654435761u * quint32(seed + 1);
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 24);
    }
    return b;
}

bool makeSmallTree(const QString& root, const Sizes& sizes)
{
    for (int d = 0; d < sizes.folders; ++d) {
        const QString dir = root + QStringLiteral("/d%1").arg(d, 3, 10, QLatin1Char('0'));
        if (!QDir().mkpath(dir))
            return false;
        for (int f = 0; f < sizes.filesPerFolder; ++f) {
            const int n = d * sizes.filesPerFolder + f;
            QFile out(dir + QStringLiteral("/f%1.dat").arg(f, 3, 10, QLatin1Char('0')));
            const QByteArray data = content(n, 1024 + (n * 7919) % (7 * 1024 + 1));
            if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
                return false;
        }
    }
    return true;
}

bool makeBigFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block = content(7, 1 << 20);
    for (qint64 done = 0; done < size; done += block.size()) {
        QByteArray b = block;
        memcpy(b.data(), &done, sizeof done); // no two blocks alike
        if (out.write(b) != b.size())
            return false;
    }
    return true;
}

bool sameFile(const QString& a, const QString& b)
{
    QFile x(a), y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly) || x.size() != y.size())
        return false;
    while (!x.atEnd())
        if (x.read(1 << 20) != y.read(1 << 20))
            return false;
    return true;
}

// The copy holds every file and folder of the source, byte for byte.
bool sameTree(const QString& src, const QString& copy)
{
    if (QFileInfo(src).isFile())
        return sameFile(src, copy);
    int entries = 0;
    QDirIterator it(src, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++entries;
        const QString other = copy + QLatin1Char('/') + QDir(src).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir() ? !QFileInfo(other).isDir() : !sameFile(it.filePath(), other))
            return false;
    }
    int copied = 0;
    QDirIterator c(copy, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (c.hasNext()) {
        c.next();
        ++copied;
    }
    return copied == entries;
}

void removeAll(const QString& path)
{
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

struct Sides {
    std::vector<double> transfer;
    std::vector<double> cp;
    // Notifications of the page's job list per transfer: what the client
    // side does while a job runs.
    std::vector<double> listUpdates;
};

void print(const char* what, const Sides& s)
{
    auto row = [](const char* name, const std::vector<double>& v, const char* format) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        printf("  %-30s", name);
        for (double x : {*lo, median(v), *hi})
            printf(format, x);
        printf("\n");
    };
    std::vector<double> ratios;
    for (size_t i = 0; i < s.transfer.size(); ++i)
        ratios.push_back(s.transfer[i] / s.cp[i]);
    printf("%s, %zu pairs\n", what, s.transfer.size());
    printf("  %-30s %10s %10s %10s\n", "", "min", "median", "max");
    row("transfer (ms)", s.transfer, " %10.1f");
    row("cp -r (ms)", s.cp, " %10.1f");
    row("ratio of each pair", ratios, " %10.3f");
    row("job list updates per transfer", s.listUpdates, " %10.0f");
    printf("  %-30s %10.3f\n", "ratio of the medians", median(s.transfer) / median(s.cp));
}

class Bench {
public:
    Bench(FileManagerPage& page, QString home, QString sandbox, QString cpRoot) :
        page_(page), home_(std::move(home)), sandbox_(std::move(sandbox)), cpRoot_(std::move(cpRoot)) { }

    FileController& local() { return *page_.model().localController; }
    FileController& remote() { return *page_.model().remoteController; }

    // Sends the entry `name` of the home folder into the peer's root and
    // waits for its job to be shown as done; ms, or a negative value.
    double transfer(const QString& name, bool verify, int* listUpdates)
    {
        EntryPtr entry;
        for (const EntryPtr& e : local().directory.value().entries)
            if (e->name == name)
                entry = e;
        if (!entry) {
            fprintf(stderr, "the local pane does not show %s\n", qPrintable(name));
            return -1;
        }
        const auto& jobs = page_.model().jobController->jobTable;
        const size_t before = jobs.value().size();
        const int refreshes = page_.model().refreshesRun();
        local().selectedItems().items.setAndNotify({entry});
        QElapsedTimer t;
        t.start();
        if (!page_.localPane()->model().send()) {
            fprintf(stderr, "the pane did not send\n");
            return -1;
        }
        *listUpdates = 0;
        const int listener = page_.model().jobController->jobTable.listen([listUpdates](const auto&) { ++*listUpdates; });
        const bool ended = waitFor(
            [&] {
                return jobs.value().size() > before && (jobs.value().back().state == JobState::done || jobs.value().back().state == JobState::error);
            },
            600000);
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        page_.model().jobController->jobTable.unlisten(listener);
        if (!ended || jobs.value().back().state != JobState::done) {
            fprintf(stderr, "the job did not finish: %s\n", ended ? qPrintable(jobs.value().back().err) : "timed out");
            return -1;
        }
        const QString copy = sandbox_ + QLatin1Char('/') + name;
        if (verify && !sameTree(home_ + QLatin1Char('/') + name, copy)) {
            fprintf(stderr, "the peer's copy of %s differs from its source\n", qPrintable(name));
            return -1;
        }
        // The panes' reading after the job is over before the next run.
        waitFor([&] { return page_.model().refreshesRun() > refreshes && page_.model().fileFetcher->pendingReads() == 0; }, 60000);
        removeAll(copy);
        return elapsed;
    }

    double cp(const QString& name, bool verify)
    {
        const QString copy = cpRoot_ + QLatin1Char('/') + name;
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("cp"), {QStringLiteral("-r"), home_ + QLatin1Char('/') + name, copy});
        const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (!ok || (verify && !sameTree(home_ + QLatin1Char('/') + name, copy))) {
            fprintf(stderr, "cp -r of %s failed\n", qPrintable(name));
            return -1;
        }
        removeAll(copy);
        return elapsed;
    }

    // A warm-up pair, then `pairs` pairs; false when a run failed.
    bool run(const QString& name, int pairs, Sides& out)
    {
        for (int i = 0; i <= pairs; ++i) {
            int updates = 0;
            const double a = transfer(name, i == 0, &updates);
            const double b = cp(name, i == 0);
            if (a < 0 || b < 0)
                return false;
            if (i > 0) {
                out.transfer.push_back(a);
                out.cp.push_back(b);
                out.listUpdates.push_back(updates);
            }
        }
        return true;
    }

private:
    FileManagerPage& page_;
    QString home_;
    QString sandbox_;
    QString cpRoot_;
};

} // namespace

int main(int argc, char** argv)
{
    int pairs = 10;
    bool big = true;
    Sizes sizes;
    if (qEnvironmentVariableIntValue("BENCH_SMOKE") == 1)
        sizes = Sizes {2, 5, qint64(1) << 20};
    QString base = QDir::tempPath();
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--no-big")
            big = false;
        else if (a.startsWith("--dir="))
            base = QFile::decodeName(a.mid(6));
        else if (a.toInt() > 0)
            pairs = a.toInt();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root(base + QStringLiteral("/bench_files-XXXXXX"));
    if (!root.isValid()) {
        fprintf(stderr, "no temporary folder in %s\n", qPrintable(base));
        return 1;
    }
    const QString home = root.path() + QStringLiteral("/home");
    const QString sandbox = root.path() + QStringLiteral("/peer");
    const QString cpRoot = root.path() + QStringLiteral("/cp");
    for (const QString& d : {home, sandbox, cpRoot})
        QDir().mkpath(d);
    if (!makeSmallTree(home + QStringLiteral("/small"), sizes)
        || (big && !makeBigFile(home + QStringLiteral("/big.bin"), sizes.big))) {
        fprintf(stderr, "cannot write the sources in %s\n", qPrintable(root.path()));
        return 1;
    }
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(root.path() + "/state"));
    qputenv("TESSARO_FS_SANDBOX", QFile::encodeName(sandbox));
    qputenv("TESSARO_FS_STYLE", "posix");
    qputenv("HOME", QFile::encodeName(home));
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    bool started = false;
    [](bool* done) -> QCoro::Task<> {
        auto init = platformFFI().init(QStringLiteral("file transfer"), 1);
        co_await std::move(init);
        *done = true;
    }(&started);
    waitFor([&] { return started; }, 20000);
    // The page opens its session over the bridge, as the window's root
    // binds it.
    windowServices().bindings = std::make_shared<BridgeCoreBindings>();

    DesktopFileTransferScreen screen(QVariantMap {{"id", QStringLiteral("123456789")}, {"windowId", 1}});
    screen.resize(1300, 800);
    screen.show();
    auto* page = screen.findChild<FileManagerPage*>();
    if (!page) {
        fprintf(stderr, "no file-transfer page\n");
        return 1;
    }
    Bench bench(*page, home, sandbox, cpRoot);
    // The peer introduces itself; both panes show their home.
    if (!waitFor([&] { return bench.remote().directory.value().path == QLatin1String("/") && bench.local().directory.value().path == home; }, 20000)
        || !waitFor([&] { return page->model().fileFetcher->pendingReads() == 0; }, 20000)) {
        fprintf(stderr, "the panes did not open their homes\n");
        return 1;
    }

    printf("bench_files: transfer through the file-transfer page and the stand-in core vs cp -r\n");
    printf("files in %s (%s); warm page cache for both sides, nothing dropped or synced\n", qPrintable(root.path()),
           qPrintable(QStorageInfo(root.path()).fileSystemType()));
    Sides small;
    if (!bench.run(QStringLiteral("small"), pairs, small))
        return 1;
    const QString smallName = QStringLiteral("%1 files of 1-8 KiB").arg(sizes.folders * sizes.filesPerFolder);
    print(qPrintable(smallName), small);
    if (big) {
        Sides one;
        if (!bench.run(QStringLiteral("big.bin"), pairs, one))
            return 1;
        const QString bigName = sizes.big >> 30 ? QStringLiteral("one file of %1 GiB").arg(sizes.big >> 30)
                                                : QStringLiteral("one file of %1 MiB").arg(sizes.big >> 20);
        print(qPrintable(bigName), one);
    }
    return 0;
}
