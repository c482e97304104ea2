/*
 * Tests the multi-window manager against fakes. Each test builds a Rig, which hands a fake kit,
 * main window and core, plus a global state, to a fresh manager. The test then seeds the manager's
 * window lists and active/inactive sets directly and scripts the fakes' answers. It runs one
 * coroutine to completion with testing::await and compares the call strings each fake recorded.
 * Together the tests cover session-argument JSON, where a new session goes, forgetting gone
 * windows, the active registry, raising windows, connecting, closing sub-windows under failures
 * and window titles.
 */
#include <QTest>

#include "await_task.h"
#include "brisko_multi_window_manager.h"
#include "fakes.h"
#include "kit_vocabulary.h"
#include "main_window_actions.h"
#include "main_window_method_handler.h"
#include "state_global.h"

namespace {

// Owns every fake and the state the manager is wired to. The manager is built last, in the
// constructor, because its services point at the rig's own members. Tests use each rig in place as
// a local.
struct Rig {
    std::shared_ptr<FakeKit> kit = std::make_shared<FakeKit>();
    std::shared_ptr<FakeMainWindow> main = std::make_shared<FakeMainWindow>();
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    StateGlobal state;
    // Starts as a main-desktop instance. Tests edit its fields after construction, and the manager
    // sees the edits through the instance callback.
    InstanceContext me {DesktopType::main, std::nullopt, std::nullopt, {}};
    std::unique_ptr<BriskoMultiWindowManager> m;

    // labelOf turns a peer id into the label used in titles (windowNames maps "1" to "Office").
    // showInBox receives the id shown in the connect box; both default to empty functions.
    explicit Rig(BriskoMultiWindowManager::LabelOf labelOf = {}, std::function<void(const QString&)> showInBox = {})
    {
        WindowServices s;
        s.kit = kit;
        s.mainWindow = main;
        s.core = core;
        // The rig keeps ownership of the state; the manager gets only its address.
        s.state = &state;
        // Reads me at each call rather than copying it once, so connect can switch the desktop
        // type and windowNames the window type after the manager exists.
        s.instance = [this] { return me; };
        s.showInConnectBox = std::move(showInBox);
        m = std::make_unique<BriskoMultiWindowManager>(s, std::move(labelOf));
    }
};

// The main window's actions that reach the manager, as the root binds them.
class ManagerActions : public MainWindowActions {
public:
    // Forwards the main window's manager-facing actions straight to the manager, so the method
    // handler's routing can be tested against real list changes.
    explicit ManagerActions(BriskoMultiWindowManager& m) :
        m_(m) { }
    // nullopt means the main window, as the windowOnTop test shows by restoring and focusing the
    // fake main window.
    QCoro::Task<> windowOnTop() override { co_await m_.windowOnTop(std::nullopt); }
    // Screen placement and rebuilding play no part in these tests, so they answer nothing and do
    // nothing.
    std::optional<Screen> mainWindowScreen() override { return std::nullopt; }
    void rebuild() override { }
    QCoro::Task<> registerActiveWindow(int id) override { co_await m_.registerActiveWindow(id); }
    QCoro::Task<> unregisterActiveWindow(int id) override { co_await m_.unregisterActiveWindow(id); }
    QCoro::Task<> connectMainDesktop(QString id, std::optional<bool> relay, bool ft, bool tcp, bool rdp) override
    {
        co_await m_.connectMainDesktop(id, relay, ft, tcp, rdp);
    }

private:
    BriskoMultiWindowManager& m_;
};

// Per window id, the close request that fails for it.
using Failing = QMap<int, QString>;

// Expected arguments for remote desktop (type 1) to peer P with nothing else given. Password and
// forceRelay are written as explicit nulls, in the order type, id, password, forceRelay.
const QString kArgs = R"({"type":1,"id":"P","password":null,"forceRelay":null})";
// The quote inside the id 1"2 stays escaped in the JSON, and a switch uuid adds a switch_uuid key
// after forceRelay.
const QString kArgsQuoted = "{\"type\":1,\"id\":\"1\\\"2\",\"password\":\"pw\",\"forceRelay\":true,\"switch_uuid\":\"sw\"}";
// Port forward is type 3; forceRelay false is written as false, and the last argument adds isRDP
// after it.
const QString kArgsRdp = R"({"type":3,"id":"P","password":null,"forceRelay":false,"isRDP":true})";
// The fake kit records a request as "invoke <window> <method> <args>"; here file transfer (type 2)
// goes to window 4.
const QString kSendFt = R"(invoke 4 new_file_transfer {"type":2,"id":"Q","password":"pw","forceRelay":true})";
// The spaces of "123 456 789" are gone and forceRelay is false. "-> 1" is the window id the fake
// kit handed back.
const QString kCreate = R"(createWindow {"type":1,"id":"123456789","password":null,"forceRelay":false} -> 1)";
// Same request after the core returned a changed id; relay is then forced to true.
const QString kCreateRelay = R"(createWindow {"type":1,"id":"123456789x","password":null,"forceRelay":true} -> 1)";

} // namespace

