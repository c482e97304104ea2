// The first run as a newcomer makes it, under its own X server: what
// scripts/run starts (scripts/start, without the build) brings up the
// stand-in servers, the client pointed at them and the simulated peers; a
// sign-in through the login dialog, by phone code and by QR code, then an
// ID and "连接" show a session window with the peer's moving picture, and
// a click on it reaches the peer. Every piece that does not start fails
// the test.
#include <QTest>

#include "isolated_instance.h"
#include "sim_journal.h"
#include "wait_until.h"
#include "xvfb_display.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <functional>
#include <memory>

// A step that failed has said why; the test ends there instead of going on
// to wait, step after step, for what can no longer come.
#define STEP(call)                      \
    do {                                \
        call;                           \
        if (QTest::currentTestFailed()) \
            return;                     \
    } while (false)

namespace {

// The middle of a window, where the peer's picture is.
QImage middleOf(const QImage& shot)
{
    return shot.copy(shot.width() / 2 - 100, shot.height() / 2 - 60, 200, 120);
}

double changed(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return 0.0;
    qint64 n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return double(n) / (a.width() * a.height());
}

} // namespace

class TestE2eFirstRun : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<testing::IsolatedInstance> instance;
    // A second start beside the first, in the same home.
    std::unique_ptr<testing::IsolatedInstance> other;

    static QString built(const QString& name) { return QCoreApplication::applicationDirPath() + "/" + name; }

    QString log() { return QString::fromUtf8(instance->output()); }

    // The first request of the client's that the servers refused, as the
    // client logged it: nothing listens on their port, or they answered
    // with an error status. Empty while there is none.
    QString refusedRequest()
    {
        static const QRegularExpression request(QStringLiteral("(?:account|configuration) request(?: \\S+)? status (\\d+) error (\\d+)"));
        constexpr int kConnectionRefused = 1; // QNetworkReply::ConnectionRefusedError
        for (auto it = request.globalMatch(log()); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1).toInt() >= 400 || (m.captured(1).toInt() == 0 && m.captured(2).toInt() == kConnectionRefused))
                return m.captured(0);
        }
        return {};
    }

    // How a step of the run ended. Once the servers refused a request,
    // what the step waits for can no longer come: the step ends then.
    enum class Step { Done,
                      Refused,
                      TimedOut };

    Step waitForStep(const std::function<bool()>& done, int ms)
    {
        Step end = Step::TimedOut;
        waitUntil([&] {
            if (done())
                end = Step::Done;
            else if (!refusedRequest().isEmpty())
                end = Step::Refused;
            return end != Step::TimedOut;
        },
                  ms);
        return end;
    }

    // Why a step failed, for its message: the refused request, or the
    // whole log.
    QString failure(const QString& what)
    {
        const QString refused = refusedRequest();
        return refused.isEmpty() ? what + ":\n" + log() : what + ": the servers refused a request (" + refused + "):\n" + log().right(3000);
    }

    // Waits for a line of the output that matches; its first group, or
    // the whole match. Empty when none came, also when the client ended or
    // the servers refused a request first.
    QString waitForLine(const QString& pattern, int ms = 30000)
    {
        const QRegularExpression re(pattern);
        QString found;
        waitForStep(
            [&] {
                const auto m = re.match(log());
                if (m.hasMatch())
                    found = m.lastCapturedIndex() >= 1 ? m.captured(1) : m.captured(0);
                return m.hasMatch() || !instance->running();
            },
            ms);
        return found;
    }

    // The main window: the instance's largest visible window (it also
    // maps a window of one pixel, which may come first in the list).
    QString mainWindow;

    QString largestWindow()
    {
        QString best;
        qint64 bestArea = 0;
        for (const QString& w : instance->visibleWindows()) {
            const auto m = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(instance->query({"getwindowgeometry", w}));
            const qint64 area = m.hasMatch() ? m.captured(1).toLongLong() * m.captured(2).toLongLong() : 0;
            if (area > bestArea)
                best = w, bestArea = area;
        }
        return bestArea >= 800 * 500 ? best : QString();
    }

    // The mean colour of a small square of the main window as drawn now.
    QColor colourAt(int x, int y) { return testing::meanColourAt(instance->picture(mainWindow), x, y); }
    static bool blue(const QColor& c) { return c.isValid() && c.blue() > c.red() + 80; }

    void click(int x, int y)
    {
        instance->click(x, y, mainWindow);
        QTest::qWait(300);
    }

    void type(const QString& text) { instance->run("xdotool", {"type", "--delay", "30", text}); }

    // A start of the demo in a home, to be started through scripts/start.
    std::unique_ptr<testing::IsolatedInstance> demoIn(const QString& root)
    {
        auto demo = std::make_unique<testing::IsolatedInstance>(built("vantiro"), root, xvfb.display());
        demo->env.insert("BUILD_DIR", QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath());
        // Whatever the calling shell had: the demo's own defaults.
        for (const char* name : {"TESSARO_SIM_PEER", "TESSARO_SIM_CURSOR_MOVES", "TESSARO_SIM_CURSOR_EVERY_MS", "VANTIRO_STANDIN_SERVERS",
                                 "VANTIRO_SERVERS_PORT", "VANTIRO_QR_CONFIRM_MS", "VANTIRO_OFFER_UPDATE"})
            demo->env.remove(name);
        return demo;
    }

    static QString startScript() { return QStringLiteral(VANTIRO_SOURCE_DIR "/scripts/start"); }

    // Starts the demo in a home of its own and waits for each piece.
    void startDemo()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        instance = demoIn(home->path());
        QVERIFY(instance->startThrough(startScript()));
        waitForTheDemo();
    }

    // The pieces of the demo that `instance` started: its servers and its
    // main window.
    void waitForTheDemo()
    {
        QVERIFY2(!waitForLine("\\[servers\\] serving on http://127\\.0\\.0\\.1:\\d+").isEmpty(),
                 qPrintable("the stand-in servers did not start:\n" + log()));
        QVERIFY2(!instance->waitForWindow().isEmpty(), qPrintable("the main window did not come:\n" + log()));
        QVERIFY2(waitUntil([&] { return !(mainWindow = largestWindow()).isEmpty(); }), qPrintable("the main window is not shown:\n" + log()));
    }

    // Opens the login dialog from the home page's account panel: pressed
    // again until the dialog asks the servers for its QR code.
    Step loginDialogAsksForItsQrCode()
    {
        const auto asked = [&] { return log().contains("[servers] QR code "); };
        return waitForStep(
            [&] {
                instance->click(100, 240, mainWindow); // "登录/注册"
                return waitForStep(asked, 3000) == Step::Done;
            },
            60000);
    }

    void openLoginDialog()
    {
        QVERIFY2(loginDialogAsksForItsQrCode() == Step::Done, qPrintable(failure("the login dialog did not ask for a QR code")));
    }

    void waitForSignedIn()
    {
        // The home page loads the account's avatar once it shows it signed in.
        QVERIFY2(!waitForLine("\\[servers\\] avatar sent").isEmpty(), qPrintable(failure("the account did not sign in")));
    }

    // Types an ID, presses "连接", and checks the session window's picture.
    void connectSeesAMovingPicture(const QString& id)
    {
        click(420, 273); // the ID field
        type(id);
        click(713, 273); // "连接"
        const QString title = QRegularExpression::escape(id + QString::fromUtf8(" - 远程桌面 - Vantiro"));
        QString window;
        QVERIFY2(waitUntil([&] {
                     window = instance->query({"search", "--onlyvisible", "--name", "^" + title + "$"}).section('\n', 0, 0);
                     return !window.isEmpty();
                 },
                           60000),
                 qPrintable("no session window:\n" + log()));
        // The simulated peer connects and sends moving frames.
        QImage first;
        QVERIFY2(waitUntil([&] { return !(first = middleOf(instance->picture(window))).isNull(); }), "no picture of the session window");
        // The peer sends its cursor before its first frame.
        QElapsedTimer sinceFirstCursor;
        sinceFirstCursor.start();
        const QString shots = qEnvironmentVariable("VANTIRO_SHOT_DIR");
        QVERIFY2(waitUntil([&] { return changed(first, middleOf(instance->picture(window))) > 0.3; }, 30000),
                 qPrintable("the session window shows no moving picture:\n" + log().right(3000)));
        if (!shots.isEmpty())
            instance->run("import", {"-window", "root", shots + "/e2e_first_run_session.png"});
        // A click on the picture reaches the peer. The client holds local
        // pointer input back for a second after each move of the peer's
        // own cursor, so a click may be held back once, never each time;
        // it lets the pointer through for the first two seconds after the
        // peer's first cursor position, which have to pass first, or a
        // peer that moves all the time would look as if clicks reached it.
        // That is the client's own rule on the real clock, so the test
        // waits for the client's time, not for the machine.
        QVERIFY(waitUntil([&] { return sinceFirstCursor.elapsed() > 2500; }));
        const QImage shot = instance->picture(window);
        QVERIFY(!shot.isNull());
        QVERIFY2(waitUntil(
                     [&] {
                         instance->click(shot.width() / 2, shot.height() / 2, window);
                         return waitUntil([&] { return peerSawAClick(); }, 3000);
                     },
                     60000),
                 qPrintable("no click reached the peer:\n" + log().right(3000)));
    }

    // Whether the simulated peer behind one of the session windows got a
    // press of the left button.
    bool peerSawAClick()
    {
        for (int windowId = 1; windowId <= 4; ++windowId)
            for (const QJsonValue& session : instance->simSessions(windowId))
                for (const QString& e : testing::only(testing::inputJournal(session.toObject()), "mouse "))
                    if (e.endsWith(" down"))
                        return true;
        return false;
    }

    // The stand-in servers the demo's start started: a child of the
    // script's shell, which stays beside the client.
    QList<int> serversOfTheDemo()
    {
        QList<int> servers;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            QFile stat("/proc/" + entry + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QString s = QString::fromUtf8(stat.readAll());
            const QStringList fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
            if (fields.value(1).toLongLong() == instance->process().processId()
                && QFileInfo(QFileInfo("/proc/" + entry + "/exe").symLinkTarget()).fileName() == QLatin1String("vantiro-servers"))
                servers << entry.toInt();
        }
        return servers;
    }

    // What the demo's start points the client with: the servers' address,
    // the preferences "account-api-server" and "config-server", the core's
    // option "api-server", and the API-server user's token.
    QStringList serverSettings()
    {
        const auto json = [&](const QString& file) {
            QFile f(instance->path(file));
            return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
        };
        QFile address(instance->path("state/servers/address"));
        const QString base = address.open(QIODevice::ReadOnly) ? QString::fromUtf8(address.readAll()).trimmed() : QString();
        const QJsonObject preferences = json("config/vantiro/preferences.json");
        return {base, preferences.value("account-api-server").toString(), preferences.value("config-server").toString(),
                json("state/options.json").value("api-server").toString(), json("state/local.json").value("access_token").toString()};
    }

    // The servers end with the client.
    void stopDemo()
    {
        const QList<int> servers = serversOfTheDemo();
        QCOMPARE(servers.size(), 1);
        instance->stop();
        QVERIFY2(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1/exe").arg(servers.first())); }, 20000),
                 "the stand-in servers outlived the client");
    }

