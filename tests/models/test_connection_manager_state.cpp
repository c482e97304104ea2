// The connection-manager window's decisions: card buttons, the click guard,
// the tab hook and the close, over a recording core and window.
#include "chat_model.h"
#include "cm_file_model.h"
#include "connection_manager_state.h"
#include "fake_server_core.h"
#include "server_model.h"

#include "await_task.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <limits>

namespace {

// Builds one client arrival as addConnection takes it: a single "client" entry holding compact
// JSON. Only id, authorized and peer_id vary, and name is "user" plus the id. So arrival(5, false,
// "A") gives an unauthorized, non-file-transfer client "user5" with keyboard, clipboard, audio,
// file and restart on, and not disconnected.
QVariantMap arrival(int id, bool authorized, const QString& peerId)
{
    const QJsonObject o {{"id", id}, {"authorized", authorized}, {"is_file_transfer", false}, {"port_forward", ""}, {"name", "user" + QString::number(id)}, {"peer_id", peerId}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", false}};
    return {{"client", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))}};
}

// Joins the "client" JSON strings of several arrivals into one array text, the form the fake
// core's clientsState holds for the reload case. listOf({arrival(2, true, "B")}) gives "[{...}]",
// and an empty list gives "[]".
QString listOf(const QList<QVariantMap>& arrivals)
{
    QStringList items;
    for (const QVariantMap& a : arrivals)
        items << a.value("client").toString();
    return "[" + items.join(',') + "]";
}

// One transfer report for connection connId with finishedSize 1 of totalSize 2, so the job is
// never finished. Every job shares the same path, and only connId and id tell reports apart.
QString jobReport(int connId, int jobId)
{
    return QStringLiteral("{\"connId\":%1,\"id\":%2,\"path\":\"/tmp/a\",\"finishedSize\":1,\"totalSize\":2}").arg(connId).arg(jobId);
}

// Links a server model, chat model, file model and connection manager state over a fake core and
// window that record their calls as strings. Each test builds its own Fixture, so no state crosses
// tests.
struct Fixture {
    std::shared_ptr<FakeServerCore> core = std::make_shared<FakeServerCore>();
    std::shared_ptr<FakeServerWindow> window = std::make_shared<FakeServerWindow>();
    std::unique_ptr<ServerModel> server;
    std::unique_ptr<ChatModel> chat;
    CmFileModel files;
    std::unique_ptr<ConnectionManagerState> cm;
    // The clock the state reads through nowMs; the clickGuard rows place clickTime relative to
    // this 1,000,000 ms value.
    qint64 now = 1'000'000;
    // Records closeFfi and finishClose in the order they finish, so a test can check that the
    // session closed before the window finished.
    QStringList order;
    // Counts confirmClose calls; each call returns confirmAnswer.
    int confirms = 0;
    bool confirmAnswer = true;
    // The click guard's 120 ms wait really waits (else it is skipped).
    bool guardWaits = false;

    Fixture()
    {
        ServerModel::Services s;
        s.core = core;
        // The server model is built first because the chat and file models and the state below all
        // refer to it.
        server = std::make_unique<ServerModel>(s, false);
        // The fake window records what the server model asks of it ("minimize", "close", "title
        // ..."), which the tests read back.
        server->bindConnectionManager(window);
        ChatModel::Services c;
        c.core = core;
        chat = std::make_unique<ChatModel>(QUuid::createUuid(), c);
        server->setChatModel(chat.get());
        server->setFileModel(&files);
        // The models point at each other both ways, and these links must be in place before the
        // state starts.
        chat->setServerModel(server.get());
        files.setServerModel(server.get());
        files.setChatModel(chat.get());
        ConnectionManagerState::Services cs;
        cs.core = core;
        // These lambdas capture this, so a Fixture must stay where it was built; each test keeps
        // it as a local.
        cs.nowMs = [this] { return now; };
        // Returns at once unless guardWaits is set, so the click guard costs no time in most
        // tests. answerToAClientThatLeft sets it so the client can leave during the wait.
        cs.sleep = [this](int ms) -> QCoro::Task<> {
            if (guardWaits)
                co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
        };
        // Counts the question and answers with confirmAnswer, so windowCloseButton can check both
        // whether it was asked and what follows from the answer.
        cs.confirmClose = [this]() -> QCoro::Task<bool> {
            ++confirms;
            co_return confirmAnswer;
        };
        // Waits 20 ms before recording. A close that did not await this would record "closed,
        // clients ..." first.
        cs.closeFfi = [this]() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            order << QStringLiteral("ffi closed");
        };
        // Records the client count at the moment of finishing; "closed, clients 0" means every
        // client was gone before the window finished.
        cs.finishClose = [this] { order << QStringLiteral("closed, clients %1").arg(server->clients.size()); };
        // Appends a fixed suffix to the peer id; tabHook looks for the window title built this
        // way.
        cs.windowName = [](const QString& peerId) { return peerId + QStringLiteral(" - Vantiro"); };
        cm = std::make_unique<ConnectionManagerState>(*server, *chat, files, cs);
        // Started last, once every service above is set.
        cm->start();
    }
};

} // namespace