class TestMultiWindowManager : public QObject {
    Q_OBJECT
private slots:
    // sessionArgs takes type, id, password, forceRelay, switch uuid and the RDP flag in that
    // order. Absent optional keys beyond forceRelay are left out, while password and forceRelay
    // always appear.
    void sessionArgsKeepTheirOrder()
    {
        QCOMPARE(BriskoMultiWindowManager::sessionArgs(WindowType::RemoteDesktop, "P", std::nullopt, std::nullopt,
                                                       std::nullopt, std::nullopt),
                 kArgs);
        QCOMPARE(BriskoMultiWindowManager::sessionArgs(WindowType::RemoteDesktop, "1\"2", QString("pw"), true,
                                                       QString("sw"), std::nullopt),
                 kArgsQuoted);
        QCOMPARE(BriskoMultiWindowManager::sessionArgs(WindowType::PortForward, "P", std::nullopt, false,
                                                       std::nullopt, true),
                 kArgsRdp);
    }

    // Where a remote-desktop request for peer P goes, by tab mode, the open
    // windows (ids 1 and 2), which of them is hidden and what each answers
    // to "active_session" ("true", "false" or "-" for no answer).
    void decisions_data()
    {
        // Windows are numbered 1..windows and hidden picks at most one of them. answers lists one
        // reply per window, calls is what the kit must see, and active is the active set
        // afterwards.
        QTest::addColumn<bool>("tabs");
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("hidden"); // 0: none
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QList<int>>("active");

        // A new window gets id 3, then a 1340x780 frame, centring and a title made from the peer
        // id.
        const QStringList create {"createWindow " + kArgs + " -> 3", "setFrame 3 0,0 1340x780", "center 3",
                                  "setTitle 3 P - 远程桌面 - Vantiro"};
        const QString probe1 = "invoke 1 active_session P";
        const QString probe2 = "invoke 2 active_session P";
        const QString send1 = "invoke 1 new_remote_desktop " + kArgs;
        const QString send2 = "invoke 2 new_remote_desktop " + kArgs;

        QTest::newRow("tabs, no window: new window") << true << 0 << 0 << "" << create << QList<int> {3};
        // With tabs and a single window there is nothing to choose between, so the request is sent
        // without asking.
        QTest::newRow("tabs, one window: sent there, no probe") << true << 1 << 0 << "-" << QStringList {send1} << QList<int> {1};
        // Probing stops at the first window already showing P, and nothing is sent since P is
        // already open.
        QTest::newRow("tabs, two, second shows peer") << true << 2 << 0 << "false,true" << QStringList {probe1, probe2}
                                                      << QList<int> {1, 2};
        QTest::newRow("tabs, two, first shows peer") << true << 2 << 0 << "true,false" << QStringList {probe1}
                                                     << QList<int> {1, 2};
        // No window shows P, so the request goes to the first active window; the unanswered probe
        // counts as "no".
        QTest::newRow("tabs, two, none shows peer") << true << 2 << 0 << "false,-"
                                                    << QStringList {probe1, probe2, send1} << QList<int> {1, 2};
        // Hidden window 1 is probed but not chosen; window 2 gets the request and window 1 stays
        // out of the active set.
        QTest::newRow("tabs, two, first hidden: to the active one") << true << 2 << 1 << "-,-"
                                                                    << QStringList {probe1, probe2, send2} << QList<int> {2};
        // The fake returns the string "true", and only a boolean true counts as showing the peer.
        QTest::newRow("tabs, a text 'true' is no answer") << true << 2 << 0 << "text,text"
                                                          << QStringList {probe1, probe2, send1} << QList<int> {1, 2};
        QTest::newRow("no tabs, no window: new window") << false << 0 << 0 << "" << create << QList<int> {3};
        QTest::newRow("no tabs, one shows peer") << false << 1 << 0 << "true" << QStringList {probe1} << QList<int> {1};
        // Without tabs a shown window is never reused: a new window 3 is created and joins the
        // active set.
        QTest::newRow("no tabs, one shown window: new window") << false << 1 << 0 << "false"
                                                               << (QStringList {probe1} + create) << QList<int> {1, 3};
        // Without tabs a hidden window is reused: it gets the request, is shown and becomes active
        // again.
        QTest::newRow("no tabs, hidden window reused") << false << 1 << 1 << "false"
                                                       << QStringList {probe1, send1, "show 1"} << QList<int> {1};
        QTest::newRow("no tabs, two, second hidden reused") << false << 2 << 2 << "-,-"
                                                            << QStringList {probe1, probe2, send2, "show 2"} << QList<int> {1, 2};
        // The hidden window already shows P, so nothing is sent and it is not shown or made
        // active.
        QTest::newRow("no tabs, two, hidden one shows peer") << false << 2 << 2 << "false,true"
                                                             << QStringList {probe1, probe2} << QList<int> {1};
    }