private slots:
    void initTestCase()
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(QStringLiteral("needs %1").arg(tool)));
        for (const char* file : {"vantiro", "vantiro-hand-over", "libdeskui.so", "libtessaro.so", "vantiro-servers"})
            QVERIFY2(QFile::exists(built(file)), qPrintable(QStringLiteral("%1 is not built").arg(file)));
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));
    }

    void signInByPhoneCodeAndConnect()
    {
        STEP(startDemo());
        STEP(openLoginDialog());
        // "手机号登录", pressed again until the phone tab is drawn (its blue
        // "登录"): the tab's fields are shown a turn of the client's event
        // loop after the press, and a click that a loaded client takes in
        // the same turn finds no field under it.
        QVERIFY2(waitUntil(
                     [&] {
                         instance->click(485, 113, mainWindow);
                         return waitUntil([&] { return blue(colourAt(410, 327)); }, 5000);
                     },
                     60000),
                 qPrintable("the phone tab is not shown:\n" + log()));
        click(350, 191);
        type("13800000000");
        // "发送验证码", pressed again until a code is sent (a press during
        // the countdown sends nothing).
        QString code;
        waitForStep(
            [&] {
                instance->click(533, 191, mainWindow);
                return !(code = waitForLine("\\[servers\\] SMS code for 13800000000: (\\d{6})", 5000)).isEmpty();
            },
            60000);
        QVERIFY2(!code.isEmpty(), qPrintable(failure("no code was sent")));
        click(350, 259);
        type(code);
        click(410, 327); // "登录"
        STEP(waitForSignedIn());
        STEP(connectSeesAMovingPicture("987654321"));
        stopDemo();
    }

    void signInByQrCodeAndConnect()
    {
        STEP(startDemo());
        STEP(openLoginDialog());
        // The dialog opens on the QR tab; the stand-in confirms the scan and
        // the dialog's poll signs in.
        QVERIFY2(!waitForLine("\\[servers\\] QR code \\d+ scanned").isEmpty(), qPrintable(failure("the QR code was not scanned")));
        STEP(waitForSignedIn());
        STEP(connectSeesAMovingPicture("123456789"));
        stopDemo();
    }

    // A second scripts/start while the demo runs (its user closed the
    // window and wants it back) only hands over to the running main
    // instance: the first start's servers go on and the settings keep
    // pointing at them, so the running client still reaches them; the main
    // window comes forward.
    void secondStartLeavesTheRunningDemoAlone()
    {
        STEP(startDemo());
        const QList<int> servers = serversOfTheDemo();
        QCOMPARE(servers.size(), 1);
        // The client writes files of its own as it runs; what the demo's
        // start wrote are the settings that name its servers, and their
        // address.
        QVERIFY2(waitUntil([&] { return log().contains("Bring window 'null' on top"); }), qPrintable(log()));
        const QStringList before = serverSettings();
        const QString address = before.value(0);
        QVERIFY2(address.startsWith("http://127.0.0.1:"), qPrintable(address));
        QCOMPARE(before.mid(1, 3), (QStringList {address, address, address}));
        const int shownBefore = log().count("Bring window 'null' on top");
        // The focus goes elsewhere, to be given back by the hand-over. The X
        // server takes a focus request only with a time after its last focus
        // change, and the client's time is that of the last event it got:
        // the pointer passes over the window, as a user's would.
        instance->run("xdotool", {"windowfocus", "--sync", instance->query({"search", "--maxdepth", "0", ""})});
        QVERIFY(instance->query({"getwindowfocus"}) != mainWindow);
        instance->run("xdotool", {"mousemove", "--window", mainWindow, "20", "20"});
        instance->run("xdotool", {"mousemove", "--window", mainWindow, "300", "200"});

        QProcess second;
        second.setProcessEnvironment(instance->env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(VANTIRO_SOURCE_DIR "/scripts/start"), QStringList());
        const bool ended = second.waitForFinished(60000);
        const QString secondLog = QString::fromUtf8(second.readAll());
        if (!ended)
            second.kill();
        QVERIFY2(ended, qPrintable("the second start did not end:\n" + secondLog));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, qPrintable(secondLog));
        QVERIFY2(!secondLog.contains("[servers]"), qPrintable("the second start started servers:\n" + secondLog));

        QVERIFY2(waitUntil([&] { return log().count("Bring window 'null' on top") > shownBefore; }),
                 qPrintable("the running main instance did not bring its window forward:\n" + log().right(3000)));
        QVERIFY2(waitUntil([&] { return instance->query({"getwindowfocus"}) == mainWindow; }),
                 qPrintable("the main window has no focus: " + instance->query({"getwindowfocus"})));
        QVERIFY(instance->visibleWindows().contains(mainWindow));
        QCOMPARE(serversOfTheDemo(), servers);
        QCOMPARE(serverSettings(), before);
        // A start of another role beside the running demo (--cm) is told
        // so, and scripts/start then starts it on the demo's servers.
        QProcess other;
        other.setProcessEnvironment(instance->env);
        other.start(built("vantiro-hand-over"), {"--cm"});
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 3);
        // The servers the settings name still answer.
        QTcpSocket socket;
        const QUrl url(address);
        socket.connectToHost(url.host(), quint16(url.port()));
        QVERIFY2(socket.waitForConnected(10000), qPrintable(address + ": " + socket.errorString()));
        stopDemo();
    }

    // Two starts close together (a double click on a launcher, say) make
    // one demo: the later one waits until the first one's client is the
    // main instance and hands over to it; it starts no servers and writes
    // no setting. The settings name the servers that run, and the client
    // reaches them: the login dialog gets its QR code.
    void twoStartsAtOnceMakeOneDemo()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        instance = demoIn(home->path());
        other = demoIn(home->path());
        QVERIFY(instance->startThrough(startScript()));
        QVERIFY(other->startThrough(startScript()));
        QVERIFY2(waitUntil([&] { return !instance->running() || !other->running(); }, 120000),
                 qPrintable("neither start ended:\n" + log() + "\nthe other start:\n" + QString::fromUtf8(other->output())));
        if (!instance->running())
            std::swap(instance, other);
        const QString laterLog = QString::fromUtf8(other->output());
        QCOMPARE(other->process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(other->process().exitCode() == 0, qPrintable("the later start did not hand over:\n" + laterLog));
        QVERIFY2(!laterLog.contains("[servers]"), qPrintable("the later start started servers of its own:\n" + laterLog));

        STEP(waitForTheDemo());
        QCOMPARE(serversOfTheDemo().size(), 1);
        const QStringList settings = serverSettings();
        const QString address = settings.value(0);
        QVERIFY2(address.startsWith("http://127.0.0.1:"), qPrintable(address));
        QCOMPARE(settings.mid(1, 3), (QStringList {address, address, address}));
        QVERIFY2(log().contains("[servers] serving on " + address), qPrintable("the settings name servers of another start:\n" + log()));
        STEP(openLoginDialog());
        stopDemo();
    }

    // Servers that started and then refuse (nothing listens any more on
    // the port the settings name) end the step that waits on them at once,
    // instead of its whole time, and its failure names the refused request.
    void aRefusedRequestEndsTheStep()
    {
        STEP(startDemo());
        const QList<int> servers = serversOfTheDemo();
        QCOMPARE(servers.size(), 1);
        ::kill(servers.first(), SIGTERM);
        QVERIFY(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1/exe").arg(servers.first())); }, 20000));
        const Step end = loginDialogAsksForItsQrCode();
        QVERIFY2(end == Step::Refused, qPrintable(QStringLiteral("the step ended %1:\n").arg(end == Step::Done ? "done" : "by its time") + log()));
        QVERIFY2(failure("the login dialog did not ask for a QR code").contains("the servers refused a request (account request "),
                 qPrintable(failure("the login dialog did not ask for a QR code")));
    }

    void cleanup()
    {
        if (other)
            other->stop();
        other.reset();
        if (instance)
            instance->stop();
    }

    void cleanupTestCase() { xvfb.stop(); }
};

QTEST_GUILESS_MAIN(TestE2eFirstRun)
#include "test_e2e_first_run.moc"
