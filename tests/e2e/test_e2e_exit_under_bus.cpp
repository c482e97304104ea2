// Window processes end cleanly while this user's other instances flood
// them over the instance bus: a connection manager that ends by itself once
// its clients have left, and session windows that the main instance closes.
// Each datagram makes the core's bus thread use the core, so one that still
// runs while the process tears the core down kills it; every end is counted
// and each must be a normal exit with status 0, never a signal (and so never
// a core dump). Four senders flood every instance's socket for as long as
// the ends are under way. This test plays the main instance's part in the
// multi-window kit for the session windows, each started through a wrapper
// that keeps its exit status.
#include "child_processes.h"
#include "desktop_multi_window.h"
#include "isolated_instance.h"
#include "kit_host.h"
#include "kit_native.h"
#include "kit_window_wrapper.h"
#include "own_x_server_instance.h"
#include "wait_until.h"
#include "window_controller.h"
#include "xvfb_display.h"

#include "await_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testing::built;

const QSize kScreen(1280, 800);

QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// How many ends of each kind the test makes, and how many run at once.
int ends()
{
    const int n = qEnvironmentVariableIntValue("EXIT_UNDER_BUS_ENDS");
    return n > 0 ? n : 50;
}
int atOnce()
{
    return qBound(2, QThread::idealThreadCount(), 8);
}

// Senders that flood every socket of the bus folders they are given, until
// stopped: a query the core answers on its bus thread under its lock (no
// reply goes back, the senders bind no address) and, from the first sender
// every few milliseconds, an event it relays to the UI, which no handler
// takes. The events are paced: the bus thread reads as fast as it can, and
// a UI slower than it (a sanitizer's build, two cores) would fall ever
// further behind, the window's close waiting at the end of its queue. A
// send blocks for a moment when a receiver is behind, so the senders keep
// its queue full without
// spinning.
class BusFlood {
public:
    BusFlood(QStringList busDirs, int senders) :
        dirs_(std::move(busDirs))
    {
        for (int i = 0; i < senders; ++i)
            threads_.emplace_back([this, i] { run(i == 0); });
    }
    ~BusFlood() { stop(); }

    void stop()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            if (t.joinable())
                t.join();
        threads_.clear();
    }
    long sent() const { return sent_; }

private:
    void run(bool sendsEvents)
    {
        const QByteArray query = R"({"sim":"input_journal"})";
        const QByteArray event = R"({"name":"bus_flood_probe","n":"1"})";
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        const timeval wait {0, 20000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
        auto nextEvent = std::chrono::steady_clock::now();
        while (!stop_) {
            std::vector<sockaddr_un> targets;
            for (const QString& dir : dirs_)
                for (const QString& name : QDir(dir).entryList({QStringLiteral("*.sock")}, QDir::System)) {
                    const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name);
                    sockaddr_un a {};
                    a.sun_family = AF_UNIX;
                    if (path.size() >= int(sizeof(a.sun_path)))
                        continue;
                    memcpy(a.sun_path, path.constData(), size_t(path.size()));
                    targets.push_back(a);
                }
            if (targets.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // The folders are looked at again every few hundred sends: the
            // instances come and go.
            for (int round = 0; round < 200 && !stop_; ++round)
                for (const sockaddr_un& a : targets) {
                    bool relayed = false;
                    if (sendsEvents && std::chrono::steady_clock::now() >= nextEvent) {
                        relayed = true;
                        nextEvent = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
                    }
                    const QByteArray& payload = relayed ? event : query;
                    if (::sendto(fd, payload.constData(), size_t(payload.size()), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) >= 0)
                        ++sent_;
                }
        }
        ::close(fd);
    }

    const QStringList dirs_;
    std::atomic<bool> stop_ {false};
    std::atomic<long> sent_ {0};
    std::vector<std::thread> threads_;
};

} // namespace

class TestE2eExitUnderBus : public QObject {
    Q_OBJECT
    testing::IsolatedInstance& env_;

    testing::KitWindowWrapper windows_;
    QString statusOf(int windowId) const { return windows_.statusOf(windowId); }
    QByteArray logOf(int windowId) const { return windows_.logOf(windowId); }

public:
    explicit TestE2eExitUnderBus(testing::IsolatedInstance& env) :
        env_(env) { }

private slots:
    void initTestCase()
    {
        for (const char* file : {"vantiro", "libdeskui.so", "libtessaro.so", "tessaro-sim"})
            if (!QFile::exists(built(file)))
                QSKIP(qPrintable(QStringLiteral("%1 is not built").arg(file)));
        // Each session window through a wrapper that keeps its log and how
        // it ended.
        const QString wrapper = env_.path("window.sh");
        QVERIFY(windows_.write(wrapper, built("vantiro"), env_.path("logs")));
        DesktopMultiWindow::setMethodHandler([](MethodCall, int) -> QCoro::Task<QVariant> { co_return QVariant(); });
        env_.shareEnvironment();
        KitNative::instance().setChildProgram(wrapper);
        QVERIFY(KitNative::instance().ensureHost());
    }