class TestConnectionManagerState : public QObject {
    Q_OBJECT
private slots:
    // Rows of approve mode, core elevation ability, elevation offer, early leave and expected
    // buttons. The empty mode acts like "click". "password" leaves only Cancel, even when
    // elevation is offered. "Accept and Elevate" shows only when the core can elevate and the
    // offer is on.
    void requestPanel_data()
    {
        QTest::addColumn<QString>("approveMode");
        QTest::addColumn<bool>("coreCanElevate");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("click") << "click" << false << false << false << QStringList {"Accept", "Cancel"};
        QTest::newRow("both") << "" << false << false << false << QStringList {"Accept", "Cancel"};
        QTest::newRow("password") << "password" << false << false << false << QStringList {"Cancel"};
        QTest::newRow("elevation offered") << "" << true << true << false << QStringList {"Accept and Elevate", "Accept", "Cancel"};
        QTest::newRow("elevation offered, password") << "password" << true << true << false << QStringList {"Cancel"};
        QTest::newRow("core can, not offered") << "" << true << false << false << QStringList {"Accept", "Cancel"};
        QTest::newRow("offered, core cannot") << "" << false << true << false << QStringList {"Accept", "Cancel"};
        // A request whose client has gone cannot be answered any more.
        QTest::newRow("left before the answer") << "" << true << true << true << QStringList {"Close"};
    }

    // Client 1 arrives unauthorized. In the "left" row it is removed with close "false", which
    // keeps it listed but ended, so its panel offers only Close.
    void requestPanel()
    {
        QFETCH(QString, approveMode);
        QFETCH(bool, coreCanElevate);
        QFETCH(bool, offered);
        QFETCH(bool, left);
        QFETCH(QStringList, buttons);
        Fixture f;
        f.server->approveMode = approveMode;
        f.core->canElevate = coreCanElevate;
        f.server->setShowElevation(offered);
        f.server->addConnection(arrival(1, false, "A"));
        if (left)
            f.server->onClientRemove({{"id", "1"}, {"close", "false"}});
        // front() is client 1 in every row, because a removal with close "false" leaves it in the
        // list.
        QCOMPARE(f.cm->panelButtons(*f.server->clients.front()), buttons);
    }

    // An unauthorized client's "Accept and Elevate" logs in and then elevates, in that order; an
    // authorized client's "Elevate" only elevates. Connection id 5 appears in each expected call.
    void elevation_data()
    {
        QTest::addColumn<bool>("authorized");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Accept and Elevate") << false << "Accept and Elevate" << QStringList {"cmLoginRes 5 1", "cmElevatePortable 5"};
        QTest::newRow("Elevate") << true << "Elevate" << QStringList {"cmElevatePortable 5"};
    }