    void decisions()
    {
        QFETCH(bool, tabs);
        QFETCH(int, windows);
        QFETCH(int, hidden);
        QFETCH(QString, answers);
        QFETCH(QStringList, calls);
        QFETCH(QList<int>, active);

        Rig r;
        // An empty option value leaves tabs on, and "N" turns them off.
        r.core->localOptions["enable-open-new-connections-in-tabs"] = tabs ? "" : "N";
        // Windows 1 and 2 may already exist, so a created window must get 3.
        r.kit->nextId = 3;
        for (int w = 1; w <= windows; ++w) {
            r.m->remoteDesktopWindows << w;
            if (w == hidden)
                r.m->inactiveWindows.insert(w);
            else
                r.m->activeWindows.insert(w);
        }
        const QStringList said = answers.split(',');
        // Builds the per-window reply; windows past the end of the list, and "-" entries, answer
        // nothing.
        r.kit->answer = [said](int w, const QString& method, const QVariant&) -> QVariant {
            if (method != "active_session" || w > said.size())
                return {};
            // Window ids start at 1, so window w reads entry w - 1.
            const QString a = said[w - 1];
            if (a == "-")
                return {};
            if (a == "text")
                return QString("true");
            return a == "true";
        };
        testing::await(r.m->newRemoteDesktop("P", std::nullopt));
        QCOMPARE(r.kit->calls, calls);
        // The active set is compared as a list in its iteration order.
        QCOMPARE(QList<int>(r.m->activeWindows.begin(), r.m->activeWindows.end()), active);
        // When a window was created, it must be appended last to the remote-desktop list.
        if (calls == QStringList {} || calls.first().startsWith("createWindow"))
            QCOMPARE(r.m->remoteDesktopWindows.last(), 3);
    }

    // A window that went away (its last tab closed) must not keep later
    // sessions from opening.
    void goneWindowsAreForgotten_data()
    {
        // gone lists windows the fake kit reports as no longer there. left is the remote-desktop
        // list after the first request, and afterNext its size after a request for Q.
        QTest::addColumn<bool>("tabs");
        QTest::addColumn<QList<int>>("windows");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QList<int>>("gone");
        QTest::addColumn<QList<int>>("left");
        QTest::addColumn<int>("afterNext"); // windows after a request for another peer
        // Tabs, only window 1 gone: it is dropped, window 3 is created, and Q later joins 3 as a
        // tab, so one window remains.
        QTest::newRow("tabs, the only window gone: new window") << true << QList<int> {1} << QList<int> {} << QList<int> {1}
                                                                << QList<int> {3} << 1;
        QTest::newRow("tabs, first of two gone: the other takes it") << true << QList<int> {1, 2} << QList<int> {}
                                                                     << QList<int> {1} << QList<int> {2} << 1;
        // No tabs, hidden window 1 gone: window 3 is created for P. Q cannot reuse shown window 3,
        // so a second window follows.
        QTest::newRow("no tabs, the hidden one gone: new window") << false << QList<int> {1} << QList<int> {1}
                                                                  << QList<int> {1} << QList<int> {3} << 2;
    }

