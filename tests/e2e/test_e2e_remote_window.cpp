// The remote-desktop window for real: window processes of the host runner
// on the test's own X server, over the stand-in core's simulated peers.
// A link given to the main instance opens a window that shows the peer's
// moving picture and cursor; a key and a click reach the peer; a second
// link becomes a second tab; the window asks before it closes both and
// stores each peer's canvas. Then this test plays the main instance's part
// in the multi-window kit and moves a tab into a window of its own: the
// old window keeps the core session open and lets go of the peer.
#include "await_task.h"
#include "desktop_multi_window.h"
#include "isolated_instance.h"
#include "json_files.h"
#include "kit_host.h"
#include "kit_native.h"
#include "own_x_server_instance.h"
#include "sim_journal.h"
#include "wait_until.h"
#include "window_pictures.h"
#include "x_input_focus.h"
#include "xvfb_display.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <optional>

namespace {

using testing::built;
using testing::changed;
using testing::grab;
using testing::lightShare;
using testing::middleOf;

QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString titleOf(const QString& peerId)
{
    return peerId + QString::fromUtf8(" - 远程桌面 - Vantiro");
}

// The blue most pixels of the middle have: each simulated peer tints its
// whole picture's blue with a value of its own.
int tintOf(const QImage& shot)
{
    QMap<int, int> counts;
    const QImage middle = middleOf(shot);
    for (int y = 0; y < middle.height(); ++y)
        for (int x = 0; x < middle.width(); ++x)
            ++counts[qBlue(middle.pixel(x, y))];
    int best = -1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (best < 0 || it.value() > counts.value(best))
            best = it.key();
    return best;
}

// The peer's picture changes while the test looks at it.
bool pictureMoves(const QString& window)
{
    const QImage first = middleOf(grab(window));
    return waitUntil([&] { return changed(first, middleOf(grab(window))) > 0.5; }, 15000);
}

// The top left corner of a square of `side` pixels in exactly `color`:
// no such square lies in the simulated peers' pictures, whose red rises
// from left to right.
std::optional<QPoint> findSquare(const QImage& shot, QRgb color, int side)
{
    for (int y = 0; y + side <= shot.height(); y += side / 2) {
        for (int x = 0; x + side <= shot.width(); x += side / 2) {
            if ((shot.pixel(x, y) & 0xFFFFFF) != (color & 0xFFFFFF))
                continue;
            // Walk back to the square's corner, then check it whole.
            int x0 = x, y0 = y;
            while (x0 > 0 && (shot.pixel(x0 - 1, y0) & 0xFFFFFF) == (color & 0xFFFFFF))
                --x0;
            while (y0 > 0 && (shot.pixel(x0, y0 - 1) & 0xFFFFFF) == (color & 0xFFFFFF))
                --y0;
            if (x0 + side > shot.width() || y0 + side > shot.height())
                continue;
            bool whole = true;
            for (int j = 0; j < side && whole; ++j)
                for (int i = 0; i < side && whole; ++i)
                    whole = (shot.pixel(x0 + i, y0 + j) & 0xFFFFFF) == (color & 0xFFFFFF);
            if (whole)
                return QPoint(x0, y0);
        }
    }
    return std::nullopt;
}

void saveShot(const QImage& shot, const QString& name)
{
    const QString dir = qEnvironmentVariable("E2E_SHOTS");
    if (!dir.isEmpty())
        shot.save(dir + QLatin1Char('/') + name);
}

// The keys and buttons a peer got.
QStringList journalOf(const QJsonObject& session)
{
    return testing::only(testing::inputJournal(session), QStringList {"key ", "mouse "});
}

// The simulated peer's cursor (id 1): a square of 16 pixels with a
// transparent rim.
constexpr QRgb kPeerCursor = 0xFF2060E0;
constexpr int kCursorSide = 14;

} // namespace

class TestE2eRemoteWindow : public QObject {
    Q_OBJECT

    // The main instance, under the test's X server and in folders of its
    // own; the tools, and the windows this test starts itself, share its
    // environment.
    testing::IsolatedInstance& main_;

    QByteArray mainLog() { return main_.output(); }
    QString stateDir() const { return main_.path("state"); }

    QList<int> windowProcesses() const { return main_.children(); }

    QJsonArray sessionsOf(int windowId) const { return main_.simSessions(windowId); }
    QJsonArray sim(int windowId, const QJsonObject& message) const { return main_.simSessions(windowId, message); }