    void elevation()
    {
        QFETCH(bool, authorized);
        QFETCH(QString, button);
        QFETCH(QStringList, calls);
        Fixture f;
        f.core->canElevate = true;
        f.server->setShowElevation(true);
        f.server->addConnection(arrival(5, authorized, "A"));
        const auto c = f.server->clients.front();
        QVERIFY(f.cm->panelButtons(*c).contains(button));
        // Clearing both records leaves only what the press itself caused for the checks below.
        f.core->calls.clear();
        f.window->calls.clear();
        testing::await(f.cm->press(c, button));
        // The filter keeps only login and elevation calls in their order, ignoring the click-guard
        // check and any other call.
        QCOMPARE(f.core->calls.filter(QRegularExpression("^cm(LoginRes|ElevatePortable)")), calls);
        QVERIFY(c->authorized);
        // The offer is used up: neither button shows again.
        QVERIFY(!f.server->showElevation);
        QVERIFY(!f.cm->panelButtons(*c).contains("Elevate"));
        QCOMPARE(f.window->calls.last(), QStringLiteral("minimize"));
    }

    // With guardWaits set, the press is still waiting on the click guard when the client is
    // removed. It must then neither send the login answer nor mark the client authorized.
    void answerToAClientThatLeft()
    {
        // The client goes while the press waits for the click guard.
        Fixture f;
        f.guardWaits = true;
        f.server->addConnection(arrival(5, false, "A"));
        const auto c = f.server->clients.front();
        f.core->calls.clear();
        // Held, not awaited, so the removal below comes before the press completes.
        auto press = f.cm->press(c, QStringLiteral("Accept"));
        f.server->onClientRemove({{"id", "5"}, {"close", "false"}});
        testing::await(std::move(press));
        QVERIFY(!f.core->calls.contains("cmLoginRes 5 1"));
        QVERIFY(!c->authorized);
    }

    // Buttons keep a fixed order: stop voice call, accept call, dismiss, switch sides, elevate,
    // disconnect. Elevate needs the core's ability and the offer, and is dropped for a
    // file-transfer client. A disconnected client shows only Close and no privilege board.
    void connectedPanel()
    {
        Fixture f;
        f.server->addConnection(arrival(1, true, "A"));
        const auto c = f.server->clients.front();
        QCOMPARE(f.cm->panelButtons(*c), QStringList {"Disconnect"});
        c->inVoiceCall = true;
        c->incomingVoiceCall = true;
        c->fromSwitch = true;
        QCOMPARE(f.cm->panelButtons(*c), (QStringList {"Stop voice call", "Accept call", "Dismiss", "Switch Sides", "Disconnect"}));
        f.core->canElevate = true;
        f.server->setShowElevation(true);
        QCOMPARE(f.cm->panelButtons(*c), (QStringList {"Stop voice call", "Accept call", "Dismiss", "Switch Sides", "Elevate", "Disconnect"}));
        c->isFileTransfer = true; // only a remote client elevates
        QCOMPARE(f.cm->panelButtons(*c), (QStringList {"Stop voice call", "Accept call", "Dismiss", "Switch Sides", "Disconnect"}));
        c->isFileTransfer = false;
        QVERIFY(f.cm->showsPrivilegeBoard(*c));
        c->disconnected = true;
        QCOMPARE(f.cm->panelButtons(*c), QStringList {"Close"});
        QVERIFY(!f.cm->showsPrivilegeBoard(*c));
        c->disconnected = false;
        c->isFileTransfer = true;
        QVERIFY(!f.cm->showsPrivilegeBoard(*c));
    }

    // clickTime is when the fake core reports the last remote input, against now = 1,000,000. At
    // 121 ms ago the press runs, but at 120 ms it is blocked, so the gap must exceed 120 ms. 0
    // means no input, while a failed read or NaN blocks the press.
    void clickGuard_data()
    {
        QTest::addColumn<double>("clickTime");
        QTest::addColumn<bool>("failRead");
        QTest::addColumn<bool>("runs");
        QTest::newRow("121 ms after remote input") << 1'000'000.0 - 121 << false << true;
        QTest::newRow("120 ms after remote input") << 1'000'000.0 - 120 << false << false;
        QTest::newRow("no remote input") << 0.0 << false << true;
        QTest::newRow("read fails") << 0.0 << true << false;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << false;
    }

    void clickGuard()
    {
        QFETCH(double, clickTime);
        QFETCH(bool, failRead);
        QFETCH(bool, runs);
        Fixture f;
        f.server->addConnection(arrival(3, true, "A"));
        f.core->clickTime = clickTime;
        f.core->failClickTime = failRead;
        f.core->calls.clear();
        testing::await(f.cm->press(f.server->clients.front(), QStringLiteral("Disconnect")));
        QCOMPARE(f.core->calls.contains("cmCloseConnection 3"), runs);
        // The click check is the first core call in every row, even when the press is blocked.
        QCOMPARE(f.core->calls.value(0), QStringLiteral("cmCheckClickTime 3"));
    }

