// The file-transfer window's lists over real widgets, offscreen: sending
// 300 selected files (the job list, then every job's progress and end), a
// pane of 100,000 entries (reading, first paint, a sort), and a filter
// keystroke in a pane of 10,000; and, over the stand-in core, the peer's
// folder of 100,000 entries from request to shown (and the longest the
// window's loop stood still meanwhile), and the "×" of one of
// 3,000 stored port forwards (until its row is gone, and the longest the
// window's loop stood still meanwhile). Medians of repeated runs, in ms.
//
//     bin/bench_ui_files [runs] [section]
//
// section (all when none): jobs, pane, filter, peer, forwards; one alone
// is what a profiler should look at. BENCH_SMOKE=1, the test suite's smoke
// run, takes lists of 30 to 100 entries: it shows that the bench runs and
// prints its table, its figures measure nothing.
#include "bench_clock.h"
#include "bridge_core_bindings.h"
#include "desktop_file_transfer_screen.h"
#include "file_core_port.h"
#include "file_directory.h"
#include "file_job_list.h"
#include "file_manager_page.h"
#include "file_manager_view.h"
#include "file_model.h"
#include "file_pane_model.h"
#include "file_session_port.h"
#include "file_table_model.h"
#include "job_controller.h"
#include "job_list_model.h"
#include "platform_ffi_access.h"
#include "port_forward_page.h"
#include "port_forward_page_model.h"
#include "port_forward_table_model.h"
#include "qt_model_timers.h"
#include "strict_json.h"
#include "windows_runtime.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// This computer's folders from a table; every job call is taken at once.
class BenchCore : public FileCorePort {
public:
    std::map<QString, QString> listings;
    int sends = 0;

    QCoro::Task<QString> mainGetHomeDir() override { co_return QStringLiteral("/"); }
    QCoro::Task<QString> sessionGetPeerOption(QUuid, QString) override { co_return QString(); }
    QCoro::Task<> sessionPeerOption(QUuid, QString, QString) override { co_return; }
    QCoro::Task<QString> sessionReadLocalDirSync(QUuid, QString path, bool) override
    {
        auto it = listings.find(path);
        co_return it == listings.end() ? QStringLiteral(R"({"id":0,"path":"%1","entries":[]})").arg(path) : it->second;
    }
    QCoro::Task<> sessionReadRemoteDir(QUuid, QString, bool) override { co_return; }
    QCoro::Task<> sessionSendFiles(QUuid, int, QString, QString, bool, bool) override
    {
        ++sends;
        co_return;
    }
    QCoro::Task<> sessionAddJob(QUuid, int, QString, QString, int, bool, bool) override { co_return; }
    QCoro::Task<> sessionCancelJob(QUuid, int) override { co_return; }
    QCoro::Task<> sessionResumeJob(QUuid, int, bool) override { co_return; }
    QCoro::Task<> sessionCreateDir(QUuid, int, QString, bool) override { co_return; }
    QCoro::Task<> sessionSetConfirmOverrideFile(QUuid, int, int, bool, bool, bool) override { co_return; }
};

class BenchSession : public FileSessionPort {
public:
    bool exists() override { return true; }
    QUuid sessionId() override { return QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}")); }
    QString peerPlatform() override { return QStringLiteral("Linux"); }
    void dismissAllDialogs() override { }
    QCoro::Task<ConfirmAnswer> showFileConfirmDialog(QString, QString, bool, bool) override { co_return ConfirmAnswer {}; }
};

QString listing(const QString& path, int count)
{
    QJsonArray entries;
    for (int i = 0; i < count; ++i) {
        // Mixed names, sizes and times, a folder every 50th entry.
        entries.append(QJsonObject {{"name", QStringLiteral("%1 file %2.dat").arg(QChar('a' + (i * 7919) % 26)).arg(i)},
                                    {"entry_type", i % 50 == 0 ? 0 : 4},
                                    {"size", qint64((i * 104729LL) % 10000000)},
                                    {"modified_time", qint64(1600000000 + (i * 15485863LL) % 100000000)}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject {{"id", 0}, {"path", path}, {"entries", entries}}).toJson(QJsonDocument::Compact));
}

struct Setup {
    std::shared_ptr<BenchCore> core = std::make_shared<BenchCore>();
    std::unique_ptr<FileModel> model = std::make_unique<FileModel>(
        FileModel::Ports {core, std::make_shared<BenchSession>(), std::make_shared<QtModelTimers>(), std::make_shared<JobID>()});
};

// Sleeps in the event loop until something happens, 10 ms at the most.
// processEvents with a time limit spins instead of sleeping, and a spinning
// loop would be counted as the page's own work.
void waitForEvents()
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(10);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A tick every millisecond: the longest gap between two is how long the
// window's loop could not answer.
class LoopStallWatch {
public:
    LoopStallWatch()
    {
        beat_.setInterval(1);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, tick_.nsecsElapsed());
            tick_.restart();
        });
    }
    void start()
    {
        longest_ = 0;
        tick_.start();
        beat_.start();
    }
    // The longest gap since start() or the last reset(), in ms; the
    // watch goes on.
    double longestMs() const { return double(std::max(longest_, tick_.nsecsElapsed())) / 1e6; }
    void reset()
    {
        longest_ = 0;
        tick_.restart();
    }
    double stop()
    {
        const double longest = longestMs();
        beat_.stop();
        return longest;
    }

