// The kit's native side over real processes: this test is the hosting
// (main) instance; its windows are processes of the kit_peer program.
#include "await_task.h"
#include "desktop_multi_window.h"
#include "kit_codec.h"
#include "kit_error.h"
#include "kit_host.h"
#include "kit_native.h"
#include "wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <optional>

namespace {

// Running and not a zombie.
bool processAlive(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

// The process's name (what ps shows).
QByteArray nameOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

QCoro::Task<QVariant> mainHandler(MethodCall call, int from)
{
    QVariantMap m;
    m.insert(QString::fromLatin1("got"), call.arguments);
    m.insert(QString::fromLatin1("from"), from);
    m.insert(QString::fromLatin1("method"), call.method);
    co_return m;
}

} // namespace

class TestKitProcess : public QObject {
    Q_OBJECT

    KitHost* host() { return KitNative::instance().host(); }

    int openWindow(const QString& json)
    {
        auto win = testing::await(DesktopMultiWindow::createWindow(json));
        const int id = win->windowId();
        if (!waitUntil([&] { return host()->isConnected(id); }))
            return -1;
        return id;
    }

    QString callError(int target, const QString& method)
    {
        try {
            testing::await(DesktopMultiWindow::invokeMethod(target, method, {}));
        } catch (const KitError& e) {
            return e.code();
        }
        return QStringLiteral("no error");
    }

private slots:
    void initTestCase()
    {
        KitNative::instance().setChildProgram(QStringLiteral(KIT_PEER_PATH));
        QVERIFY(KitNative::instance().ensureHost());
        QCOMPARE(KitNative::instance().mode(), KitNative::Mode::Host);
        DesktopMultiWindow::setMethodHandler(mainHandler);
    }

    void callsBothWays()
    {
        const int id = openWindow(QStringLiteral("{\"type\":1}"));
        QVERIFY(id > 0);
        const QVariantMap echo = testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("echo"), QVariantMap {{"k", 7}})).toMap();
        QCOMPARE(echo.value("from").toInt(), 0);
        QCOMPARE(echo.value("me").toInt(), id);
        QCOMPARE(echo.value("args").toMap().value("k").toInt(), 7);