    // Accepting a request sends a positive login answer for the client's id, marks it authorized
    // and minimizes the window last.
    void acceptAnswersTheCore()
    {
        Fixture f;
        f.server->addConnection(arrival(5, false, "A"));
        testing::await(f.cm->press(f.server->clients.front(), QStringLiteral("Accept")));
        QVERIFY(f.core->calls.contains("cmLoginRes 5 1"));
        QVERIFY(f.server->clients.front()->authorized);
        QCOMPARE(f.window->calls.last(), QStringLiteral("minimize"));
    }

    // Closing an ended client always removes it from the core. The window closes only when the
    // core then reports no clients.
    void closeButtonOfAnEndedClient_data()
    {
        QTest::addColumn<int>("coreClients");
        QTest::addColumn<bool>("closes");
        QTest::newRow("none left") << 0 << true;
        QTest::newRow("one left") << 1 << false;
    }

    void closeButtonOfAnEndedClient()
    {
        QFETCH(int, coreClients);
        QFETCH(bool, closes);
        Fixture f;
        f.server->addConnection(arrival(5, true, "A"));
        f.core->coreClients = coreClients;
        testing::await(f.cm->press(f.server->clients.front(), QStringLiteral("Close")));
        QVERIFY(f.core->calls.contains("cmRemoveDisconnectedConnection 5"));
        QCOMPARE(f.window->calls.contains("close"), closes);
    }

    // The empty option counts as on and "N" as off. The question comes only with more than one
    // client and the option on; a cancel keeps the window open.
    void windowCloseButton_data()
    {
        QTest::addColumn<int>("clients");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("confirms");
        QTest::addColumn<bool>("closes");
        QTest::newRow("one client, option on") << 1 << "" << false << 0 << true;
        QTest::newRow("two clients, option on, OK") << 2 << "" << true << 1 << true;
        QTest::newRow("two clients, option on, cancelled") << 2 << "" << false << 1 << false;
        QTest::newRow("two clients, option off") << 2 << "N" << false << 0 << true;
    }

    void windowCloseButton()
    {
        QFETCH(int, clients);
        QFETCH(QString, option);
        QFETCH(bool, answer);
        QFETCH(int, confirms);
        QFETCH(bool, closes);
        Fixture f;
        for (int i = 1; i <= clients; ++i)
            f.server->addConnection(arrival(i, true, "P" + QString::number(i)));
        f.core->localOptions[QStringLiteral("enable-confirm-closing-tabs")] = option;
        f.confirmAnswer = answer;
        // The awaited result says whether the window closes, and it matches the recorded "close".
        QCOMPARE(testing::await(f.cm->handleWindowCloseButton()), closes);
        QCOMPARE(f.confirms, confirms);
        QCOMPARE(f.window->calls.contains("close"), closes);
    }

    // Closing asks the core to close each client, then awaits the 20 ms session close, and
    // finishes only after that with no clients left.
    void closeWaitsForClientsAndSession()
    {
        Fixture f;
        f.server->addConnection(arrival(1, true, "A"));
        f.server->addConnection(arrival(2, true, "B"));
        testing::await(f.cm->onCloseRequest());
        QCOMPARE(f.order, (QStringList {"ffi closed", "closed, clients 0"}));
        QVERIFY(f.core->calls.contains("cmCloseConnection 1"));
        QVERIFY(f.core->calls.contains("cmCloseConnection 2"));
    }

    // Removing the last client with close "true" closes the window.
    void lastTabRemovedClosesTheWindow()
    {
        Fixture f;
        f.server->addConnection(arrival(1, true, "A"));
        f.server->onClientRemove({{"id", "1"}, {"close", "true"}});
        QVERIFY(f.window->calls.contains("close"));
    }