    void goneWindowsAreForgotten()
    {
        QFETCH(bool, tabs);
        QFETCH(QList<int>, windows);
        QFETCH(QList<int>, hidden);
        QFETCH(QList<int>, gone);
        QFETCH(QList<int>, left);
        QFETCH(int, afterNext);
        Rig r;
        r.core->localOptions["enable-open-new-connections-in-tabs"] = tabs ? "" : "N";
        r.kit->nextId = 3;
        r.kit->gone = gone;
        for (int w : windows) {
            r.m->remoteDesktopWindows << w;
            if (hidden.contains(w))
                r.m->inactiveWindows.insert(w);
            else
                r.m->activeWindows.insert(w);
        }
        testing::await(r.m->newRemoteDesktop("P", std::nullopt));
        QCOMPARE(r.m->remoteDesktopWindows, left);
        // A gone window must leave both the active and the inactive set, not just the list.
        for (int g : gone)
            QVERIFY(!r.m->activeWindows.count(g) && !r.m->inactiveWindows.count(g));
        // The next request goes to what is left, without errors.
        testing::await(r.m->newRemoteDesktop("Q", std::nullopt));
        QCOMPARE(r.m->remoteDesktopWindows.size(), afterNext);
    }

    // Tabs are off, yet a file-transfer request still goes to the shown file-transfer window 4
    // instead of creating one.
    void otherKindsAlwaysUseTabs()
    {
        Rig r;
        r.core->localOptions["enable-open-new-connections-in-tabs"] = "N";
        r.m->fileTransferWindows << 4;
        r.m->activeWindows.insert(4);
        testing::await(r.m->newFileTransfer("Q", true, QString("pw")));
        QCOMPARE(r.kit->calls,
                 QStringList {kSendFt});
    }

    void callWithoutWindowSendsNothing()
    {
        Rig r;
        // With no port-forward window and an unknown kind, nothing reaches the kit.
        testing::await(r.m->call(WindowType::PortForward, "rebuild", QVariant()));
        testing::await(r.m->call(WindowType::Unknown, "rebuild", QVariant()));
        QVERIFY(r.kit->calls.isEmpty());
        // The main window is always id 0, and an empty argument is recorded as null.
        testing::await(r.m->call(WindowType::Main, "show", QVariant()));
        QCOMPARE(r.kit->calls, QStringList {"invoke 0 show null"});
    }

    // Unregistering the main window (0) drops it without marking it inactive. Unregistering window
    // 5 marks it inactive, and registering 5 again clears that mark.
    void activeRegistry()
    {
        Rig r;
        testing::await(r.m->registerActiveWindow(0));
        testing::await(r.m->unregisterActiveWindow(0));
        QVERIFY(r.m->activeWindows.empty());
        QVERIFY(r.m->inactiveWindows.empty()); // the main window is never reused
        testing::await(r.m->registerActiveWindow(5));
        testing::await(r.m->unregisterActiveWindow(5));
        QVERIFY(r.m->inactiveWindows.count(5));
        testing::await(r.m->registerActiveWindow(5));
        QVERIFY(!r.m->inactiveWindows.count(5));
    }

    // With no id and a minimized state, the main window is restored, shown and focused, and 0
    // becomes active. With id 7 the kit focuses and shows 7, then tells main window 0 to show it.
    void windowOnTop()
    {
        Rig r;
        r.state.isMinimized = true;
        testing::await(r.m->windowOnTop(std::nullopt));
        QCOMPARE(r.main->calls, QStringList({"restore", "show", "focus"}));
        QVERIFY(r.m->activeWindows.count(0));
        testing::await(r.m->windowOnTop(7));
        QCOMPARE(r.kit->calls, QStringList({"focus 7", "show 7", "invoke 0 show {id=7}"}));
    }

    void connect_data()
    {
        // coreAnswer is what the fake core returns for the id; when empty, the core hands the id
        // back unchanged.
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("mainInstance");
        QTest::addColumn<QString>("coreAnswer"); // empty: the id unchanged
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("spaces removed, no relay")
            << "123 456 789" << true << "" << QStringList {kCreate};
        QTest::newRow("core strips a marker: relay forced")
            << "123 456 789" << true << "123456789x"
            << QStringList {kCreateRelay};
        // A non-main instance only asks main window 0 to connect, passing every flag in a map.
        QTest::newRow("session window asks the main window")
            << "123 456 789" << false << "" << QStringList {"invoke 0 connect {forceRelay=false,id=123456789,isFileTransfer=false,isRDP=false,isTcpTunneling=false}"};
        // The windows list their peers joined by commas.
        QTest::newRow("a comma in the ID: refused") << "123,456" << true << "" << QStringList {};
    }