        // The child calls the main window while answering: the main window
        // sees the child's own id as the caller.
        const QVariantMap back = testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("callMain"), QStringLiteral("hi"))).toMap();
        QCOMPARE(back.value("method").toString(), QStringLiteral("fromChild"));
        QCOMPARE(back.value("from").toInt(), id);
        QCOMPARE(back.value("got").toString(), QStringLiteral("hi"));

        // Window control reaches the child's own window.
        auto ctl = WindowController::fromWindowId(id);
        testing::await(ctl->setTitle(QStringLiteral("peer - 远程桌面 - Vantiro")));
        QCOMPARE(testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("title"))).toString(),
                 QStringLiteral("peer - 远程桌面 - Vantiro"));
        testing::await(ctl->show());
        QVERIFY(testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("visible"))).toBool());
        const QRectF frame = testing::await(ctl->getFrame());
        QVERIFY(frame.width() > 0);
        QVERIFY(testing::await(DesktopMultiWindow::getAllSubWindowIds()).contains(id));

        // A handler's failure comes back as an error, not a hang.
        QCOMPARE(callError(id, QStringLiteral("noSuchMethod")), QStringLiteral("HANDLER_FAILED"));
        testing::await(ctl->close());
    }

    // A call that reaches a window before its view installed the handler
    // is answered once it is there, not lost.
    void callBeforeTheHandlerWaitsForIt()
    {
        qputenv("KIT_PEER_LATE_HANDLER_MS", "1000");
        const int id = openWindow(QStringLiteral("{}"));
        qunsetenv("KIT_PEER_LATE_HANDLER_MS");
        QVERIFY(id > 0);
        const QVariantMap echo = testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("echo"), QStringLiteral("early"))).toMap();
        QCOMPARE(echo.value("args").toString(), QStringLiteral("early"));
        QCOMPARE(echo.value("me").toInt(), id);
    }

    void sessionArgumentsStayOffTheCommandLine()
    {
        const QString secret = QStringLiteral("pw-%1").arg(QCoreApplication::applicationPid());
        const int id = openWindow(QStringLiteral("{\"type\":1,\"id\":\"123\",\"password\":\"%1\"}").arg(secret));
        QVERIFY(id > 0);
        const qint64 pid = host()->childPid(id);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QVERIFY(cmdline.open(QIODevice::ReadOnly));
        const QList<QByteArray> parts = cmdline.readAll().split('\0');
        QVERIFY(!parts.join(' ').contains(secret.toUtf8()));
        QCOMPARE(parts.value(1), QByteArray("multi_window"));
        QCOMPARE(parts.value(2), QByteArray::number(id));
        // The child still got its arguments through the hand-over.
        const QVariantMap echo = testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("echo"))).toMap();
        QCOMPARE(echo.value("me").toInt(), id);
    }

    void callToGoneWindowFailsAtOnce()
    {
        const int id = openWindow(QStringLiteral("{}"));
        QVERIFY(id > 0);
        QSignalSpy gone(host(), &KitHost::childGone);
        QVERIFY(testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("quit"))).toBool());
        QVERIFY(gone.wait(15000) || !gone.isEmpty());
        QElapsedTimer t;
        t.start();
        QCOMPARE(callError(id, QStringLiteral("echo")), QStringLiteral("WINDOW_GONE"));
        QCOMPARE(callError(987654, QStringLiteral("echo")), QStringLiteral("WINDOW_GONE"));
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!testing::await(DesktopMultiWindow::getAllSubWindowIds()).contains(id));

        // A call in flight when its window dies fails too.
        const int other = openWindow(QStringLiteral("{}"));
        QVERIFY(other > 0);
        QCOMPARE(callError(other, QStringLiteral("dieWithoutAnswer")), QStringLiteral("WINDOW_GONE"));
    }

    void aWindowThatNeverConnectsFailsItsCalls()
    {
        host()->setConnectTimeout(1500);
        qputenv("KIT_PEER_STALL", "1");
        auto win = testing::await(DesktopMultiWindow::createWindow(QStringLiteral("{}")));
        qunsetenv("KIT_PEER_STALL");
        const qint64 pid = host()->childPid(win->windowId());
        // The call waits for the window to connect, then fails when it never does.
        QCOMPARE(callError(win->windowId(), QStringLiteral("echo")), QStringLiteral("WINDOW_GONE"));
        QVERIFY(waitUntil([&] { return !processAlive(pid); }));
        host()->setConnectTimeout(30000);
    }

    void windowIdsAreNeverReused()
    {
        const int a = openWindow(QStringLiteral("{}"));
        QVERIFY(a > 0);
        QSignalSpy gone(host(), &KitHost::childGone);
        testing::await(DesktopMultiWindow::invokeMethod(a, QStringLiteral("quit")));
        QVERIFY(gone.wait(15000) || !gone.isEmpty());
        const int b = openWindow(QStringLiteral("{}"));
        QVERIFY(b > a);
    }

    void peersCannotImpersonateAWindow()
    {
        const int id = openWindow(QStringLiteral("{}"));
        QVERIFY(id > 0);
        auto helloFrom = [&](const QVariantMap& hello, bool garbageFirst) {
            QLocalSocket s;
            s.connectToServer(host()->serverName());
            if (!s.waitForConnected(5000))
                return QStringLiteral("no connection");
            if (garbageFirst) {
                QByteArray junk("\x00\x00\x00\x03\xff\xff\xff", 7);
                s.write(junk); // not a map: the stranger is dropped at once
            }
            s.write(KitCodec::encode(hello));
            s.flush();
            const bool dropped = waitUntil([&] { return s.state() != QLocalSocket::ConnectedState; }, 5000);
            return dropped ? QStringLiteral("dropped") : QStringLiteral("kept");
        };
        // The right id with a made-up token, an id that was never given out,
        // and a second hello for a window that is already connected.
        QCOMPARE(helloFrom({{"t", "hello"}, {"windowId", id}, {"token", "0000"}}, true), QStringLiteral("dropped"));
        QCOMPARE(helloFrom({{"t", "hello"}, {"windowId", 424242}, {"token", "0000"}}, false), QStringLiteral("dropped"));
        QCOMPARE(helloFrom({{"t", "req"}, {"id", 1}, {"ch", windowMessageChannel}, {"m", "echo"}}, false),
                 QStringLiteral("dropped"));
        // The real window still answers as itself.
        QCOMPARE(testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("echo"))).toMap().value("me").toInt(), id);
    }

    // Connections that never prove a window id are closed: one that says
    // nothing, one that stops inside a frame, one that sends a frame that is
    // no message.
    void strangersAreClosed_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("helloTimeoutMs");
        QTest::newRow("idle") << QByteArray() << 200;
        QTest::newRow("half a frame") << QByteArray("\x00\x00\x01\x00\xa1", 5) << 200;
        QTest::newRow("malformed") << QByteArray("\x00\x00\x00\x03\xff\xff\xff", 7) << 600000;
        // Before the hello only a hello-sized frame is taken: a larger one
        // is refused at its length, long before it could be decoded.
        QTest::newRow("frame over a hello's size") << QByteArray("\x00\x00\x10\x01\xa1", 5) << 600000;
        QTest::newRow("a megabyte before the hello") << (QByteArray("\x00\x10\x00\x00", 4) + QByteArray(1024 * 1024, '\xa1')) << 600000;
    }

    void strangersAreClosed()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, helloTimeoutMs);
        host()->setHelloTimeout(helloTimeoutMs);
        const int before = host()->connectionCount();
        QLocalSocket s;
        s.connectToServer(host()->serverName());
        QVERIFY(s.waitForConnected(5000));
        s.write(sent);
        s.flush();
        const bool closed = waitUntil([&] { return s.state() != QLocalSocket::ConnectedState; }, 5000);
        host()->setHelloTimeout(5000);
        QVERIFY(closed);
        QVERIFY(waitUntil([&] { return host()->connectionCount() == before; }));
    }

    // A proven window may send large frames; they are decoded away from the
    // event loop and keep their place among the window's frames.
    void largeFramesOfAWindowArriveWholeAndInOrder()
    {
        const int id = openWindow(QStringLiteral("{}"));
        QVERIFY(id > 0);
        const int decodedBefore = host()->largeFramesDecoded();
        const QString big(512 * 1024, QLatin1Char('b'));
        // The answers come back in frames of their own, the first one large.
        auto large = DesktopMultiWindow::invokeMethod(id, QStringLiteral("echo"), big);
        auto small = DesktopMultiWindow::invokeMethod(id, QStringLiteral("echo"), QStringLiteral("after"));
        const QVariantMap first = testing::await(std::move(large)).toMap();
        const QVariantMap second = testing::await(std::move(small)).toMap();
        QCOMPARE(first.value("args").toString(), big);
        QCOMPARE(second.value("args").toString(), QStringLiteral("after"));
        QVERIFY(host()->largeFramesDecoded() > decodedBefore);
        QVERIFY(host()->isConnected(id));
    }

    // Only the main window opens windows; a session window asks it to.
    void onlyTheMainWindowCreatesWindows_data()
    {
        QTest::addColumn<bool>("fromSessionWindow");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("main window") << false << "created";
        QTest::newRow("session window") << true << "NOT_ALLOWED";
    }

    void onlyTheMainWindowCreatesWindows()
    {
        QFETCH(bool, fromSessionWindow);
        QFETCH(QString, outcome);
        const int asking = openWindow(QStringLiteral("{}"));
        QVERIFY(asking > 0);
        const int windowsBefore = host()->liveWindowIds().size();
        QString got;
        if (fromSessionWindow) {
            got = testing::await(DesktopMultiWindow::invokeMethod(asking, QStringLiteral("createWindow"))).toString();
        } else {
            auto created = testing::await(DesktopMultiWindow::createWindow(QStringLiteral("{}")));
            got = QStringLiteral("created %1").arg(created->windowId());
        }
        QCOMPARE(got.section(QLatin1Char(' '), 0, 0), outcome);
        QCOMPARE(host()->liveWindowIds().size(), windowsBefore + (fromSessionWindow ? 0 : 1));
    }

    void aWindowWhoseProgramCannotStartFails()
    {
        KitNative::instance().setChildProgram(QStringLiteral("/nonexistent/kit_peer"));
        QString code = QStringLiteral("no error");
        try {
            testing::await(DesktopMultiWindow::createWindow(QStringLiteral("{}")));
        } catch (const KitError& e) {
            code = e.code();
        }
        KitNative::instance().setChildProgram(QStringLiteral(KIT_PEER_PATH));
        QCOMPARE(code, QStringLiteral("NO_SERVICE"));
    }

    void shutdownAnswersTheCallsStillWaiting()
    {
        // One window that would answer in a minute, one that never connects
        // (its call waits in the queue).
        const int id = openWindow(QStringLiteral("{}"));
        QVERIFY(id > 0);
        qputenv("KIT_PEER_STALL", "1");
        auto stalled = testing::await(DesktopMultiWindow::createWindow(QStringLiteral("{}")));
        qunsetenv("KIT_PEER_STALL");
        std::optional<QString> outcome;
        std::optional<QString> queuedOutcome;
        auto watch = [](QCoro::Task<QVariant> call, std::optional<QString>* out) -> QCoro::Task<> {
            try {
                co_await std::move(call);
                *out = QStringLiteral("answered");
            } catch (const KitError& e) {
                *out = e.code();
            }
        };
        auto watching = watch(DesktopMultiWindow::invokeMethod(id, QStringLiteral("answerLater")), &outcome);
        auto watchingQueued = watch(DesktopMultiWindow::invokeMethod(stalled->windowId(), QStringLiteral("echo")), &queuedOutcome);
        host()->shutdownChildren();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value() && queuedOutcome.has_value(), 5000);
        QCOMPARE(*outcome, QStringLiteral("WINDOW_GONE"));
        QCOMPARE(*queuedOutcome, QStringLiteral("WINDOW_GONE"));
    }

    // A window made from the spare is the spare's process, takes the next
    // window id (a spare waiting takes none), gets its session arguments
    // through the hand-over and connects, however long the spare waited;
    // the next spare follows once that window connected.
    void aWindowIsMadeFromTheSpare()
    {
        const int before = openWindow(QStringLiteral("{}"));
        QVERIFY(before > 0);
        const QList<int> idsBefore = host()->liveWindowIds();
        host()->setSpareDelay(100);
        host()->setConnectTimeout(1000);
        host()->setKeepSpare(true);
        const qint64 spare = host()->sparePid();
        QVERIFY(spare > 0);
        QVERIFY(waitUntil([&] { return nameOf(spare) == KitNative::kSpareName; }));
        QCOMPARE(host()->liveWindowIds(), idsBefore);
        QCOMPARE(testing::await(DesktopMultiWindow::getAllSubWindowIds()).size(), idsBefore.size());
        // Waiting longer than a window may take to connect.
        QElapsedTimer waited;
        waited.start();
        QVERIFY(waitUntil([&] { return waited.elapsed() > 1500; }));

        const QString json = QStringLiteral("{\"type\":1,\"id\":\"77\",\"password\":\"pw\"}");
        const int id = openWindow(json);
        QCOMPARE(id, before + 1);
        QCOMPARE(host()->childPid(id), spare);
        QCOMPARE(testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("sessionArguments"))).toString(), json);
        QCOMPARE(testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("echo"))).toMap().value("me").toInt(), id);
        QVERIFY(nameOf(spare) != KitNative::kSpareName);
        QVERIFY(testing::await(DesktopMultiWindow::getAllSubWindowIds()).contains(id));

        QVERIFY(waitUntil([&] { return host()->sparePid() > 0 && host()->sparePid() != spare; }));
        const qint64 nextSpare = host()->sparePid();
        QVERIFY(waitUntil([&] { return nameOf(nextSpare) == KitNative::kSpareName; }));
        const int next = openWindow(QStringLiteral("{}"));
        QCOMPARE(next, id + 1);
        QCOMPARE(host()->childPid(next), nextSpare);

        // Turned off, the spare waiting ends of itself, with code 0.
        QVERIFY(waitUntil([&] { return host()->sparePid() > 0; }));
        QSignalSpy ended(host(), &KitHost::spareEnded);
        const qint64 last = host()->sparePid();
        host()->setKeepSpare(false);
        QCOMPARE(host()->sparePid(), 0);
        QVERIFY(ended.wait(15000) || !ended.isEmpty());
        QCOMPARE(ended.value(0).value(0).toInt(), 0);
        QVERIFY(waitUntil([&] { return !processAlive(last); }));
        host()->setConnectTimeout(30000);
    }

    // A spare that died, or would now be started differently, is not used:
    // the window starts as a process of its own, with no error.
    void aSpareThatNoLongerFitsIsNotUsed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("died") << "died";
        QTest::newRow("environment changed") << "environment";
        QTest::newRow("program changed") << "program";
    }

    void aSpareThatNoLongerFitsIsNotUsed()
    {
        QFETCH(QString, change);
        host()->setKeepSpare(true);
        const qint64 spare = host()->sparePid();
        QVERIFY(spare > 0);
        QVERIFY(waitUntil([&] { return nameOf(spare) == KitNative::kSpareName; }));
        const QString copy = QDir::temp().filePath(QStringLiteral("kit_peer_copy_%1").arg(QCoreApplication::applicationPid()));
        if (change == QLatin1String("died")) {
            // Dead, though the host may not have seen it end yet.
            ::kill(pid_t(spare), SIGKILL);
            QVERIFY(waitUntil([&] { return !processAlive(spare); }));
        } else if (change == QLatin1String("environment")) {
            qputenv("KIT_PEER_CHANGED", "1");
        } else {
            QFile::remove(copy);
            QVERIFY(QFile::copy(QStringLiteral(KIT_PEER_PATH), copy));
            KitNative::instance().setChildProgram(copy);
        }
        const int id = openWindow(QStringLiteral("{}"));
        qunsetenv("KIT_PEER_CHANGED");
        KitNative::instance().setChildProgram(QStringLiteral(KIT_PEER_PATH));
        QVERIFY(id > 0);
        QVERIFY(host()->childPid(id) != spare);
        QCOMPARE(testing::await(DesktopMultiWindow::invokeMethod(id, QStringLiteral("echo"))).toMap().value("me").toInt(), id);
        QVERIFY(waitUntil([&] { return !processAlive(spare); }));
        host()->setKeepSpare(false);
        QFile::remove(copy);
    }

    // A main instance that ends, however it ends, takes its spare along,
    // and the spare ends without a word.
    void theSpareEndsWithTheMainInstance_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("terminated") << int(SIGTERM);
        QTest::newRow("killed") << int(SIGKILL);
    }

    void theSpareEndsWithTheMainInstance()
    {
        QFETCH(int, signal);
        // What the spare writes after the main instance is gone lands in the
        // same file.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile log(dir.filePath(QStringLiteral("output")));
        QProcess mainInstance;
        mainInstance.setProcessChannelMode(QProcess::MergedChannels);
        mainInstance.setStandardOutputFile(log.fileName());
        mainInstance.setProgram(QStringLiteral(KIT_PEER_PATH));
        mainInstance.setArguments({QStringLiteral("--host-spare")});
        mainInstance.start();
        QVERIFY(mainInstance.waitForStarted());
        const auto output = [&] {
            log.open(QIODevice::ReadOnly);
            const QByteArray all = log.readAll();
            log.close();
            return all;
        };
        qint64 spare = 0;
        QVERIFY(waitUntil([&] {
            // The whole line of digits among what Qt may say first.
            const QList<QByteArray> lines = output().split('\n');
            for (int i = 0; i + 1 < lines.size() && spare <= 0; ++i)
                spare = lines[i].trimmed().toLongLong();
            return spare > 0;
        }));
        QVERIFY(waitUntil([&] { return nameOf(spare) == KitNative::kSpareName; }));
        ::kill(pid_t(mainInstance.processId()), signal);
        QVERIFY(mainInstance.waitForFinished(5000));
        QVERIFY(waitUntil([&] { return !processAlive(spare); }));
        QVERIFY2(!output().contains("multi-window kit"), output().constData());
    }

    void childrenEndWithTheMainInstance()
    {
        QProcess mainInstance;
        mainInstance.setProgram(QStringLiteral(KIT_PEER_PATH));
        mainInstance.setArguments({QStringLiteral("--host"), QStringLiteral("2")});
        mainInstance.start();
        QVERIFY(mainInstance.waitForStarted());
        QList<qint64> pids;
        QVERIFY(waitUntil([&] {
            while (mainInstance.canReadLine())
                pids.push_back(mainInstance.readLine().trimmed().toLongLong());
            mainInstance.waitForReadyRead(10);
            return pids.size() == 2;
        }));
        for (qint64 pid : pids)
            QVERIFY(processAlive(pid));
        // Even a main instance that cannot clean up takes its windows along.
        ::kill(pid_t(mainInstance.processId()), SIGKILL);
        QVERIFY(mainInstance.waitForFinished(5000));
        for (qint64 pid : pids)
            QVERIFY2(waitUntil([&] { return !processAlive(pid); }), qPrintable(QString::number(pid)));
    }
};

QTEST_MAIN(TestKitProcess)
#include "test_kit_process.moc"