    // Jumping to client 1 makes {A, 1} the current conversation and sets the title. The unread
    // count and side page follow later, hence QTRY. A tab id that is not a number or not listed
    // (77) changes nothing.
    void tabHook()
    {
        Fixture f;
        f.server->addConnection(arrival(1, true, "A"));
        f.server->addConnection(arrival(2, true, "B"));
        f.server->clientById(1)->unreadChatCount.set(3);
        f.server->jumpTo(1);
        QCOMPARE(f.chat->currentKey, (MessageKey {"A", 1}));
        QVERIFY(f.window->calls.contains("title A - Vantiro"));
        QTRY_COMPARE(f.server->clientById(1)->unreadChatCount.value(), 0);
        QTRY_VERIFY(f.chat->isShowCMSidePage());
        f.cm->onTabSelected(QStringLiteral("not a number"));
        f.cm->onTabSelected(QStringLiteral("77"));
        QCOMPARE(f.chat->currentKey, (MessageKey {"A", 1}));
    }

    // Pressing a privilege-board entry sends the toggled value for client 1 (here 0), clears the
    // client's keyboard flag and rebuilds the board exactly once.
    void keyboardSwitchThroughTheBoard()
    {
        Fixture f;
        f.server->addConnection(arrival(1, true, "A"));
        int rebuilt = 0;
        QObject::connect(f.cm.get(), &ConnectionManagerState::boardChanged, [&] { ++rebuilt; });
        testing::await(f.cm->press(f.server->clients.front(), QStringLiteral("键盘鼠标权限")));
        QVERIFY(f.core->calls.contains("cmSwitchPermission 1 0"));
        QVERIFY(!f.server->clients.front()->keyboard);
        QCOMPARE(rebuilt, 1);
    }

