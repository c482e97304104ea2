// Windows closed from outside, for real: window processes of the host
// runner under the test's own X server with a window manager (openbox),
// closed with Alt+F4 as a user closes them (the window manager sends
// WM_DELETE_WINDOW). A window with two tabs or clients asks "Disconnect all
// devices?" in sight, as its own close button does, and closes once
// answered; a process that ends while the question is open ends cleanly.
// This test plays the main instance's part in the multi-window kit for the
// session windows, each started through a wrapper that keeps its exit
// status.
#include "child_processes.h"
#include "desktop_multi_window.h"
#include "isolated_instance.h"
#include "json_files.h"
#include "kit_host.h"
#include "kit_native.h"
#include "kit_window_wrapper.h"
#include "own_x_server_instance.h"
#include "wait_until.h"
#include "window_controller.h"
#include "x_window_manager.h"
#include "xvfb_display.h"

#include "await_task.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using testing::built;

const QSize kScreen(1600, 900);

QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The question's "OK" button: a solid block of the accent colour. Nothing
// else of these windows (nor a simulated peer's picture, whose colours run
// in gradients) has a solid square of it.
bool showsQuestion(const QImage& shot)
{
    constexpr int side = 14;
    const auto accent = [](QRgb c) { return qBlue(c) > 230 && qRed(c) < 30 && qGreen(c) > 90 && qGreen(c) < 135; };
    for (int y = 0; y + side <= shot.height(); y += side / 2)
        for (int x = 0; x + side <= shot.width(); x += side / 2) {
            const QRgb c = shot.pixel(x, y);
            if (!accent(c))
                continue;
            bool whole = true;
            for (int j = 0; j < side && whole; ++j)
                for (int i = 0; i < side && whole; ++i)
                    whole = shot.pixel(x + i, y + j) == c;
            if (whole)
                return true;
        }
    return false;
}

} // namespace

class TestE2eWindowClose : public QObject {
    Q_OBJECT
    testing::IsolatedInstance& env_;
    testing::XWindowManager& wm_;

    QStringList mainCalls_;

    testing::KitWindowWrapper windows_;
    QString statusOf(int windowId) const { return windows_.statusOf(windowId); }
    QByteArray logOf(int windowId) const { return windows_.logOf(windowId); }

    // The visible window of the host runner the wrapper of a kit window
    // started.
    QString windowOfKitWindow(int windowId) const
    {
        QString w;
        waitUntil(
            [&] {
                const QList<int> runner = testing::childrenOf(KitNative::instance().host()->childPid(windowId), built("vantiro"));
                if (runner.isEmpty())
                    return false;
                w = env_.query({"search", "--onlyvisible", "--pid", QString::number(runner.first())}).section('\n', 0, 0);
                return !w.isEmpty();
            },
            30000);
        return w;
    }

    bool visible(const QString& window) const
    {
        return env_.query({"search", "--onlyvisible", "--name", ""}).split('\n').contains(window);
    }

    QImage grab(const QString& window) const { return env_.picture(window); }

