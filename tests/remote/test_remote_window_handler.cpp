// The remote-desktop window's handler of calls from other windows, its
// first tab, selection, removal and close button, over a recording kit,
// core and tab page.
#include "../windows/fakes.h"
#include "close_session_on_dispose.h"
#include "connection_type_state.h"
#include "desktop_tab_controller.h"
#include "fake_remote_core.h"
#include "peer_state.h"
#include "remote_count_state.h"
#include "remote_tab_host.h"
#include "remote_window_handler.h"
#include "shared_registry.h"
#include "state_global.h"
#include "toolbar_state.h"

#include "await_task.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Stands in for the tab host by recording calls and arguments instead of drawing pages; it adds
// tabs to the same DesktopTabController the handler uses, so tab keys, selection and removal go
// through the real controller.
class FakeTabHost : public RemoteTabHost {
public:
    std::shared_ptr<DesktopTabController> controller;
    QStringList calls;
    QList<RemoteTabArgs> added;
    QMap<QString, QUuid> sessions; // pages whose state exists
    // Session data per tab key, returned by cachedSessionData; a missing key throws, which lets
    // tests reach the handler's failure path.
    QMap<QString, QString> cached;
    // Value that confirmClosingTabs answers; closeButton sets it per row to accept or refuse
    // closing.
    bool confirm = true;

    void addTab(const RemoteTabArgs& args) override
    {
        added << args;
        TabInfo t;
        t.key = args.id;
        t.label = args.id;
        t.closable = true;
        controller->add(t);
        // An existing entry is kept, so the pre-seeded A and B, or a peer added twice, keep their
        // UUID; otherwise the given sessionId is stored, or a fresh random UUID when none was
        // given.
        if (!sessions.contains(args.id))
            sessions.insert(args.id, args.sessionId.value_or(QUuid::createUuid()));
    }
    QUuid sessionIdOf(const QString& key) override
    {
        // Throwing here models a page whose state does not exist yet;
        // sessionIdListFailsForAPageNotStarted removes A's entry to make get_session_id_list fail
        // through this.
        if (!sessions.contains(key))
            throw std::runtime_error("page state not created yet");
        return sessions.value(key);
    }
    QString cachedSessionData(const QString& key) override
    {
        if (!cached.contains(key))
            throw std::runtime_error("no session data");
        return cached.value(key);
    }
    // Title is the key plus " - remote", so selecting A makes the kit record "setTitle 7 A -
    // remote".
    QString windowTitle(const QString& key) override { return key + " - remote"; }
    QCoro::Task<> windowOnTop(int windowId) override
    {
        // Records the window id so tests can check that window 7 was brought to the front.
        calls << QStringLiteral("windowOnTop %1").arg(windowId);
        co_return;
    }
    void rebuild() override { calls << "rebuild"; }
    QCoro::Task<bool> confirmClosingTabs() override
    {
        calls << "confirm";
        co_return confirm;
    }
};

// Serialises compactly into text, since new_remote_desktop takes its argument as a JSON string.
QString json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Fixed UUIDs seeded for A and B in make, so answers that contain session ids can be compared
// exactly.
const QUuid kUuidA("{0f5c2b1e-8a3d-4c6e-9b7a-1d2e3f405162}");
const QUuid kUuidB("{a1b2c3d4-e5f6-4789-8abc-def012345678}");

} // namespace

// Each test builds a fresh controller, toolbar, close-session record, host and handler through
// make; the kit and core come from init, and state_ is shared by address with the handler so tests
// can read what it changed.
class TestRemoteWindowHandler : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeKit> kit_;
    std::shared_ptr<FakeRemoteCore> core_;
    std::shared_ptr<DesktopTabController> controller_;
    std::shared_ptr<ToolbarState> toolbar_;
    std::shared_ptr<CloseSessionOnDispose> closeSession_;
    std::unique_ptr<FakeTabHost> host_;
    std::unique_ptr<RemoteWindowHandler> handler_;
    StateGlobal state_;
    QStringList log_;

    // Tab keys in the controller's current state, in their order, used to check which tabs remain.
    QStringList keys() const
    {
        QStringList out;
        for (const TabInfo& t : controller_->state.value().tabs)
            out << t.key;
        return out;
    }

    // The host must get the controller before openFirstTab runs, because addTab adds to it; A and
    // B are seeded first so their session ids are kUuidA and kUuidB. The 7 passed to the handler
    // is the id seen in "windowOnTop 7" and "close 7".
    void make(const QVariantMap& launch)
    {
        controller_ = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        toolbar_ = std::make_shared<ToolbarState>(core_);
        closeSession_ = std::make_shared<CloseSessionOnDispose>();
        host_ = std::make_unique<FakeTabHost>();
        host_->controller = controller_;
        host_->sessions.insert("A", kUuidA);
        host_->sessions.insert("B", kUuidB);
        handler_ = std::make_unique<RemoteWindowHandler>(7, controller_, toolbar_, closeSession_, *host_,
                                                         RemoteWindowHandler::Ports {kit_, core_, &state_});
        // Lines go to log_ so tests can check failure messages and that no password is written.
        handler_->log = [this](const QString& line) { log_ << line; };
        handler_->openFirstTab(RemoteTabArgs::fromLaunch(launch));
    }

    QVariant call(const QString& method, const QVariant& args = {})
    {
        // Waits for the handler's coroutine to finish and returns its answer, so each call is
        // complete before the next line.
        return testing::await(handler_->handle(method, args, 0));
    }

