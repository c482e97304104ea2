// The host runner and the UI module over real processes and the stand-in core.
#include "await_task.h"
#include "bridge_theme_core_port.h"
#include "desktop_multi_window.h"
#include "instance_context.h"
#include "kit_error.h"
#include "kit_host.h"
#include "kit_native.h"
#include "my_theme.h"
#include "platform_ffi_access.h"
#include "shared_registry.h"
#include "wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Path of the runner program from the VANTIRO_PATH macro; the process tests start it or a copy of
// it.
const QString kVantiro = QStringLiteral(VANTIRO_PATH);

// The process's name (what ps shows).
QByteArray nameOf(qint64 pid)
{
    // The kernel's name for the process; an empty array if it cannot be read, for example once the
    // process has gone.
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

} // namespace

// state_ lives as long as the test object: it serves as the state and config folder for this
// process and its children, and holds the stderr logs of two tests.
class TestHostRunner : public QObject {
    Q_OBJECT
    QTemporaryDir state_;

private slots:
    void initTestCase()
    {
        QVERIFY(state_.isValid());
        // Child processes inherit this process's environment, so these are set before ensureHost
        // starts any.
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(state_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(state_.path() + "/config"));
        // Must be set before ensureHost, which the test requires to succeed.
        KitNative::instance().setChildProgram(kVantiro);
        QVERIFY(KitNative::instance().ensureHost());
        // This test is the main instance, with its own core.
        setInstanceContext({DesktopType::main, std::nullopt, std::nullopt, {}});
        rx::SharedRegistry::instance().put<InstanceTheme>(std::make_shared<InstanceTheme>(std::make_shared<BridgeThemeCorePort>()));
        testing::await(platformFFI().init(QStringLiteral("main")));
    }