    void connect()
    {
        QFETCH(QString, id);
        QFETCH(bool, mainInstance);
        QFETCH(QString, coreAnswer);
        QFETCH(QStringList, calls);
        QString shown;
        // Captures whatever the manager puts into the connect box.
        Rig r({}, [&](const QString& t) { shown = t; });
        // Set after construction; the instance callback reads it on each call.
        r.me.desktopType = mainInstance ? DesktopType::main : DesktopType::remote;
        if (!coreAnswer.isEmpty())
            r.core->relay = [coreAnswer](const QString&) { return coreAnswer; };
        // The comma case must print exactly this warning.
        if (id.contains(','))
            QTest::ignoreMessage(QtWarningMsg, "Not connecting to \"123,456\": a peer ID cannot contain a comma");
        testing::await(r.m->connect(id));
        // The core sees the id without spaces even for the comma id, so the comma check comes
        // after this call.
        QCOMPARE(r.core->calls, QStringList {"mainHandleRelayId " + QString(id).remove(' ')});
        QStringList sent;
        // Only requests that open or address a window matter here; frame, centring and title calls
        // are skipped.
        for (const QString& c : r.kit->calls)
            if (c.startsWith("createWindow") || c.startsWith("invoke"))
                sent << c;
        QCOMPARE(sent, calls);
        // A main instance puts the id as typed, spaces included, into the connect box, and does so
        // even for the refused comma id.
        QCOMPARE(shown, mainInstance ? id : QString());
        // The core call count stays at one after an empty id.
        testing::await(r.m->connect(""));
        QCOMPARE(r.core->calls.size(), 1); // an empty id does nothing
    }

    // A session window's "hide" and "show", as the main window's handler
    // takes them, move the window between the manager's lists.
    void mainWindowAnswersCalls()
    {
        Rig r;
        ManagerActions actions(*r.m);
        // The handler dispatches through ManagerActions. Its log is silenced so the test output
        // stays clean.
        MainWindowMethodHandler handler(actions);
        handler.log = [](const QString&) {};
        r.m->activeWindows = {0, 3};
        // Hiding window 3 moves it from the active set to the inactive one; showing it moves it
        // back.
        testing::await(handler.handle(kit::call::hide, QVariantMap {{"id", 3}}, 3));
        QVERIFY(!r.m->activeWindows.count(3));
        QVERIFY(r.m->inactiveWindows.count(3));
        testing::await(handler.handle(kit::call::show, QVariantMap {{"id", 3}}, 3));
        QVERIFY(r.m->activeWindows.count(3));
        QVERIFY(!r.m->inactiveWindows.count(3));
    }

    void closeWindowsSavesThenCloses()
    {
        Rig r;
        r.m->remoteDesktopWindows = {1};
        r.m->fileTransferWindows = {2};
        r.m->activeWindows = {0, 1, 2};
        // The fake kit lists windows 1 and 2 as sub-windows, each with its own frame.
        r.kit->subWindows = {1, 2};
        r.kit->frames[1] = QRectF(10, 10, 800, 600);
        r.kit->frames[2] = QRectF(20, 20, 700, 500);
        testing::await(r.m->closeAllSubWindows());
        QStringList closing;
        for (const QString& c : r.kit->calls)
            if (c.startsWith("getFrame") || c.startsWith("setPreventClose") || c.startsWith("close"))
                closing << c;
        // Each window is handled fully, in order: its frame is read, closing is allowed, then it
        // is closed, before the next window starts.
        QCOMPARE(closing, QStringList({"getFrame 1", "setPreventClose 1 0", "close 1", "getFrame 2", "setPreventClose 2 0", "close 2"}));
        // Each frame went to its own kind's record.
        QVERIFY(r.core->localUi.value("wm_RemoteDesktop").contains("800"));
        QVERIFY(r.core->localUi.value("wm_FileTransfer").contains("700"));
        QVERIFY(r.m->remoteDesktopWindows.isEmpty() && r.m->fileTransferWindows.isEmpty());
        // The main window stays active while every sub-window is forgotten.
        QCOMPARE(QList<int>(r.m->activeWindows.begin(), r.m->activeWindows.end()), QList<int> {0});
    }

    void closeWindowsWhenKitFails()
    {
        Rig r;
        r.kit->failSubWindowIds = true;
        r.m->portForwardWindows = {4};
        // qInstallMessageHandler takes a plain function, so the lambda cannot capture; the
        // collected lines have to live in a static.
        static QStringList lines;
        lines.clear();
        auto prev = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
        testing::await(r.m->closeWindows(WindowType::PortForward));
        // The previous handler is put back before any comparison can fail and leave this one
        // installed.
        qInstallMessageHandler(prev);
        QCOMPARE(lines, QStringList {"Failed to getAllSubWindowIds of WindowType.PortForward, channel gone"});
        QCOMPARE(r.m->portForwardWindows, QList<int> {4}); // nothing was closed
        // Closing the Main kind adds no kit call; the one recorded call comes from the earlier
        // attempt.
        testing::await(r.m->closeWindows(WindowType::Main));
        QCOMPARE(r.kit->calls.size(), 1);
    }