private slots:
    void init()
    {
        // The shared registry holds state objects such as ConnectionTypeState and RemoteCountState
        // by key; clearing it keeps counts from an earlier test out of this one.
        rx::SharedRegistry::instance().clear();
        kit_ = std::make_shared<FakeKit>();
        core_ = std::make_shared<FakeRemoteCore>();
        log_.clear();
    }
    void cleanup()
    {
        // The handler is dropped before the host it was given by reference.
        handler_.reset();
        host_.reset();
    }

    // The calls that answer something, with zero, one or two tabs.
    void answers_data()
    {
        // Example row "session ids of two": tabs A and B answer "A,<uuidA>;B,<uuidB>", ids without
        // braces, key and id joined by a comma and pairs by a semicolon; with no tabs the answer
        // is an empty string.
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QStringList>("tabsAfter");
        const QStringList none, a {"A"}, ab {"A", "B"};
        const QString sa = kUuidA.toString(QUuid::WithoutBraces), sb = kUuidB.toString(QUuid::WithoutBraces);
        QTest::newRow("remote list of two") << ab << "get_remote_list" << QVariant() << QVariant("A,B") << ab;
        QTest::newRow("remote list without tabs") << none << "get_remote_list" << QVariant() << QVariant("") << none;
        QTest::newRow("session ids of two") << ab << "get_session_id_list" << QVariant() << QVariant("A," + sa + ";B," + sb) << ab;
        QTest::newRow("session ids without tabs") << none << "get_session_id_list" << QVariant() << QVariant("") << none;
        QTest::newRow("active session shown here") << ab << "active_session" << QVariant("A") << QVariant(true) << ab;
        QTest::newRow("active session of an unknown peer") << a << "active_session" << QVariant("Z") << QVariant(false) << a;
        QTest::newRow("cached data of an unknown peer") << a << "get_cached_session_data" << QVariant("Z") << QVariant() << a;
        QTest::newRow("unknown method") << a << "no_such_method" << QVariant("x") << QVariant() << a;
        QTest::newRow("onDestroy clears") << ab << "onDestroy" << QVariant() << QVariant() << none;
    }

    void answers()
    {
        QFETCH(QStringList, tabs);
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(QVariant, answer);
        QFETCH(QStringList, tabsAfter);
        // No tabs means an empty launch map, so no first tab opens; any tabs after the first come
        // through new_remote_desktop.
        make(tabs.isEmpty() ? QVariantMap() : QVariantMap {{"id", tabs.first()}, {"windowId", 7}});
        for (const QString& t : tabs.mid(1))
            call("new_remote_desktop", json({{"id", t}}));
        // Calls made while building tabs are cleared so only those from the call under test are
        // counted.
        kit_->calls.clear();
        host_->calls.clear();
        const QVariant got = call(method, argument);
        // An invalid or null result both count as no answer, matching rows whose expected answer
        // is an empty QVariant.
        QCOMPARE(got.isValid() && !got.isNull(), answer.isValid());
        if (answer.isValid())
            QCOMPARE(got, answer);
        QCOMPARE(keys(), tabsAfter);
        // Only a peer shown here brings the window to the front.
        QCOMPARE(host_->calls.contains("windowOnTop 7"), method == "active_session" && answer.toBool());
        if (method == "get_cached_session_data")
            QVERIFY(log_.last().startsWith("Failed to get cached session data: "));
    }

    // A page whose state does not exist yet makes the list fail back to the caller.
    void sessionIdListFailsForAPageNotStarted()
    {
        make({{"id", "A"}});
        // The tab stays but its session entry is gone, so sessionIdOf throws for A.
        host_->sessions.remove("A");
        QVERIFY_EXCEPTION_THROWN(call("get_session_id_list"), std::exception);
    }

    void newRemoteDesktop_data()
    {
        // Failing rows leave only the first tab A; "the same peer again" also leaves A alone, as
        // re-adding does not create a second tab.
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("tabsAfter");
        QTest::newRow("a second peer") << json({{"id", "B"}, {"password", "pw"}}) << false << QStringList {"A", "B"};
        QTest::newRow("the same peer again") << json({{"id", "A"}}) << false << QStringList {"A"};
        QTest::newRow("no JSON") << "{not json" << true << QStringList {"A"};
        QTest::newRow("no object") << "[1]" << true << QStringList {"A"};
        QTest::newRow("no peer") << json({{"password", "pw"}}) << true << QStringList {"A"};
        QTest::newRow("peer id no text") << json({{"id", 123}}) << true << QStringList {"A"};
        QTest::newRow("session id no UUID") << json({{"id", "B"}, {"session_id", "nope"}}) << true << QStringList {"A"};
        // The upper-case UUID text must still parse to kUuidB, and tab_window_id 3 is kept with
        // it.
        QTest::newRow("session id upper case")
            << json({{"id", "B"}, {"session_id", "A1B2C3D4-E5F6-4789-8ABC-DEF012345678"}, {"tab_window_id", 3}}) << false
            << QStringList {"A", "B"};
    }

    void newRemoteDesktop()
    {
        QFETCH(QString, argument);
        QFETCH(bool, fails);
        QFETCH(QStringList, tabsAfter);
        core_->userDefault.insert("collapse_toolbar", "N");
        make({{"id", "A"}, {"windowId", 7}});
        // The toolbar is hidden first so the test can see a successful new_remote_desktop show it
        // again.
        toolbar_->setShow(false);
        host_->calls.clear();
        if (fails) {
            // A rejected argument throws before any effect: the toolbar stays hidden and the host
            // records nothing.
            QVERIFY_EXCEPTION_THROWN(call("new_remote_desktop", argument), std::exception);
            QVERIFY(!toolbar_->show());
            QVERIFY(host_->calls.isEmpty());
        } else {
            QVERIFY(!call("new_remote_desktop", argument).isValid());
            // Every new tab, even one already shown, brings the toolbar back
            // and the window to the front.
            QVERIFY(toolbar_->show());
            QVERIFY(host_->calls.contains("windowOnTop 7"));
            // The connection-type state exists for the last tab key and the remote count equals
            // the number of tabs, so "the same peer again" leaves it at 1.
            QVERIFY(ConnectionTypeState::find(tabsAfter.last()));
            QCOMPARE(RemoteCountState::find()->value(), int(tabsAfter.size()));
        }
        QCOMPARE(keys(), tabsAfter);
        // The debug line never carries the password.
        for (const QString& line : log_)
            QVERIFY2(!line.contains("pw"), qPrintable(line));
        // Only the upper-case row has a session_id and succeeds, so only it reaches these checks.
        if (argument.contains("session_id") && !fails) {
            QCOMPARE(host_->added.last().sessionId, std::optional<QUuid>(kUuidB));
            QCOMPARE(host_->added.last().tabWindowId, std::optional<int>(3));
        }
    }

    // The window's own arguments: no peer, no tab; a session id that is no
    // UUID counts as absent and opens a fresh session.
    void launchArguments_data()
    {
        QTest::addColumn<QVariantMap>("launch");
        QTest::addColumn<int>("tabs");
        QTest::addColumn<bool>("takesOver");
        QTest::newRow("no peer") << QVariantMap {{"windowId", 7}} << 0 << false;
        QTest::newRow("a peer") << QVariantMap {{"id", "A"}, {"password", "x"}, {"forceRelay", true}} << 1 << false;
        QTest::newRow("bad session id") << QVariantMap {{"id", "A"}, {"session_id", "zz"}, {"tab_window_id", 2}} << 1 << false;
        QTest::newRow("taken over")
            << QVariantMap {{"id", "A"}, {"session_id", kUuidA.toString().toUpper()}, {"tab_window_id", 2}} << 1 << true;
    }

    void launchArguments()
    {
        QFETCH(QVariantMap, launch);
        QFETCH(int, tabs);
        QFETCH(bool, takesOver);
        make(launch);
        QCOMPARE(int(keys().size()), tabs);
        // A selection callback is installed on the controller only when the launch opened a tab.
        QCOMPARE(bool(controller_->onSelected), tabs > 0);
        if (tabs == 0)
            return;
        const RemoteTabArgs& a = host_->added.first();
        // In "bad session id" the tab_window_id is dropped too, so both values are present only
        // when a valid session id takes over a session.
        QCOMPARE(a.sessionId.has_value(), takesOver);
        QCOMPARE(a.tabWindowId.has_value(), takesOver);
        if (takesOver)
            QCOMPARE(*a.sessionId, kUuidA);
    }

    // A hand-over: the JSON goes back, the tab closes and its session is
    // marked to stay open in the core.
    void handOver()
    {
        make({{"id", "A"}, {"windowId", 7}});
        call("new_remote_desktop", json({{"id", "B"}}));
        host_->cached.insert("B", "{\"peer_info\":{}}");
        QCOMPARE(call("get_cached_session_data", "B"), QVariant("{\"peer_info\":{}}"));
        QCOMPARE(keys(), QStringList {"A"});
        QVERIFY(closeSession_->contains("B"));
        // contains shows B was recorded on hand-over, yet take gives false for B while A, closed
        // normally, gives true.
        QVERIFY(!closeSession_->take("B"));
        QVERIFY(closeSession_->take("A"));
        QVERIFY(!ConnectionTypeState::find("B"));
        QCOMPARE(RemoteCountState::find()->value(), 1);
        // A tab whose session has no data yet stays, and says why.
        QCOMPARE(call("get_cached_session_data", "A"), QVariant());
        QCOMPARE(keys(), QStringList {"A"});
        QVERIFY(log_.last().startsWith("Failed to get cached session data: "));
    }

    void selectionAndRemoval()
    {
        make({{"id", "A"}, {"windowId", 7}});
        call("new_remote_desktop", json({{"id", "B"}}));
        // A's unread chat count is set to 3 so selecting A can be seen to reset it to 0.
        auto unread = UnreadChatCountState::init("A");
        unread->set(3);
        kit_->calls.clear();
        core_->calls.clear();
        // Selecting A makes the handler set the window title through the kit and the current
        // session id in the core, written without braces.
        controller_->jumpToByKey("A");
        QVERIFY(kit_->calls.contains("setTitle 7 A - remote"));
        QVERIFY(core_->calls.contains("setCurSessionId " + kUuidA.toString(QUuid::WithoutBraces)));
        QCOMPARE(unread->value(), 0);
        // One of two removed: the window stays.
        controller_->closeBy(QString("B"));
        QVERIFY(!kit_->calls.contains("close 7"));
        QVERIFY(!ConnectionTypeState::find("B"));
        QCOMPARE(RemoteCountState::find()->value(), 1);
        // The last: the window closes and leaves full screen.
        state_.setFullscreen(true, false);
        // Closing the last tab closes window 7 and turns fullscreen off in the shared state.
        controller_->closeBy(QString("A"));
        QVERIFY(kit_->calls.contains("close 7"));
        QVERIFY(!state_.fullscreen());
    }

    void closeButton_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("answer");
        // An empty option still asks with two tabs; "N" skips asking; with "Y" and a refusal the
        // answer is false and both tabs stay. One tab never asks.
        QTest::newRow("one tab") << 1 << "" << true << false << true;
        QTest::newRow("two tabs, asking") << 2 << "" << true << true << true;
        QTest::newRow("two tabs, refused") << 2 << "Y" << false << true << false;
        QTest::newRow("two tabs, asking off") << 2 << "N" << false << false << true;
    }

    void closeButton()
    {
        QFETCH(int, tabs);
        QFETCH(QString, option);
        QFETCH(bool, confirm);
        QFETCH(bool, asks);
        QFETCH(bool, answer);
        core_->local.insert("enable-confirm-closing-tabs", option);
        make({{"id", "A"}});
        if (tabs > 1)
            call("new_remote_desktop", json({{"id", "B"}}));
        host_->confirm = confirm;
        host_->calls.clear();
        // An answer of true means the tabs were all cleared, so zero keys remain; false leaves
        // every tab.
        QCOMPARE(testing::await(handler_->handleWindowCloseButton()), std::optional<bool>(answer));
        QCOMPARE(host_->calls.contains("confirm"), asks);
        QCOMPARE(int(keys().size()), answer ? 0 : tabs);
    }

    void otherCalls()
    {
        make({{"id", "A"}});
        // disable_grab_keyboard clears the flag in the shared state, and rebuild is passed on to
        // the host.
        state_.grabKeyboard = true;
        call("disable_grab_keyboard");
        QVERIFY(!state_.grabKeyboard);
        call("rebuild");
        QVERIFY(host_->calls.contains("rebuild"));
    }
};

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(TestRemoteWindowHandler)
#include "test_remote_window_handler.moc"