    // Each row is an argument list the runner cannot show a window for: a window id that is not a
    // number, cut-off or empty JSON, a type of 0, or a password. The runner must still end
    // normally with code 0 after printing its launch arguments.
    void sessionWindowWithoutViewEnds_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("bad window id") << QStringList {"multi_window", "abc", "{\"type\":1}"};
        QTest::newRow("bad json") << QStringList {"multi_window", "3", "{\"type\":1,"};
        QTest::newRow("empty json") << QStringList {"multi_window", "3", ""};
        QTest::newRow("type 0") << QStringList {"multi_window", "3", "{\"type\":0}"};
        // The password must never reach the output, even though the runner prints its arguments.
        QTest::newRow("password hidden") << QStringList {"multi_window", "x", "--password", "s3cr3t-pw"};
    }

    void sessionWindowWithoutViewEnds()
    {
        QFETCH(QStringList, args);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kVantiro, args);
        // Waits up to 30 s, so a hung runner fails the test instead of blocking it.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAll();
        QVERIFY2(out.contains("launch args: "), out.constData());
        QVERIFY(!out.contains("s3cr3t-pw"));
    }

    // Without a display the runner says so and what to set, where Qt would
    // end it with its advice to reinstall the program: only platforms that
    // are installed are advised (this machine has no Wayland platform). A
    // platform without a screen needs no display.
    void noDisplaySaysWhatToSet_data()
    {
        // A display no X server answers at.
        int free = 900;
        // Finds the first display number from 900 up with no X socket, so DISPLAY=:N points at a
        // server that cannot answer.
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(free)))
            ++free;
        QTest::addColumn<QStringList>("set"); // NAME=value, over an environment with no display
        // starts means the runner is expected to get past the display check and end with code 0.
        QTest::addColumn<bool>("starts");
        // Every text in says must appear in the output; none in never may.
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QStringList>("never");
        // Advice every failing X11 row shares: it names DISPLAY and offers the screenless
        // offscreen platform.
        const QStringList x11 {"no display found", "DISPLAY", "QT_QPA_PLATFORM=offscreen"};
        QTest::newRow("no display") << QStringList {} << false << x11 + QStringList {"DISPLAY is not set"} << QStringList {};
        QTest::newRow("a display that does not answer") << QStringList {QStringLiteral("DISPLAY=:%1").arg(free)} << false
                                                        << x11 + QStringList {QStringLiteral("DISPLAY=:%1 does not answer").arg(free)} << QStringList {};
        // With X11 chosen the runner must not advise Wayland, even though a Wayland display is
        // set.
        QTest::newRow("X11 chosen, only a Wayland display") << QStringList {"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-9"} << false
                                                            << x11 << QStringList {"QT_QPA_PLATFORM=wayland"};
        // A leading '-' marks a command-line argument: this row runs with -platform xcb over
        // offscreen in the environment, and is expected to fail as X11.
        QTest::newRow("X11 chosen by argument") << QStringList {"QT_QPA_PLATFORM=offscreen", "-platform xcb"} << false << x11 << QStringList {};
        QTest::newRow("Wayland session without X server")
            << QStringList {"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-9"} << false
            << x11 + QStringList {"DISPLAY is not set", "Wayland platform is not installed", "WAYLAND_DISPLAY=wayland-9", "XWayland"}
            << QStringList {"QT_QPA_PLATFORM=wayland"};
        QTest::newRow("Wayland chosen, not installed")
            << QStringList {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-9"} << false
            << QStringList {"no display found", "Wayland platform is not installed", "QT_QPA_PLATFORM=xcb and DISPLAY", "QT_QPA_PLATFORM=offscreen", "Qt's platforms here: "}
            << QStringList {"QT_QPA_PLATFORM=wayland"};
        // An unknown platform name is reported as such, with the list of installed ones.
        QTest::newRow("a platform not installed")
            << QStringList {"QT_QPA_PLATFORM=nosuch"} << false
            << QStringList {"the platform \"nosuch\" of QT_QPA_PLATFORM is not installed", "Qt's platforms here: ", "offscreen", "QT_QPA_PLATFORM=xcb and DISPLAY"}
            << QStringList {};
        QTest::newRow("without a screen") << QStringList {"QT_QPA_PLATFORM=offscreen"} << true << QStringList {} << QStringList {};
        // QT_QPA_PLATFORM lists two platforms separated by ';'; with the first missing, the runner
        // is still expected to start on offscreen, which needs no display.
        QTest::newRow("a missing platform, then one without a screen")
            << QStringList {"QT_QPA_PLATFORM=nosuch;offscreen"} << true << QStringList {} << QStringList {};
    }

    void noDisplaySaysWhatToSet()
    {
        QFETCH(QStringList, set);
        QFETCH(bool, starts);
        QFETCH(QStringList, says);
        QFETCH(QStringList, never);
        const QString platforms = QLibraryInfo::location(QLibraryInfo::PluginsPath) + "/platforms";
        // Rows that mention Wayland assume its platform plugin is absent, so they are skipped
        // where it is installed.
        if (!QDir(platforms).entryList({"libqwayland*"}).isEmpty() && set.join(' ').contains("wayland"))
            QSKIP("Qt's Wayland platform is installed here");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Starts from this process's environment with every display and platform variable taken
        // out, so the row alone decides what the runner sees.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM_PLUGIN_PATH"})
            env.remove(QString::fromLatin1(name));
        QStringList args {"multi_window", "abc", "{\"type\":1}"};
        for (const QString& s : set) {
            // split(' ') turns "-platform xcb" into two arguments.
            if (s.startsWith('-'))
                args << s.split(' ');
            else
                env.insert(s.section('=', 0, 0), s.section('=', 1));
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(kVantiro, args);
        QVERIFY(p.waitForFinished(30000));
        const QByteArray out = p.readAll();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // A row that starts must reach the launch line and print none of the display advice.
        if (starts) {
            QVERIFY2(p.exitCode() == 0 && out.contains("launch args: "), out.constData());
            QVERIFY(!out.contains("no display found"));
            return;
        }
        QVERIFY2(p.exitCode() == 1, out.constData());
        for (const QString& text : says)
            QVERIFY2(out.contains(text.toUtf8()), qPrintable(text + " missing from: " + QString::fromUtf8(out)));
        // No row may end with Qt's reinstall advice or reach the launch line.
        for (const QString& text : never + QStringList {"Reinstalling", "launch args: "})
            QVERIFY2(!out.contains(text.toUtf8()), qPrintable(text + " in: " + QString::fromUtf8(out)));
    }

    // The three kinds of instance the runner can start, each given no core to run.
    void instanceWithoutCoreEndsWithCodeOne_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("main") << QStringList {};
        QTest::newRow("connection manager") << QStringList {"--cm"};
        QTest::newRow("installer") << QStringList {"--install"};
    }

    void instanceWithoutCoreEndsWithCodeOne()
    {
        QFETCH(QStringList, args);
        // The runner and the module in a folder without the core.
        QTemporaryDir bare;
        QVERIFY(bare.isValid());
        // Only the runner and libdeskui.so are copied here and the core is left out; the runner
        // must then end with code 1 and say the core did not start.
        const QString runner = bare.path() + "/vantiro";
        QVERIFY(QFile::copy(kVantiro, runner));
        QVERIFY(QFile::copy(QFileInfo(kVantiro).absolutePath() + "/libdeskui.so", bare.path() + "/libdeskui.so"));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(runner, args);
        QVERIFY(p.waitForFinished(30000));
        const QByteArray out = p.readAll();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 1, out.constData());
        QVERIFY2(out.contains("the core did not start"), out.constData());
    }

    void themeChosenInTheMainWindowReachesASessionWindow()
    {
        // The children write their debug lines to this process's stderr.
        const QString logPath = state_.path() + "/children.log";
        // dup keeps the real stderr so it can be restored; dup2 then points fd 2 at the log file,
        // and children started from now on inherit it.
        const int saved = ::dup(2);
        const int fd = ::open(QFile::encodeName(logPath).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
        auto win = testing::await(DesktopMultiWindow::createWindow(QStringLiteral("{\"type\":2,\"id\":\"55\"}")));
        const int id = win->windowId();
        // Polls until the new window answers rebuild; a KitError means it is not ready yet, so the
        // poll tries again instead of failing.
        const bool ready = waitUntil([&] {
            try {
                testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("rebuild")));
                return true;
            } catch (const KitError&) {
                return false;
            }
        });
        testing::await(MyTheme::changeDarkMode(ThemeMode::dark));
        QFile log(logPath);
        // Reopens and rereads the whole file on each poll, so lines the children write in between
        // are seen.
        const bool heard = waitUntil([&] {
            log.open(QIODevice::ReadOnly);
            const bool found = log.readAll().contains("theme changed: dark");
            log.close();
            return found;
        });
        testing::await(win->close());
        ::dup2(saved, 2);
        ::close(saved);
        // stderr is restored before these checks: a failing QVERIFY returns from the test at once
        // and would leave fd 2 pointing at the log.
        QVERIFY(ready);
        QVERIFY(heard);
    }

    // Started for it, or made from a spare of the runner that waited with
    // its module loaded.
    void remoteDesktopWindowStartsThroughTheKit_data()
    {
        // fromSpare takes the window from the waiting spare process instead of starting one for
        // it.
        QTest::addColumn<bool>("fromSpare");
        QTest::newRow("started for it") << false;
        QTest::newRow("from the spare") << true;
    }

    void remoteDesktopWindowStartsThroughTheKit()
    {
        QFETCH(bool, fromSpare);
        KitHost* host = KitNative::instance().host();
        qint64 spare = 0;
        if (fromSpare) {
            host->setKeepSpare(true);
            spare = host->sparePid();
            // The spare counts as ready once its process name matches kSpareName.
            QVERIFY(waitUntil([&] { return nameOf(spare) == KitNative::kSpareName; }));
        }
        auto win = testing::await(
            DesktopMultiWindow::createWindow(QStringLiteral("{\"type\":1,\"id\":\"123\",\"password\":\"pw-77\"}")));
        const int id = win->windowId();
        // Turned off right after the window exists, so no new spare is kept and the spare's pid
        // can be checked against the window's child.
        host->setKeepSpare(false);
        if (fromSpare)
            QCOMPARE(host->childPid(id), spare);
        QVERIFY(waitUntil([&] { return host->isConnected(id); }));
        // Its view runs: the window answers calls and shows itself.
        QVERIFY(waitUntil([&] {
            try {
                testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("rebuild")));
                return true;
            } catch (const KitError&) {
                return false;
            }
        }));
        // A width above 1 means the window has a real frame.
        QVERIFY(waitUntil([&] { return testing::await(win->getFrame()).width() > 1; }));
        // A remote-desktop window maximises itself a second after it starts.
        QVERIFY(waitUntil([&] { return testing::await(win->isMaximized()); }));
        // Closing it through the kit ends its process.
        QSignalSpy gone(host, &KitHost::childGone);
        testing::await(win->close());
        // The signal may already have come during close; the spy then holds it while wait would
        // time out, hence the isEmpty check.
        QVERIFY(gone.wait(20000) || !gone.isEmpty());
        // The closed window's id must be gone from the list of sub-windows.
        QVERIFY(!testing::await(DesktopMultiWindow::getAllSubWindowIds()).contains(id));
    }

    // A spare that is ended unused (the main instance quits or no longer
    // keeps one) ends with code 0 and writes nothing.
    void anUnusedSpareEndsQuietly()
    {
        // stderr is redirected as in the theme test, so the spare's output can be checked
        // afterwards.
        const QString logPath = state_.path() + "/spare.log";
        const int saved = ::dup(2);
        const int fd = ::open(QFile::encodeName(logPath).constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
        KitHost* host = KitNative::instance().host();
        host->setKeepSpare(true);
        const qint64 spare = host->sparePid();
        const bool waiting = waitUntil([&] { return nameOf(spare) == KitNative::kSpareName; });
        // The spy is made before the spare is let go, so the signal cannot be missed.
        QSignalSpy ended(host, &KitHost::spareEnded);
        host->setKeepSpare(false);
        const bool done = ended.wait(15000) || !ended.isEmpty();
        ::dup2(saved, 2);
        ::close(saved);
        QVERIFY(waiting);
        QVERIFY(done);
        // First argument of the first spareEnded signal, the spare's exit code.
        QCOMPARE(ended.value(0).value(0).toInt(), 0);
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray written = log.readAll();
        // Lines the runner writes when it launches or runs a window; none may come from an unused
        // spare.
        for (const char* noise : {"launch args", "multi-window kit", "runs no view"})
            QVERIFY2(!written.contains(noise), written.constData());
    }
};

// QTEST_MAIN creates an application object, whose event loop QSignalSpy::wait needs.
QTEST_MAIN(TestHostRunner)
#include "test_host_runner.moc"