    // Windows 1 and 2 are remote-desktop windows (2 hidden), 3 a
    // file-transfer window; `failing` names the request that fails per
    // window. A failure closes nothing less: every other window closes,
    // every window asked is forgotten, each failure prints one line.
    void closeWindowsWhenACloseFails_data()
    {
        // Maps a window id to the request name the fake kit fails for that window.
        QTest::addColumn<Failing>("failing");
        QTest::newRow("allowing the first fails") << Failing {{1, "setPreventClose"}};
        QTest::newRow("closing the second fails") << Failing {{2, "close"}};
        QTest::newRow("closing the last kind fails") << Failing {{3, "close"}};
        QTest::newRow("every one fails")
            << Failing {{1, "close"}, {2, "setPreventClose"}, {3, "close"}};
    }

    void closeWindowsWhenACloseFails()
    {
        QFETCH(Failing, failing);
        Rig r;
        r.m->remoteDesktopWindows = {1, 2};
        r.m->fileTransferWindows = {3};
        r.m->activeWindows = {0, 1, 3};
        r.m->inactiveWindows = {2};
        r.kit->subWindows = {1, 2, 3};
        for (int id : {1, 2, 3})
            r.kit->frames[id] = QRectF(10 * id, 10 * id, 700 + id, 500);
        r.kit->failing = failing;
        static QStringList lines;
        lines.clear();
        auto prev = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
        testing::await(r.m->closeAllSubWindows());
        qInstallMessageHandler(prev);

        for (int id : {1, 2, 3}) {
            // Saved once, under its own kind, before it was asked to close.
            QCOMPARE(r.kit->calls.count(QStringLiteral("getFrame %1").arg(id)), 1);
            const int saved = r.kit->calls.indexOf(QStringLiteral("getFrame %1").arg(id));
            const int allowed = r.kit->calls.indexOf(QStringLiteral("setPreventClose %1 0").arg(id));
            QVERIFY(saved >= 0 && allowed > saved);
            // Only a failed setPreventClose keeps close from being tried.
            const bool closeTried = failing.value(id) != "setPreventClose";
            QCOMPARE(r.kit->calls.contains(QStringLiteral("close %1").arg(id)), closeTried);
        }
        // The remote-desktop record holds window 2's width, so window 2's frame is saved even when
        // a close fails.
        QVERIFY(r.core->localUi.value("wm_RemoteDesktop").contains("702"));
        QVERIFY(r.core->localUi.value("wm_FileTransfer").contains("703"));
        QStringList failures;
        for (const QString& l : lines)
            if (l == "window gone" || l == "close failed")
                failures << l;
        QCOMPARE(failures.size(), failing.size());
        QVERIFY(r.m->remoteDesktopWindows.isEmpty());
        QVERIFY(r.m->fileTransferWindows.isEmpty());
        QCOMPARE(QList<int>(r.m->activeWindows.begin(), r.m->activeWindows.end()), QList<int> {0});
        QVERIFY(r.m->inactiveWindows.empty());
        // Nothing asked to close is offered a session again: a new request
        // creates a window.
        r.kit->calls.clear();
        // No window is left to reuse, so the request must start by creating a window.
        testing::await(r.m->newRemoteDesktop("P", std::nullopt));
        QVERIFY(r.kit->calls.first().startsWith("createWindow"));
    }

    void windowNames()
    {
        Rig plain;
        QCOMPARE(plain.m->getWindowNameWithId("123456789", WindowType::RemoteDesktop),
                 QString("123456789 - 远程桌面 - Vantiro"));
        // With labelOf, the title uses "Office" in place of peer id 1; other ids pass through.
        Rig r([](const QString& id) { return id == "1" ? QString("Office") : id; });
        QCOMPARE(r.m->getWindowNameWithId("1", WindowType::FileTransfer), QString("Office - 文件转换 - Vantiro"));
        // Without a type argument, the title uses the instance's window type.
        r.me.windowType = WindowType::PortForward;
        QCOMPARE(r.m->getWindowNameWithId("2"), QString("2 - 端口转发 - Vantiro"));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestMultiWindowManager)
#include "test_multi_window_manager.moc"