    // Connection managers, a few at a time, each in a state folder of its
    // own: a client arrives, the flood starts, the client leaves half a
    // second into it, and the connection manager ends by itself with the
    // flood still on: at once as the client's tab goes, or, when the core
    // dropped the client without a word, at the 13th empty client-list
    // check some seconds later.
    void connectionManagerEndsByItself_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("count");
        QTest::newRow("its last tab goes") << false << ends();
        // Each of these waits some seconds for the checks: fewer of them.
        QTest::newRow("its client list stays empty") << true << qMax(1, ends() / 3);
    }
    void connectionManagerEndsByItself()
    {
        QFETCH(bool, silent);
        QFETCH(int, count);
        int done = 0;
        for (int round = 0; done < count; ++round) {
            const int n = qMin(atOnce(), count - done);
            std::vector<std::unique_ptr<testing::IsolatedInstance>> cms;
            QStringList busDirs;
            for (int i = 0; i < n; ++i) {
                auto cm = std::make_unique<testing::IsolatedInstance>(built("vantiro"), env_.path(QStringLiteral("cm-%1-%2-%3").arg(silent).arg(round).arg(i)),
                                                                      env_.env.value("DISPLAY"));
                QVERIFY(cm->start({"--cm"}));
                busDirs << cm->path("state/bus");
                cms.push_back(std::move(cm));
            }
            const auto simOf = [](testing::IsolatedInstance& cm, const QJsonObject& m) {
                QProcess p;
                p.setProcessEnvironment(cm.env);
                p.start(built("tessaro-sim"), {compact(m)});
                return p.waitForFinished(10000) && p.readAllStandardOutput().trimmed() == "1";
            };
            for (auto& cm : cms)
                QVERIFY2(waitUntil([&] { return simOf(*cm, {{"sim", "add_client"}, {"id", 1}, {"authorized", true}, {"name", "Guest"}, {"peer_id", "123456781"}}); },
                                   60000),
                         cm->output().right(1500).constData());
            // The client is listed once its window shows.
            for (auto& cm : cms)
                QVERIFY2(!cm->waitForWindow(90000).isEmpty(), cm->output().right(1500).constData());
            BusFlood flood(busDirs, 4);
            QTest::qWait(500);
            for (auto& cm : cms)
                QVERIFY(simOf(*cm, {{"sim", "remove_client"}, {"id", 1}, {"silent", silent}}));
            for (auto& cm : cms) {
                QVERIFY2(cm->process().waitForFinished(90000), cm->output().right(1500).constData());
                QVERIFY2(cm->process().exitStatus() == QProcess::NormalExit && cm->process().exitCode() == 0,
                         qPrintable(QStringLiteral("end %1: status %2, code %3\n").arg(done).arg(int(cm->process().exitStatus())).arg(cm->process().exitCode())
                                    + QString::fromUtf8(cm->output().right(1500))));
                if (qEnvironmentVariableIsSet("EXIT_UNDER_BUS_DEBUG"))
                    qWarning("%s", cm->output().replace("Unknown event name: bus_flood_probe\n", "").right(3000).constData());
                ++done;
            }
            flood.stop();
            QVERIFY2(flood.sent() > 0, "nothing reached the bus");
        }
    }

    // Session windows, a few at a time, closed by the main instance with
    // the flood on.
    void sessionWindowsClosed()
    {
        BusFlood flood({env_.path("state/bus")}, 4);
        int done = 0;
        while (done < ends()) {
            const int n = qMin(atOnce(), ends() - done);
            std::vector<int> ids;
            for (int i = 0; i < n; ++i) {
                const auto window = testing::await(DesktopMultiWindow::createWindow(compact({{"type", i % 2 ? 2 : 1}, {"id", "444444444"}})));
                ids.push_back(window->windowId());
            }
            // Each window in sight, its session open, before it is closed.
            for (int id : ids)
                QVERIFY2(waitUntil(
                             [&] {
                                 if (!KitNative::instance().host()->isConnected(id))
                                     return false;
                                 const QList<int> runner = testing::childrenOf(KitNative::instance().host()->childPid(id), built("vantiro"));
                                 return !runner.isEmpty()
                                     && !env_.query({"search", "--onlyvisible", "--pid", QString::number(runner.first())}).isEmpty();
                             },
                             90000),
                         logOf(id).constData());
            // Some time on the bus with the session open.
            QTest::qWait(300);
            for (int id : ids)
                testing::await(WindowController::fromWindowId(id)->close());
            for (int id : ids) {
                QVERIFY2(waitUntil([&] { return !statusOf(id).isEmpty(); }, 90000), logOf(id).constData());
                QVERIFY2(statusOf(id) == "0", qPrintable(QStringLiteral("end %1: status %2\n").arg(done).arg(statusOf(id)) + logOf(id)));
                ++done;
            }
        }
        flood.stop();
        QVERIFY2(flood.sent() > 0, "nothing reached the bus");
    }

    void cleanupTestCase()
    {
        if (KitHost* host = KitNative::instance().host())
            host->shutdownChildren();
    }
};

int main(int argc, char** argv)
{
    return testing::runInstanceOnOwnXServer(argc, argv, kScreen, "vantiro", [&](testing::IsolatedInstance& env) {
        testing::simulateSmallPeer(env.env);
        env.env.insert("VANTIRO_SPARE_WINDOW", "0");
        TestE2eExitUnderBus test(env);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "test_e2e_exit_under_bus.moc"