    QJsonObject sessionOf(int windowId, const QString& sessionId) const
    {
        for (const QJsonValue& v : sessionsOf(windowId))
            if (v.toObject().value("session").toString() == sessionId)
                return v.toObject();
        return {};
    }

    // The visible window with exactly this title.
    QString windowTitled(const QString& title) const
    {
        return main_.query({"search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(title) + "$"}).section('\n', 0, 0);
    }

    // The visible window of a process, once it shows one.
    QString windowOf(qint64 pid) const
    {
        QString w;
        waitUntil([&] { return !(w = main_.query({"search", "--onlyvisible", "--pid", QString::number(pid)}).section('\n', 0, 0)).isEmpty(); },
                  15000);
        return w;
    }

    // Presses at a point of a window, in its own coordinates.
    void click(const QString& window, QPoint at, int button = 1) const
    {
        main_.run("xdotool", {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click", QString::number(button)});
    }

    QRect geometryOf(const QString& window) const
    {
        // "Position: x,y (screen: 0)" and "Geometry: w x h" lines.
        const QString g = main_.query({"getwindowgeometry", window});
        const QRegularExpressionMatch pos = QRegularExpression("Position: (\\d+),(\\d+)").match(g);
        const QRegularExpressionMatch size = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(g);
        return QRect(pos.captured(1).toInt(), pos.captured(2).toInt(), size.captured(1).toInt(), size.captured(2).toInt());
    }

public:
    explicit TestE2eRemoteWindow(testing::IsolatedInstance& main) :
        main_(main) { }

private slots:
    void initTestCase()
    {
        for (const char* file : {"vantiro", "libdeskui.so", "libtessaro.so", "tessaro-sim"})
            if (!QFile::exists(built(file)))
                QSKIP(qPrintable(QStringLiteral("%1 is not built").arg(file)));
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("needs xdotool");
        // Confirming before several tabs close is on.
        testing::writeJsonFile(stateDir() + "/local.json", {{"enable-confirm-closing-tabs", "Y"}});
    }

    void linkOpensTheWindowWithThePeer()
    {
        QVERIFY(main_.start({"brisko://connect/123456789"}));
        QString window;
        QVERIFY2(waitUntil([&] { return !(window = windowTitled(titleOf("123456789"))).isEmpty(); }, 30000), mainLog().constData());
        QCOMPARE(windowProcesses().size(), 1);
        QVERIFY2(pictureMoves(window), "the peer's picture does not move");
    }

    // Real key and button events (XTEST) on the picture reach the peer.
    void keyAndClickReachThePeer()
    {
        const QString window = windowTitled(titleOf("123456789"));
        QVERIFY(!window.isEmpty());
        // No window manager here: the window is given the focus directly.
        QVERIFY2(testing::focusXWindow(window, main_.env), qPrintable("the focus stays on " + testing::xInputFocus(main_.env)));
        const QRect g = geometryOf(window);
        click(window, QPoint(g.width() / 2, g.height() / 2));
        main_.run("xdotool", {"key", "a"});
        QStringList journal;
        auto released = [&] {
            const QJsonArray sessions = sessionsOf(1);
            journal = sessions.isEmpty() ? QStringList() : journalOf(sessions.first().toObject());
            return journal.contains("key VK_A up");
        };
        QVERIFY2(waitUntil(released, 10000), qPrintable(journal.join(", ")));
        QCOMPARE(journal, (QStringList {"mouse left down", "mouse left up", "key VK_A down", "key VK_A up"}));
    }

    // The peer's user points somewhere: the window draws the peer's cursor
    // there (the display does not embed it, the peer's stored toggle shows
    // it), and follows it. After the click, as the peer's moves hold local
    // pointer input back for a while.
    void peersCursorIsDrawnAndFollowed()
    {
        const QString window = windowTitled(titleOf("123456789"));
        QVERIFY(!window.isEmpty());
        sim(1, {{"sim", "peer_event"}, {"event", QJsonObject {{"name", "cursor_position"}, {"x", "100"}, {"y", "80"}}}});
        std::optional<QPoint> first;
        QVERIFY2(waitUntil([&] { return (first = findSquare(grab(window), kPeerCursor, kCursorSide)).has_value(); }, 10000),
                 "the peer's cursor is not drawn");
        sim(1, {{"sim", "peer_event"}, {"event", QJsonObject {{"name", "cursor_position"}, {"x", "300"}, {"y", "180"}}}});
        std::optional<QPoint> second;
        auto moved = [&] {
            second = findSquare(grab(window), kPeerCursor, kCursorSide);
            return second && *second != *first;
        };
        QVERIFY(waitUntil(moved, 10000));
        QVERIFY2(second->x() > first->x() && second->y() > first->y(), "the cursor moved the other way");
        saveShot(grab(window), "e2e-remote-window.png");
    }

    // A second link goes to the open window: a second tab, no second
    // window process.
    void secondPeerOpensASecondTab()
    {
        const QString window = windowTitled(titleOf("123456789"));
        QVERIFY(!window.isEmpty());
        const int firstTint = tintOf(grab(window));
        QProcess second;
        second.setProcessEnvironment(main_.env);
        second.start(main_.program(), {"brisko://connect/222222222"});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        // The new tab is selected and names the window.
        QVERIFY2(waitUntil([&] { return windowTitled(titleOf("222222222")) == window; }, 20000), mainLog().right(3000).constData());
        QVERIFY(waitUntil([&] { return sessionsOf(1).size() == 2; }, 10000));
        QCOMPARE(windowProcesses().size(), 1);
        QVERIFY2(pictureMoves(window), "the second peer's picture does not move");
        // The selected tab shows its own peer.
        QVERIFY2(waitUntil([&] { return tintOf(grab(window)) != firstTint; }, 10000), "the second tab shows the first peer's picture");
        saveShot(grab(window), "e2e-remote-two-tabs.png");
    }

    // The window's close button with two tabs asks first; confirmed, both
    // sessions close and each peer's canvas is stored.
    void closingTwoTabsAsksFirst()
    {
        const QString window = windowTitled(titleOf("222222222"));
        QVERIFY(!window.isEmpty());
        QCOMPARE(testing::readJsonFile(stateDir() + "/local.json").value("enable-confirm-closing-tabs").toString(), QString("Y"));
        const QRect g = geometryOf(window);
        click(window, QPoint(g.width() - 14, 14));
        // The question covers the middle of the picture with its light
        // face, which does not move.
        auto still = [&] {
            const QImage before = middleOf(grab(window));
            QTest::qWait(300);
            const QImage after = middleOf(grab(window));
            return changed(before, after) == 0.0 && lightShare(after) > 0.5;
        };
        QVERIFY2(waitUntil(still, 30000), "no question came");
        saveShot(grab(window), "e2e-remote-close-question.png");
        QVERIFY(windowProcesses().size() == 1);
        // Enter answers "OK". The key goes where the X server has the
        // focus, which no window manager keeps on the window here: the
        // window is given it first, and the key typed once it has it.
        QVERIFY2(testing::focusXWindow(window, main_.env), qPrintable("the focus stays on " + testing::xInputFocus(main_.env)));
        main_.run("xdotool", {"key", "Return"});
        // Closing stores both canvases and ends both sessions before the
        // window process goes: slow on a loaded machine.
        const auto journals = [&] {
            QStringList out;
            for (const QJsonValue& s : sessionsOf(1))
                out << journalOf(s.toObject()).join(", ");
            const QImage shot = grab(window);
            return QStringLiteral("question shown: %1; focus on %2 (the window: %3); what the peers got: %4")
                .arg(shot.isNull() ? QStringLiteral("no window") : lightShare(middleOf(shot)) > 0.5 ? QStringLiteral("yes")
                                                                                                    : QStringLiteral("no"),
                     testing::xInputFocus(main_.env), window, out.join("; "));
        };
        QVERIFY2(waitUntil([&] { return windowProcesses().isEmpty(); }, 60000), qPrintable(journals()));
        // "OK" with the box left ticked stores the option as on.
        QVERIFY(!testing::readJsonFile(stateDir() + "/local.json").contains("enable-confirm-closing-tabs"));
        const QJsonObject peers = testing::readJsonFile(stateDir() + "/peers.json");
        for (const char* peer : {"123456789", "222222222"}) {
            const QString record = peers.value(peer).toObject().value("ui").toObject().value("canvas").toString();
            const QJsonObject canvas = QJsonDocument::fromJson(record.toUtf8()).object();
            QVERIFY2(canvas.contains("scale"), qPrintable(QString::fromLatin1(peer) + ": " + compact(peers)));
        }
    }

    // This test in the main instance's place: it opens a window with two
    // tabs and starts another that takes one of the sessions over, as a
    // moved tab would be opened.
    void handedOverTabKeepsItsCoreSession()
    {
        stopMain();
        // Each window's debug output to a file of its own.
        const QString logs = main_.path("logs");
        QDir().mkpath(logs);
        const QString wrapper = main_.path("window.sh");
        {
            QFile f(wrapper);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nexec '" + QFile::encodeName(built("vantiro")) + "' \"$@\" 2>>'" + QFile::encodeName(logs)
                    + "/window-'\"$2\".log\n");
        }
        QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        KitNative::instance().setChildProgram(wrapper);
        QVERIFY(KitNative::instance().ensureHost());
        auto windowLog = [&](int id) {
            QFile f(logs + QStringLiteral("/window-%1.log").arg(id));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        auto open = [&](const QJsonObject& args) {
            const auto window = testing::await(DesktopMultiWindow::createWindow(compact(args)));
            const int id = window->windowId();
            return waitUntil([&] { return KitNative::instance().host()->isConnected(id); }) ? id : -1;
        };
        auto call = [](int window, const QString& method, const QVariant& args = {}) {
            return testing::await(DesktopMultiWindow::invokeMethod(window, method, args));
        };

        const int a = open({{"type", 1}, {"id", "444444444"}});
        QVERIFY(a > 0);
        call(a, "new_remote_desktop", compact({{"id", "555555555"}}));
        QCOMPARE(call(a, "get_remote_list").toString(), QString("444444444,555555555"));
        QVERIFY(waitUntil([&] { return sessionsOf(a).size() == 2; }, 15000));
        const QString list = call(a, "get_session_id_list").toString();
        const QString moved = list.section(';', 1, 1).section(',', 1, 1);
        QVERIFY2(!QUuid(moved).isNull(), qPrintable(list));

        const int b = open({{"type", 1}, {"id", "555555555"}, {"session_id", moved}, {"tab_window_id", a}});
        QVERIFY(b > 0);
        // The old window gives the tab up once the new one asked for the
        // session's data; the core session stays open in it.
        QVERIFY2(waitUntil([&] { return call(a, "get_remote_list").toString() == "444444444"; }, 15000), windowLog(a).right(3000).constData());
        QCOMPARE(call(b, "get_session_id_list").toString(), "555555555," + moved);
        const QByteArray disposed = "REMOTE PAGE disposed session " + moved.toUtf8() + " 555555555, core session kept open";
        QVERIFY2(waitUntil([&] { return windowLog(a).contains(disposed); }, 10000), windowLog(a).right(3000).constData());
        QVERIFY2(!sessionOf(a, moved).isEmpty(), "the old window's core closed the session");
        QVERIFY(!sessionOf(b, moved).isEmpty());
        // The old window still shows its other peer; the new one the moved
        // peer's picture.
        const QString oldWindow = windowOf(KitNative::instance().host()->childPid(a));
        const QString newWindow = windowOf(KitNative::instance().host()->childPid(b));
        QVERIFY(!oldWindow.isEmpty() && !newWindow.isEmpty());
        QVERIFY(waitUntil([&] { return windowTitled(titleOf("555555555")) == newWindow; }, 15000));
        QVERIFY(waitUntil([&] { return windowTitled(titleOf("444444444")) == oldWindow; }, 15000));
        QVERIFY2(pictureMoves(newWindow), "the moved tab shows no picture");
        saveShot(grab(newWindow), "e2e-remote-moved-tab.png");
        QVERIFY(KitNative::instance().host()->liveWindowIds().contains(a));
    }

    void cleanupTestCase()
    {
        stopMain();
        if (KitHost* host = KitNative::instance().host())
            host->shutdownChildren();
    }

private:
    void stopMain() { main_.stop(); }
};

// The test's own X server, so that the windows are real and this test can
// look at them; none without Xvfb.
int main(int argc, char** argv)
{
    if (!testing::XvfbDisplay::hasCjkFont())
        qWarning("no CJK font (scripts/deps installs one): the toolbar's texts draw as boxes in the screenshots");
    // Room for a session window's first size (1300 x 740) as it is.
    return testing::runInstanceOnOwnXServer(argc, argv, QSize(1600, 900), "vantiro", [&](testing::IsolatedInstance& main) {
        testing::simulateSmallPeer(main.env);
        // The window processes are counted: no spare among them.
        main.env.insert("VANTIRO_SPARE_WINDOW", "0");
        main.env.insert("TESSARO_SIM_PROFILES", R"({"123456789":{"own_picture":true,"toggles":{"show-remote-cursor":true}},
                                                 "*":{"own_picture":true}})");
        // The windows this test starts in the main instance's place get the
        // same.
        main.shareEnvironment();
        TestE2eRemoteWindow t(main);
        return QTest::qExec(&t, argc, argv);
    });
}

#include "test_e2e_remote_window.moc"