    // What a client kept (its conversation, its unsent text, its transfer
    // log) goes when it leaves the list, however it leaves; a connection of
    // the same device that is still listed keeps the conversation.
    void leftClientGivesItsStateBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("conversationKept");
        QTest::addColumn<bool>("logKept");
        QTest::newRow("removed") << "remove" << false << false;
        QTest::newRow("disconnected, still listed") << "disconnect" << true << true;
        QTest::newRow("the core's list without it") << "reload" << false << false;
        QTest::newRow("all closed") << "closeAll" << false << false;
        QTest::newRow("replaced by the device's new connection") << "reconnect" << true << false;
        QTest::newRow("another connection of the device listed") << "second" << true << false;
        QTest::newRow("another device on its id") << "takeover" << false << false;
    }

    // Client 1 gets a conversation, a draft and a logged job. Switching to tab 2 stores the draft
    // under {A, 1}. In "second", client 3 of device A stays listed, so the conversation outlives
    // client 1. In "reconnect", new connection 4 keeps it while log 1 goes. In "takeover", device
    // C on id 1 drops both.
    void leftClientGivesItsStateBack()
    {
        QFETCH(QString, how);
        QFETCH(bool, conversationKept);
        QFETCH(bool, logKept);
        Fixture f;
        f.server->addConnection(arrival(1, true, "A"));
        f.server->addConnection(arrival(2, true, "B"));
        if (how == QLatin1String("second"))
            f.server->addConnection(arrival(3, true, "A"));
        f.cm->onTabSelected(QStringLiteral("1"));
        f.chat->textController.set(QStringLiteral("unsent"));
        // Receiving on connection 1 is what creates the {A, 1} conversation checked below.
        testing::await(f.chat->receive(1, QStringLiteral("hello")));
        f.files.onFileTransferLog(jobReport(1, 7));
        f.cm->onTabSelected(QStringLiteral("2"));
        QCOMPARE(f.chat->draft(MessageKey {"A", 1}), QStringLiteral("unsent"));
        QVERIFY(f.files.jobTable(1));

        if (how == QLatin1String("remove") || how == QLatin1String("second")) {
            f.server->onClientRemove({{"id", "1"}, {"close", "true"}});
        } else if (how == QLatin1String("disconnect")) {
            f.server->onClientRemove({{"id", "1"}, {"close", "false"}});
        } else if (how == QLatin1String("reload")) {
            // The reloaded core list holds only client 2, so client 1 leaves through
            // updateClientState rather than a removal.
            f.core->clientsState = listOf({arrival(2, true, "B")});
            testing::await(f.server->updateClientState());
        } else if (how == QLatin1String("closeAll")) {
            testing::await(f.server->closeAll());
        } else if (how == QLatin1String("reconnect")) {
            f.server->onClientRemove({{"id", "1"}, {"close", "false"}});
            f.server->addConnection(arrival(4, true, "A"));
        } else {
            f.server->addConnection(arrival(1, true, "C"));
        }

        // messages() is non-null exactly when the conversation was kept, and jobTable(1) when the
        // log was.
        QCOMPARE(f.chat->messages(MessageKey {"A", 1}) != nullptr, conversationKept);
        QCOMPARE(f.files.jobTable(1) != nullptr, logKept);
        if (!conversationKept)
            QCOMPARE(f.chat->draft(MessageKey {"A", 1}), QString());
        // The other client's things stay.
        if (how != QLatin1String("closeAll"))
            QVERIFY(f.chat->messages(MessageKey {"B", 2}));
    }

    // The conversation shown goes with its client when no other tab takes
    // its place: none is current, and the input is empty.
    void lastClientLeavingLeavesNoConversation()
    {
        // With the only client gone, no conversation is current and the input is cleared. The next
        // arrival then becomes current without a tab selection.
        Fixture f;
        f.server->addConnection(arrival(1, true, "A"));
        f.cm->onTabSelected(QStringLiteral("1"));
        f.chat->textController.set(QStringLiteral("unsent"));
        f.server->onClientRemove({{"id", "1"}, {"close", "true"}});
        QVERIFY(f.chat->conversations().empty());
        QVERIFY(f.chat->currentKey.peerId.isEmpty());
        QCOMPARE(f.chat->textController.value(), QString());
        QVERIFY(!f.chat->currentUser());
        // The next client's conversation becomes the current one.
        f.server->addConnection(arrival(2, true, "B"));
        QCOMPARE(f.chat->currentKey.peerId, QStringLiteral("B"));
    }

    // A report that comes after its client left makes a log of its own; it
    // goes once no client is listed.
    void lateReportsGoWithTheLastClient()
    {
        // The report for id 1 comes after its client left and still creates table 1. That table
        // outlives client 2 being listed and goes only when the list empties.
        Fixture f;
        f.server->addConnection(arrival(1, true, "A"));
        f.server->addConnection(arrival(2, true, "B"));
        f.server->onClientRemove({{"id", "1"}, {"close", "true"}});
        f.files.onFileTransferLog(jobReport(1, 7));
        QVERIFY(f.files.jobTable(1));
        f.server->onClientRemove({{"id", "2"}, {"close", "true"}});
        QVERIFY(!f.files.jobTable(1));
        QVERIFY(!f.files.jobTable(2));
    }

    // The log shown when its client leaves: empty, or a fresh one for a new
    // connection listed on the same id, which then shows its jobs.
    void shownLogOfALeftClient_data()
    {
        QTest::addColumn<bool>("newConnectionOnTheId");
        QTest::newRow("left") << false;
        QTest::newRow("another device on its id") << true;
    }

    // After client 1 leaves, or device C takes its id, the shown log is empty. A later report on
    // id 1 shows only when a connection is listed on that id.
    void shownLogOfALeftClient()
    {
        QFETCH(bool, newConnectionOnTheId);
        Fixture f;
        f.server->addConnection(arrival(1, true, "A"));
        f.cm->onTabSelected(QStringLiteral("1"));
        f.files.onFileTransferLog(jobReport(1, 7));
        // QTRY because the shown table follows the report later, not within onFileTransferLog.
        QTRY_COMPARE(f.files.currentJobTable().size(), size_t(1));
        if (newConnectionOnTheId)
            f.server->addConnection(arrival(1, true, "C"));
        else
            f.server->onClientRemove({{"id", "1"}, {"close", "true"}});
        QVERIFY(f.files.currentJobTable().empty());
        f.files.onFileTransferLog(jobReport(1, 8));
        QCOMPARE(f.files.currentJobTable().size(), newConnectionOnTheId ? size_t(1) : size_t(0));
    }
};

// QTEST_GUILESS_MAIN runs these tests without a GUI application; the awaits and QTRY checks rely
// on its event loop.
QTEST_GUILESS_MAIN(TestConnectionManagerState)
#include "test_connection_manager_state.moc"