private:
    QElapsedTimer tick_;
    qint64 longest_ = 0;
    QTimer beat_;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Runs an awaited open to its end.
bool open(FileController& c, const QString& path)
{
    bool done = false;
    [](QCoro::Task<bool> t, bool* d) -> QCoro::Task<> {
        co_await std::move(t);
        *d = true;
    }(c.openDirectory(path), &done);
    while (!done)
        waitForEvents();
    return done;
}

std::unique_ptr<FileManagerView> pane(FileController& c)
{
    auto v = std::make_unique<FileManagerView>(
        std::make_unique<FilePaneModel>(FilePaneModel::Deps {&c, nullptr, [] { return QDateTime::currentMSecsSinceEpoch(); }, 500, "1"}), nullptr);
    v->resize(520, 600);
    v->show();
    settle();
    return v;
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Row {
    std::string what;
    std::vector<double> samples;
};

// The lists' sizes, the smoke run's smaller.
struct Sizes {
    int jobs = 300;
    int pane = 100000;
    int filter = 10000;
    int peer = 100000;
    int forwards = 3000;
};

// 100000 as "100,000", as the rows name their sizes.
std::string count(int n)
{
    return QLocale(QLocale::English).toString(n).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    auto wanted = [&](const char* section) { return only.isEmpty() || only == section; };
    Sizes sizes;
    if (qEnvironmentVariableIntValue("BENCH_SMOKE") == 1)
        sizes = Sizes {30, 100, 100, 100, 30};
    // The stand-in core's peer disk: a folder of 100,000 empty files.
    QTemporaryDir root;
    const QString sandbox = root.path() + QStringLiteral("/peer");
    QDir().mkpath(sandbox + QStringLiteral("/many"));
    for (int i = 0; i < (wanted("peer") ? sizes.peer : 0); ++i) {
        QFile f(sandbox + QStringLiteral("/many/f%1").arg(i, 6, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
    }
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(root.path() + "/state"));
    // The forwards' peer keeps 3,000 forwards in its record, on ports that
    // are mostly free (one that is taken stays in the list, idle).
    const QString forwardPeer = QStringLiteral("555000111");
    if (wanted("forwards")) {
        QJsonArray forwards;
        for (int i = 0; i < sizes.forwards; ++i)
            forwards.append(QJsonArray {41000 + i, QStringLiteral("127.0.0.1"), 9});
        QDir().mkpath(root.path() + QStringLiteral("/state"));
        QFile peers(root.path() + QStringLiteral("/state/peers.json"));
        peers.open(QIODevice::WriteOnly);
        peers.write(QJsonDocument(QJsonObject {{forwardPeer, QJsonObject {{"port_forwards", forwards}}}}).toJson(QJsonDocument::Compact));
    }
    qputenv("TESSARO_FS_SANDBOX", QFile::encodeName(sandbox));
    qputenv("HOME", QFile::encodeName(root.path()));
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // The stand-in core: texts, and the peer of the last section.
    bool started = false;
    [](bool* done) -> QCoro::Task<> {
        auto init = platformFFI().init(QStringLiteral("file transfer"), 1);
        co_await std::move(init);
        *done = true;
    }(&started);
    while (!started)
        waitForEvents();

    qputenv("QT_LOGGING_RULES", "default.debug=false");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });

    const std::string jobs = count(sizes.jobs), paneSize = count(sizes.pane), filterSize = count(sizes.filter);
    std::vector<Row> rows {{"send " + jobs + " selected files: jobs listed and drawn", {}},
                           {"  one job's progress report (" + jobs + " listed)", {}},
                           {"  " + jobs + " jobs ending: reports and the panes' reading", {}},
                           {"  cancel of one row (" + jobs + " listed)", {}},
                           {"pane of " + paneSize + ": reading, filling, first paint", {}},
                           {"pane of " + paneSize + ": sort by size (header click)", {}},
                           {"pane of " + paneSize + ": sort by name again", {}},
                           {"pane of " + filterSize + ": one filter keystroke", {}},
                           {"pane of " + filterSize + ": clearing the filter", {}},
                           {"peer folder of " + count(sizes.peer) + " via the stand-in: open to shown", {}},
                           {"  longest stall of the window's loop meanwhile", {}},
                           {count(sizes.forwards) + " port forwards: one \"×\", the click handled", {}},
                           {"  until its row is gone and drawn", {}},
                           {"  longest stall of the window's loop meanwhile", {}},
                           {"  longest stall of the same loop idle, 100 ms", {}}};
    int timeouts = 0;

    const QString big = listing(QStringLiteral("/big"), sizes.pane);
    const QString tenK = listing(QStringLiteral("/ten"), sizes.filter);
    const QString three = listing(QStringLiteral("/src"), sizes.jobs);

    for (int run = 0; run < runs; ++run) {
        // The job list.
        if (wanted("jobs")) {
            Setup s;
            s.core->listings[QStringLiteral("/src")] = three;
            FileController& local = *s.model->localController;
            FileController& remote = *s.model->remoteController;
            FileDirectory target;
            target.path = QStringLiteral("/in");
            remote.directory.set(target);
            open(local, QStringLiteral("/src"));
            auto view = pane(local);
            FileJobList list(*s.model->jobController);
            list.resize(1000, 180);
            list.show();
            settle();
            std::vector<EntryPtr> all;
            for (const EntryPtr& e : local.directory.value().entries)
                if (!e->isDrive())
                    all.push_back(e);
            local.selectedItems().items.setAndNotify(all);
            QElapsedTimer t;
            t.start();
            view->model().send();
            list.view()->viewport()->repaint();
            rows[0].samples.push_back(ms(t));

            std::vector<double> each;
            for (int i = 1; i <= sizes.jobs; ++i) {
                QElapsedTimer e;
                e.start();
                s.model->handleEvent(QStringLiteral("job_progress"),
                                     {{"id", QString::number(i)}, {"file_num", "0"}, {"speed", "1048576"}, {"finished_size", "1000"}});
                list.view()->viewport()->repaint();
                each.push_back(ms(e));
            }
            rows[1].samples.push_back(median(each));

            t.restart();
            for (int i = 1; i <= sizes.jobs; ++i)
                s.model->handleEvent(QStringLiteral("job_done"), {{"id", QString::number(i)}, {"file_num", "0"}});
            while (s.model->refreshesRun() == 0)
                waitForEvents();
            list.view()->viewport()->repaint();
            rows[2].samples.push_back(ms(t));

            t.restart();
            list.model()->cancelRow(sizes.jobs / 2);
            list.view()->viewport()->repaint();
            rows[3].samples.push_back(ms(t));
        }
        // A pane of 100,000.
        if (wanted("pane")) {
            Setup s;
            s.core->listings[QStringLiteral("/big")] = big;
            FileController& local = *s.model->localController;
            auto view = pane(local);
            QElapsedTimer t;
            t.start();
            open(local, QStringLiteral("/big"));
            view->table()->viewport()->repaint();
            rows[4].samples.push_back(ms(t));
            if (view->table()->model()->rowCount() != sizes.pane)
                fprintf(stderr, "pane shows %d rows\n", view->table()->model()->rowCount());

            t.restart();
            emit view->table()->header()->sectionClicked(2);
            view->table()->viewport()->repaint();
            rows[5].samples.push_back(ms(t));
            t.restart();
            emit view->table()->header()->sectionClicked(0);
            view->table()->viewport()->repaint();
            rows[6].samples.push_back(ms(t));
        }
        // A filter keystroke on 10,000.
        if (wanted("filter")) {
            Setup s;
            s.core->listings[QStringLiteral("/ten")] = tenK;
            FileController& local = *s.model->localController;
            auto view = pane(local);
            open(local, QStringLiteral("/ten"));
            view->table()->viewport()->repaint();
            view->model().searchButtonPressed();
            settle();
            auto* edit = view->findChild<QLineEdit*>(QStringLiteral("searchEdit"));
            QElapsedTimer t;
            t.start();
            edit->setText(QStringLiteral("9"));
            emit edit->textEdited(edit->text());
            view->table()->viewport()->repaint();
            rows[7].samples.push_back(ms(t));
            t.restart();
            edit->clear();
            emit edit->textEdited(QString());
            view->table()->viewport()->repaint();
            rows[8].samples.push_back(ms(t));
        }
    }

    // The peer's folder through the real core and the page's own session;
    // the pages below open their sessions over the bridge too.
    windowServices().bindings = std::make_shared<BridgeCoreBindings>();
    for (int run = 0; run < runs && wanted("peer"); ++run) {
        // A peer of its own per run: a page reopens the folder its peer
        // showed last, which would race the measured read.
        DesktopFileTransferScreen screen(QVariantMap {{"id", QString::number(123456700 + run)}, {"windowId", 1}});
        screen.resize(1300, 800);
        screen.show();
        auto* page = screen.findChild<FileManagerPage*>();
        FileController& remote = *page->model().remoteController;
        // The peer's information, then its first folder.
        QElapsedTimer wait;
        wait.start();
        while (remote.directory.value().path.isEmpty() && wait.elapsed() < 20000)
            waitForEvents();
        // The page's own delayed reads of its first folder are over.
        while (page->model().fileFetcher->pendingReads() > 0 || wait.elapsed() < 1500)
            waitForEvents();
        if (remote.directory.value().path.isEmpty()) {
            fprintf(stderr, "the peer's first folder never came: %s\n", qPrintable(remote.lastError.value()));
            return 1;
        }
        LoopStallWatch stalls;
        QElapsedTimer t;
        t.start();
        stalls.start();
        bool ok = false;
        bool done = false;
        [](QCoro::Task<bool> task, bool* ok, bool* done) -> QCoro::Task<> {
            *ok = co_await std::move(task);
            *done = true;
        }(remote.openDirectory(QStringLiteral("/many")), &ok, &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the beat wakes it
        page->remotePane()->table()->viewport()->repaint();
        rows[9].samples.push_back(ms(t));
        rows[10].samples.push_back(stalls.stop());
        if (!ok || page->remotePane()->table()->model()->rowCount() != sizes.peer) {
            ++timeouts;
            fprintf(stderr, "peer folder: %s, %d rows\n", qPrintable(remote.lastError.value()), page->remotePane()->table()->model()->rowCount());
        }
    }

    // One "×" of 3,000 forwards, clicked as the user does.
    for (int run = 0; run < runs && wanted("forwards"); ++run) {
        PortForwardPage page(forwardPeer, std::nullopt, std::nullopt, false, nullptr);
        page.resize(800, 600);
        page.show();
        QElapsedTimer wait;
        wait.start();
        const int enough = sizes.forwards * 29 / 30;
        while (page.tableModel()->rowCount() < enough && wait.elapsed() < 60000)
            waitForEvents();
        settle();
        const int before = page.tableModel()->rowCount();
        if (before < enough) {
            fprintf(stderr, "the stored forwards never came: %d rows\n", before);
            return 1;
        }
        QTableView* table = page.table();
        const int row = 3 + run;
        table->scrollTo(page.tableModel()->index(row, PortForwardTableModel::ActionColumn));
        settle();
        const int port = page.tableModel()->forwardAt(row).localPort;
        const QRect cell = table->visualRect(page.tableModel()->index(row, PortForwardTableModel::ActionColumn));
        // The same watch with nothing to do: how long this machine keeps
        // an idle loop waiting anyway.
        LoopStallWatch stalls;
        stalls.start();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the beat wakes it
        rows[14].samples.push_back(stalls.longestMs());
        QElapsedTimer t;
        t.start();
        stalls.reset();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        rows[11].samples.push_back(ms(t));
        auto gone = [&] {
            const auto& f = page.model().pfs.value();
            return std::none_of(f.begin(), f.end(), [&](const PortForward& p) { return p.localPort == port; });
        };
        while (!gone() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the beat wakes it
        table->viewport()->repaint();
        rows[12].samples.push_back(ms(t));
        rows[13].samples.push_back(stalls.stop());
        if (!gone() || page.tableModel()->rowCount() != before - 1)
            fprintf(stderr, "the forward of %d is still listed: %d rows\n", port, page.tableModel()->rowCount());
    }

    printf("%-58s %10s %10s %10s\n", "bench_ui_files (offscreen, real widgets)", "median ms", "min ms", "max ms");
    for (const Row& r : rows) {
        if (r.samples.empty())
            continue;
        const auto [lo, hi] = std::minmax_element(r.samples.begin(), r.samples.end());
        printf("%-58s %10.2f %10.2f %10.2f\n", r.what.c_str(), median(r.samples), *lo, *hi);
    }
    printf("runs: %d; peer folder reads that failed: %d\n", runs, timeouts);
    return 0;
}
