// The kit's native side over real processes: this test is the hosting
// (main) instance; its windows are processes of the kit_peer program.
#include "await_task.h"
#include "desktop_multi_window.h"
#include "kit_codec.h"
#include "kit_error.h"
#include "kit_host.h"
#include "kit_native.h"
#include "wait_until.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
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