    // Closes the window with Alt+F4 until it asks or `ended` holds: a
    // window manager that has just started may not have taken its keys
    // yet, and a window that asks already does not ask again.
    template <class Ended>
    bool closeAsked(const QString& window, Ended ended)
    {
        return waitUntil(
            [&] {
                if (!wm_.closeWithAltF4(window))
                    return ended();
                return waitUntil([&] { return ended() || (visible(window) && showsQuestion(grab(window))); }, 3000);
            },
            60000);
    }

public:
    TestE2eWindowClose(testing::IsolatedInstance& env, testing::XWindowManager& wm) :
        env_(env), wm_(wm) { }

private slots:
    void initTestCase()
    {
        for (const char* file : {"vantiro", "libdeskui.so", "libtessaro.so", "tessaro-sim"})
            if (!QFile::exists(built(file)))
                QSKIP(qPrintable(QStringLiteral("%1 is not built").arg(file)));
        for (const char* tool : {"xdotool", "import", "xprop"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1").arg(tool)));
        QVERIFY2(wm_.start(), wm_.output().constData());
        testing::writeJsonFile(env_.path("state/local.json"), {{"enable-confirm-closing-tabs", "Y"}});
        // Each session window through a wrapper that keeps its log and how
        // it ended.
        const QString wrapper = env_.path("window.sh");
        QVERIFY(windows_.write(wrapper, built("vantiro"), env_.path("logs")));
        // What the windows call the main instance for: a window that hides
        // on a close request tells it "hide".
        DesktopMultiWindow::setMethodHandler([this](MethodCall call, int from) -> QCoro::Task<QVariant> {
            mainCalls_ << QStringLiteral("%1 from %2").arg(call.method).arg(from);
            co_return QVariant();
        });
        env_.shareEnvironment();
        KitNative::instance().setChildProgram(wrapper);
        QVERIFY(KitNative::instance().ensureHost());
    }

    // A session window with two tabs: Alt+F4 asks in the window, which stays
    // in sight; answered, the window closes and its process ends cleanly.
    // Or, with the question open, the main instance closes the window (as
    // it does when it quits): the process ends cleanly too.
    void sessionWindow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("answer"); // else the kit closes the window
        QTest::newRow("file transfer, answered") << 2 << "new_file_transfer" << true;
        QTest::newRow("file transfer, closed by the main instance") << 2 << "new_file_transfer" << false;
        QTest::newRow("remote desktop, answered") << 1 << "new_remote_desktop" << true;
        QTest::newRow("remote desktop, closed by the main instance") << 1 << "new_remote_desktop" << false;
    }
    void sessionWindow()
    {
        QFETCH(int, type);
        QFETCH(QString, second);
        QFETCH(bool, answer);
        const auto window = testing::await(DesktopMultiWindow::createWindow(compact({{"type", type}, {"id", "444444444"}})));
        const int id = window->windowId();
        // Sized as the main instance sizes a new window.
        testing::await(window->setFrame(QRectF(100, 50, 1000, 700)));
        QVERIFY(waitUntil([&] { return KitNative::instance().host()->isConnected(id); }, 60000));
        const QString shown = windowOfKitWindow(id);
        QVERIFY2(!shown.isEmpty(), logOf(id).constData());
        // The second tab, selected, names the window.
        QVERIFY(waitUntil(
            [&] {
                testing::await(DesktopMultiWindow::invokeMethod(id, second, compact({{"id", "555555555"}})));
                return waitUntil([&] { return env_.query({"getwindowname", shown}).startsWith("555555555"); }, 2000);
            },
            30000));
        QVERIFY(!showsQuestion(grab(shown)));

        const bool asked = closeAsked(shown, [&] { return !statusOf(id).isEmpty(); });
        if (!asked && qEnvironmentVariableIsSet("E2E_SHOTS"))
            env_.run("import", {"-window", "root", qEnvironmentVariable("E2E_SHOTS") + QStringLiteral("/e2e-close-failed-%1.png").arg(type)});
        QVERIFY2(asked, logOf(id).constData());
        QVERIFY2(statusOf(id).isEmpty(), "the window ended without asking");
        if (qEnvironmentVariableIsSet("E2E_SHOTS"))
            grab(shown).save(qEnvironmentVariable("E2E_SHOTS") + QStringLiteral("/e2e-close-question-%1.png").arg(type));
        if (answer) {
            // Cancelled, it is gone and the window stays with its tabs;
            // asked again, it comes again, and OK closes the window.
            env_.run("xdotool", {"key", "Escape"});
            QVERIFY2(waitUntil([&] { return !statusOf(id).isEmpty() || !showsQuestion(grab(shown)); }, 30000), "the question stays");
            QVERIFY(statusOf(id).isEmpty());
            QVERIFY(visible(shown));
            QVERIFY(closeAsked(shown, [&] { return !statusOf(id).isEmpty(); }));
            QVERIFY(statusOf(id).isEmpty());
            env_.run("xdotool", {"key", "Return"});
        } else {
            testing::await(WindowController::fromWindowId(id)->close());
        }
        const bool ended = waitUntil([&] { return !statusOf(id).isEmpty(); }, 60000);
        if (!ended && qEnvironmentVariableIsSet("E2E_SHOTS"))
            env_.run("import", {"-window", "root", qEnvironmentVariable("E2E_SHOTS") + QStringLiteral("/e2e-close-stuck-%1.png").arg(id)});
        QVERIFY2(ended, qPrintable(QStringLiteral("active %1, %2\n").arg(wm_.activeWindow(), wm_.stateOf(shown)) + logOf(id).right(1200)));
        QVERIFY2(statusOf(id) == "0", qPrintable(statusOf(id) + "\n" + logOf(id)));
        // It stayed in sight while it asked: never hidden.
        QVERIFY2(!mainCalls_.contains(QStringLiteral("hide from %1").arg(id)), qPrintable(mainCalls_.join(", ")));
    }

    // The connection manager with two clients: Alt+F4 asks; Escape keeps
    // the window and its clients; asked again and answered with Enter it
    // ends, cleanly. Or, with the question open, both clients leave and it
    // ends by itself, cleanly too.
    void connectionManager_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("answered") << "answer";
        QTest::newRow("the clients leave") << "clients leave";
    }
    void connectionManager()
    {
        QFETCH(QString, end);
        // The pointer away from where the window comes: pointer activity
        // over its tabs keeps it from minimising itself after an arrival.
        env_.run("xdotool", {"mousemove", "0", QString::number(kScreen.height() - 1)});
        testing::IsolatedInstance cm(built("vantiro"), env_.path("cm-" + end), env_.env.value("DISPLAY"));
        QVERIFY(cm.start({"--cm"}));
        const auto simOf = [&](const QJsonObject& m) {
            QProcess p;
            p.setProcessEnvironment(cm.env);
            p.start(built("tessaro-sim"), {compact(m)});
            return p.waitForFinished(10000) && p.readAllStandardOutput().trimmed() == "1";
        };
        QVERIFY2(waitUntil([&] {
                     return simOf({{"sim", "add_client"}, {"id", 1}, {"authorized", true}, {"name", "Guest1"}, {"peer_id", "123456781"}});
                 },
                           30000),
                 cm.output().constData());
        QVERIFY(simOf({{"sim", "add_client"}, {"id", 2}, {"authorized", true}, {"name", "Guest2"}, {"peer_id", "123456782"}}));
        // The window of the connection manager with both clients' tabs, the
        // second one's selected, which names the window, once the window
        // manager manages it (shown or iconic: activating it shows it). The
        // name is looked up again at each try: the first window found by it
        // may be gone, or never managed, while a later one is.
        QString window;
        const bool managed = waitUntil(
            [&] {
                for (const QString& w : cm.query({"search", "--name", "^123456782 - Vantiro$"}).split('\n', Qt::SkipEmptyParts))
                    if (wm_.stateOf(w).contains("window state")) {
                        window = w;
                        return true;
                    }
                return false;
            },
            60000);
        if (!managed) {
            // What the connection manager's windows are instead.
            QString seen;
            for (const QString& w : cm.query({"search", "--pid", QString::number(cm.pid())}).split('\n', Qt::SkipEmptyParts))
                seen += w + " \"" + cm.query({"getwindowname", w}) + "\" " + wm_.stateOf(w).simplified() + "\n";
            // Whether X has them mapped, and under a window manager's frame
            // or at the root.
            for (const QString& w : cm.query({"search", "--pid", QString::number(cm.pid())}).split('\n', Qt::SkipEmptyParts)) {
                QProcess p;
                p.setProcessEnvironment(cm.env);
                p.start("xwininfo", {"-id", w, "-tree"});
                p.waitForFinished(10000);
                const QString tree = QString::fromUtf8(p.readAllStandardOutput());
                p.start("xwininfo", {"-id", w});
                p.waitForFinished(10000);
                const QString info = QString::fromUtf8(p.readAllStandardOutput());
                seen += w + ": " + QRegularExpression("Map State: \\w+").match(info).captured(0) + ", "
                    + QRegularExpression("Parent window id: \\S+( \\(the root window\\))?").match(tree).captured(0) + "\n";
            }
            QFAIL(qPrintable(QStringLiteral("no managed window of the name\n") + seen + cm.output().right(1500)));
        }
        // Whole at the top right of the screen, where the question shows.
        QString geometry;
        QVERIFY2(waitUntil(
                     [&] {
                         geometry = cm.query({"getwindowgeometry", window});
                         const auto m = QRegularExpression("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)",
                                                           QRegularExpression::DotMatchesEverythingOption)
                                            .match(geometry);
                         return m.hasMatch() && m.captured(1).toInt() >= 0 && m.captured(2).toInt() == 0
                             && m.captured(1).toInt() + m.captured(3).toInt() == kScreen.width();
                     },
                     30000),
                 qPrintable(geometry));
        // Three seconds after an authorised arrival the connection manager
        // minimises itself (the pointer, away from it, does not hold that
        // back): on a loaded machine that came in the middle of a close,
        // and the question or the key that answered it went to no window.
        // A close comes once that is over.
        QVERIFY2(waitUntil([&] { return wm_.stateOf(window).contains("window state: Iconic"); }, 60000), qPrintable(wm_.stateOf(window)));
        QVERIFY2(closeAsked(window, [&] { return !cm.running(); }),
                 qPrintable(QStringLiteral("active %1, %2\n").arg(wm_.activeWindow(), wm_.stateOf(window)) + cm.output().right(1500)));
        QVERIFY2(cm.running(), "the connection manager ended without asking");
        if (qEnvironmentVariableIsSet("E2E_SHOTS"))
            grab(window).save(qEnvironmentVariable("E2E_SHOTS") + "/e2e-cm-close-question.png");
        if (end == "answer") {
            env_.run("xdotool", {"key", "Escape"});
            QVERIFY(waitUntil([&] { return !showsQuestion(grab(window)); }, 30000));
            QVERIFY(cm.running());
            QVERIFY(closeAsked(window, [&] { return !cm.running(); }));
            QVERIFY(cm.running());
            env_.run("xdotool", {"key", "Return"});
        } else {
            QVERIFY(simOf({{"sim", "remove_client"}, {"id", 1}}));
            QVERIFY(simOf({{"sim", "remove_client"}, {"id", 2}}));
        }
        QVERIFY2(cm.process().waitForFinished(60000), cm.output().right(2000).constData());
        QCOMPARE(cm.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(cm.process().exitCode(), 0);
    }

    void cleanupTestCase()
    {
        if (KitHost* host = KitNative::instance().host())
            host->shutdownChildren();
    }
};

int main(int argc, char** argv)
{
    if (!testing::XWindowManager::available()) {
        qWarning("no openbox (scripts/deps installs it): skipped");
        return 0;
    }
    // The folders and environment the windows and tools share; no program
    // of the instance is started itself.
    return testing::runInstanceOnOwnXServer(argc, argv, kScreen, "vantiro", [&](testing::IsolatedInstance& env) {
        testing::simulateSmallPeer(env.env);
        env.env.insert("VANTIRO_SPARE_WINDOW", "0");
        testing::XWindowManager wm(env.env);
        TestE2eWindowClose test(env, wm);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "test_e2e_window_close.moc"
