// The chat of both sides: keys, sending, receiving and the unread badges.
#include "bridge_session_core_port.h"
#include "chat_model.h"
#include "chat_window_port.h"
#include "desktop_tab_controller.h"
#include "fake_server_core.h"
#include "ffi.h"
#include "pressed_keys.h"
#include "server_model.h"

#include "await_task.h"
#include "fake_timers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Only the left Shift state is faked; it decides whether Enter sends or is left for the editor to
// insert a new line.
class FakeKeys : public PressedKeys {
public:
    bool leftShift = false;
    bool isLeftShiftDown() const override { return leftShift; }
};

// Builds the map addConnection takes: one "client" entry holding the client as compact JSON. A
// null name becomes "user" plus the id, so id 1 gives "user1" and id -1 gives "user-1", while an
// explicitly passed name, even an empty one, is used as given; authorized lets a test add a client
// and later let the same id in.
QVariantMap arrival(int id, const QString& peerId, const QString& name = {}, bool authorized = true)
{
    const QJsonObject o {{"id", id}, {"authorized", authorized}, {"is_file_transfer", false}, {"port_forward", ""}, {"name", name.isNull() ? "user" + QString::number(id) : name}, {"peer_id", peerId}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", false}};
    return {{"client", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))}};
}

// A maximised window that counts how often it was brought forward.
class MaximisedWindow : public ChatWindowPort {
public:
    // Counts calls to bringOnTop; isMaximized always answers true.
    int raised = 0;
    QCoro::Task<bool> isMaximized() override { co_return true; }
    QCoro::Task<> bringOnTop() override
    {
        ++raised;
        co_return;
    }
};

// Wires a server model and a chat model to one fake core and to each other. With connectionManager
// the window is bound and the chat acts as the connection manager; without it the chat runs in
// client mode.
struct Fixture {
    std::shared_ptr<FakeServerCore> core = std::make_shared<FakeServerCore>();
    std::shared_ptr<FakeServerWindow> window = std::make_shared<FakeServerWindow>();
    std::shared_ptr<FakeKeys> keys = std::make_shared<FakeKeys>();
    // The one clock of both models: the window's minimise and the typing.
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::unique_ptr<ServerModel> server;
    std::unique_ptr<ChatModel> chat;
    bool inputFocused = false;

    explicit Fixture(bool connectionManager = true)
    {
        ServerModel::Services s;
        s.core = core;
        s.timers = timers;
        server = std::make_unique<ServerModel>(s, false);
        ChatModel::Services c;
        c.core = core;
        c.keys = keys;
        // The chat's clock reads the fake timers, so advance and jump move both the typing times
        // and the window's delays.
        c.now = [t = timers] { return QDateTime::fromMSecsSinceEpoch(t->nowMs()); };
        // Fixed answers; client-mode tests expect the key ("P1", clientModeID) and the author name
        // "peer user" from these.
        c.peerId = [] { return QStringLiteral("P1"); };
        c.peerUserName = [] { return QStringLiteral("peer user"); };
        chat = std::make_unique<ChatModel>(QUuid::createUuid(), c);
        server->setChatModel(chat.get());
        chat->setServerModel(server.get());
        // Reads the field on each call, so a test can change focus after the fixture is built.
        chat->inputHasFocus = [this] { return inputFocused; };
        if (connectionManager) {
            server->bindConnectionManager(window);
            chat->isConnManager = true;
        }
    }
};

// Returns -1 when there is no conversation for the key, which tells an absent conversation from an
// empty one (0).
int messageCount(const ChatModel& chat, const MessageKey& key)
{
    const MessageBody* body = chat.messages(key);
    return body ? int(body->chatMessages.size()) : -1;
}

} // namespace

class TestChatModel : public QObject {
    Q_OBJECT
private slots:
    // Keys of the same peer are equal across two connection ids, but a -1 id and a non-negative
    // one differ; equal keys must also hash alike so hashed lookups find the same conversation.
    void keyEquality_data()
    {
        QTest::addColumn<QString>("peerA");
        QTest::addColumn<int>("connA");
        QTest::addColumn<QString>("peerB");
        QTest::addColumn<int>("connB");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same peer, other connection") << "A" << 5 << "A" << 9 << true;
        QTest::newRow("client mode and server mode") << "A" << -1 << "A" << 5 << false;
        QTest::newRow("other peer") << "A" << 5 << "B" << 5 << false;
        QTest::newRow("both client mode") << "A" << -1 << "A" << -1 << true;
    }

    void keyEquality()
    {
        QFETCH(QString, peerA);
        QFETCH(int, connA);
        QFETCH(QString, peerB);
        QFETCH(int, connB);
        QFETCH(bool, equal);
        const MessageKey a {peerA, connA};
        const MessageKey b {peerB, connB};
        QCOMPARE(a == b, equal);
        if (equal)
            QCOMPARE(qHash(a), qHash(b));
    }

    // A new chat has no current conversation: connection id -2, an empty peer, no current user,
    // and its own user named "Me" with a fresh non-null UUID.
    void startState()
    {
        Fixture f;
        QCOMPARE(f.chat->currentKey.connId, -2);
        QVERIFY(f.chat->currentKey.peerId.isEmpty());
        QVERIFY(!QUuid(f.chat->me.id).isNull());
        QCOMPARE(f.chat->me.firstName, QStringLiteral("Me"));
        QVERIFY(!f.chat->currentUser());
    }

    // Re-keying the same peer to connection 9 moves the conversation and its message instead of
    // adding a second one, and the current key follows the new id.
    void rekeyKeepsMessages()
    {
        Fixture f;
        ChatMessage m;
        m.text = QStringLiteral("hello");
        m.author = ChatUser {QStringLiteral("A"), QStringLiteral("a")};
        f.chat->insertMessage(MessageKey {QStringLiteral("A"), 5}, m);
        f.chat->updateConnIdOfKey(MessageKey {QStringLiteral("A"), 9});
        QCOMPARE(f.chat->conversations().size(), size_t(1));
        QCOMPARE(f.chat->conversations().front().first.connId, 9);
        QCOMPARE(messageCount(*f.chat, MessageKey {QStringLiteral("A"), 9}), 1);
        QCOMPARE(f.chat->currentKey.connId, 9);
    }

    // The text is trimmed before it is sent and stored; blanks alone send and store nothing. The
    // connection manager sends with cmSendChat and the connection id, even -1; client mode uses
    // sessionSendChat.
    void sendTrims_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("connId");
        QTest::addColumn<bool>("connManager");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("server mode") << "  hi " << 5 << true << QStringList {"cmSendChat 5 hi"};
        QTest::newRow("client mode") << "  hi " << -1 << false << QStringList {"sessionSendChat hi"};
        // The core may give a client the id -1: it is still a client.
        QTest::newRow("connection manager, client -1") << "  hi " << -1 << true << QStringList {"cmSendChat -1 hi"};
        QTest::newRow("only blanks") << "   " << 5 << true << QStringList {};
    }

    void sendTrims()
    {
        QFETCH(QString, typed);
        QFETCH(int, connId);
        QFETCH(bool, connManager);
        QFETCH(QStringList, calls);
        Fixture f(connManager);
        f.chat->changeCurrentKey(MessageKey {QStringLiteral("A"), connId});
        ChatMessage m;
        m.text = typed;
        m.author = f.chat->me;
        f.chat->send(m);
        QCOMPARE(f.core->calls, calls);
        const MessageBody* body = f.chat->messages(f.chat->currentKey);
        QCOMPARE(body->chatMessages.size(), calls.size());
        if (!calls.isEmpty())
            QCOMPARE(body->chatMessages.front().text, QStringLiteral("hi"));
    }

    // Return and keypad Enter are both handled; on an empty input Enter is handled but sends
    // nothing. Left Shift with Enter, or any other key, returns false and leaves the input for the
    // editor.
    void enterKey_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("leftShift");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("inputAfter");
        QTest::addColumn<int>("sent");
        QTest::newRow("Enter sends and clears") << "hi" << int(Qt::Key_Return) << false << true << "" << 1;
        QTest::newRow("keypad Enter sends") << "hi" << int(Qt::Key_Enter) << false << true << "" << 1;
        QTest::newRow("Enter on empty input") << "" << int(Qt::Key_Return) << false << true << "" << 0;
        QTest::newRow("left Shift and Enter: new line") << "hi" << int(Qt::Key_Return) << true << false << "hi" << 0;
        QTest::newRow("other key") << "hi" << int(Qt::Key_A) << false << false << "hi" << 0;
    }

    void enterKey()
    {
        QFETCH(QString, input);
        QFETCH(int, key);
        QFETCH(bool, leftShift);
        QFETCH(bool, handled);
        QFETCH(QString, inputAfter);
        QFETCH(int, sent);
        Fixture f;
        f.chat->changeCurrentKey(MessageKey {QStringLiteral("A"), 5});
        f.keys->leftShift = leftShift;
        f.chat->textController.set(input);
        QCOMPARE(f.chat->handleInputKey(key), handled);
        QCOMPARE(f.chat->textController.value(), inputAfter);
        QCOMPARE(f.core->callsNamed("cmSendChat").size(), sent);
    }

    // Client 42 was never added, so no peer is found: the model logs and creates no conversation.
    void receiveUnknownClient()
    {
        Fixture f;
        QTest::ignoreMessage(QtDebugMsg, "Failed to receive msg, peerId is null");
        testing::await(f.chat->receive(42, QStringLiteral("hi")));
        QVERIFY(f.chat->conversations().empty());
    }

    // Client 2 arrived last and its tab is selected. A message from it leaves no badge. From
    // client 1 while the input has focus the badge rises to 1 and the selection stays; without
    // focus the selection moves to client 1's tab and no badge is counted.
    void receiveBadges_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("badge1");
        QTest::addColumn<int>("badge2");
        QTest::addColumn<QString>("selectedAfter");
        // Tab 2 is selected (the later arrival).
        QTest::newRow("selected client, input focused") << 2 << true << 0 << 0 << "2";
        QTest::newRow("other client, input focused") << 1 << true << 1 << 0 << "2";
        QTest::newRow("other client, input not focused") << 1 << false << 0 << 0 << "1";
    }

    void receiveBadges()
    {
        QFETCH(int, from);
        QFETCH(bool, focused);
        QFETCH(int, badge1);
        QFETCH(int, badge2);
        QFETCH(QString, selectedAfter);
        Fixture f;
        f.server->addConnection(arrival(1, QStringLiteral("A")));
        f.server->addConnection(arrival(2, QStringLiteral("B")));
        f.inputFocused = focused;
        testing::await(f.chat->receive(from, QStringLiteral("hello")));
        QCOMPARE(f.server->clientById(1)->unreadChatCount.value(), badge1);
        QCOMPARE(f.server->clientById(2)->unreadChatCount.value(), badge2);
        const auto& st = f.server->tabController->state.value();
        QCOMPARE(st.tabs[size_t(st.selected)].key, selectedAfter);
        // The conversation key pairs the sender's peer with its connection id, for example ("A",
        // 1).
        const MessageKey key {from == 1 ? QStringLiteral("A") : QStringLiteral("B"), from};
        QCOMPARE(messageCount(*f.chat, key), 1);
        QCOMPARE(f.chat->messages(key)->chatMessages.front().author.firstName, "user" + QString::number(from));
        // The side page opens (700 wide) and the window comes forward.
        QVERIFY(f.chat->isShowCMSidePage());
        QVERIFY(f.window->calls.contains("size 700x490"));
        QVERIFY(f.window->calls.contains("show"));
    }

    // What a client sends is kept and shown up to a length; the rest is cut
    // and marked, so one huge message cannot slow every later chat.
    void longMessagesAreCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        // A text of exactly cap characters is kept whole; one character more, or three million,
        // keeps the first cap characters and appends the mark. In the last row the two halves of
        // the emoji would sit at positions cap and cap plus one, so the cut falls before the emoji
        // and keeps only cap minus one characters.
        const int cap = ChatModel::kMaxMessageLength;
        const QString full(cap, QLatin1Char('a'));
        const QString mark(ChatModel::kCutMark);
        QTest::newRow("at the cap: whole") << full << full;
        QTest::newRow("one more: cut and marked") << full + QStringLiteral("b") << full + mark;
        QTest::newRow("three million") << QString(3000000, QLatin1Char('a')) << full + mark;
        // A character outside the BMP across the cut is dropped whole.
        QTest::newRow("no half surrogate pair") << QString(cap - 1, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("tail")
                                                << QString(cap - 1, QLatin1Char('a')) + mark;
    }
    // The same text is then sent to the same conversation, and the sent copy must come out cut to
    // the same form.
    void longMessagesAreCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        Fixture f;
        f.server->addConnection(arrival(1, QStringLiteral("A")));
        testing::await(f.chat->receive(1, text));
        const MessageKey key {QStringLiteral("A"), 1};
        QCOMPARE(messageCount(*f.chat, key), 1);
        QCOMPARE(f.chat->messages(key)->chatMessages.front().text, kept);
        // The own side keeps the same bound.
        ChatMessage own;
        own.text = text;
        own.author = f.chat->me;
        f.chat->changeCurrentKey(key);
        f.chat->send(own);
        QCOMPARE(f.chat->messages(key)->chatMessages.front().text, kept);
    }

    // What a client names itself and writes is kept bounded, and what
    // would turn the text round or hide in it is shown by its code; line
    // breaks, tabs and the joiners of emoji stay in a message.
    void peerTextsAreBoundedAndVisible_data()
    {
        // Names and peer IDs are cut at kMaxOutsideLine and marked. Characters that reverse or
        // hide text are replaced by "<U+XXXX>" with their code point, and a newline in a name
        // becomes a space. In a message line breaks, tabs, U+2028 and emoji stay, and a non-joiner
        // between Persian letters stays, while joiners elsewhere are escaped. The last row shows
        // the cut is made before escaping: U+202E plus cap minus one letters fill the cap, then
        // the first character becomes its escape.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("peerId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownPeerId");
        QTest::addColumn<QString>("shownText");
        const QString mark(ChatModel::kCutMark);
        const QString face = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("a name of ten million characters")
            << QString(10000000, QLatin1Char('n')) << "A"
            << "hello"
            << QString(kMaxOutsideLine, QLatin1Char('n')) + mark << "A"
            << "hello";
        QTest::newRow("a peer ID of a hundred thousand digits")
            << "Bob" << QString(100000, QLatin1Char('9')) << "hello"
            << "Bob" << QString(kMaxOutsideLine, QLatin1Char('9')) + mark << "hello";
        QTest::newRow("a name turned round")
            << QString::fromUtf8("Bob\u202Etxt.exe") << "A"
            << "hello"
            << "Bob<U+202E>txt.exe"
            << "A"
            << "hello";
        QTest::newRow("controls in the name and the ID")
            << QString::fromUtf8("a\u0007b\u2066c\u200Bd\ne") << QString::fromUtf8("12\u200F34") << "hello"
            << "a<U+0007>b<U+2066>c<U+200B>d e"
            << "12<U+200F>34"
            << "hello";
        QTest::newRow("a message turned round")
            << "Bob"
            << "A" << QString::fromUtf8("see \u202Etxt.exe")
            << "Bob"
            << "A"
            << "see <U+202E>txt.exe";
        QTest::newRow("controls in a message")
            << "Bob"
            << "A" << QStringLiteral("a") + QChar(0) + QString::fromUtf8("b\u001B[31mc\u061Cd\u2028e\u00ADf")
            << "Bob"
            << "A"
            << "a<U+0000>b<U+001B>[31mc<U+061C>d\u2028e<U+00AD>f";
        QTest::newRow("a message keeps its lines, tabs and emoji")
            << "Bob"
            << "A"
            << "one\ntwo\tthree\r\n" + face
            << "Bob"
            << "A"
            << "one\ntwo\tthree\r\n" + face;
        // A joiner where it draws nothing, a grapheme joiner and tag
        // characters (read by code point) let one name pass for another.
        QTest::newRow("joiners in a name")
            << QString::fromUtf8("Al\u200Dice") << "A" << QString::fromUtf8("Bo\u200Cb \u034Fhi")
            << "Al<U+200D>ice"
            << "A"
            << "Bo<U+200C>b <U+034F>hi";
        QTest::newRow("tag characters")
            << QString::fromUcs4(U"Alice\U000E0062\U000E006F\U000E0062") << "A" << QString::fromUcs4(U"hi\U000E0020")
            << "Alice<U+E0062><U+E006F><U+E0062>"
            << "A"
            << "hi<U+E0020>";
        // Where writing needs a joiner it stays: here a non-joiner that parts
        // two Persian letters that would join without it.
        const QString persian = QString::fromUtf8("\u0645\u06CC\u200C\u062E\u0648\u0627\u0645");
        QTest::newRow("a joiner that writing needs")
            << persian << "A" << persian + " " + persian
            << persian
            << "A"
            << persian + " " + persian;
        QTest::newRow("a flag's tags without their flag")
            << "Bob"
            << "A" << QString::fromUcs4(U"x\U000E0067\U000E0062\U000E007F")
            << "Bob"
            << "A"
            << "x<U+E0067><U+E0062><U+E007F>";
        QTest::newRow("a huge message turned round")
            << "Bob"
            << "A" << QString::fromUtf8("\u202E") + QString(3000000, QLatin1Char('a'))
            << "Bob"
            << "A"
            << "<U+202E>" + QString(ChatModel::kMaxMessageLength - 1, QLatin1Char('a')) + mark;
    }
    void peerTextsAreBoundedAndVisible()
    {
        QFETCH(QString, name);
        QFETCH(QString, peerId);
        QFETCH(QString, text);
        QFETCH(QString, shownName);
        QFETCH(QString, shownPeerId);
        QFETCH(QString, shownText);
        Fixture f;
        // The client arrives with the row's name and peer ID, with connection id 1.
        f.server->addConnection(arrival(1, peerId, name));
        // Even a ten-million-character name gives exactly one client.
        QCOMPARE(f.server->clients.size(), size_t(1));
        testing::await(f.chat->receive(1, text));
        // The conversation is keyed by the bounded peer ID, so the message is found under the cut
        // form, not the one that arrived.
        const MessageKey key {shownPeerId, 1};
        QCOMPARE(messageCount(*f.chat, key), 1);
        const ChatMessage& m = f.chat->messages(key)->chatMessages.front();
        QCOMPARE(m.text, shownText);
        QCOMPARE(m.author.firstName, shownName);
        QCOMPARE(m.author.id, shownPeerId);
        // The side page's header names the same client.
        QVERIFY(f.chat->currentUser());
        QCOMPARE(f.chat->currentUser()->firstName, shownName);
        QCOMPARE(f.server->tabController->state.value().tabs.front().label, shownName);
    }

    void clientMinusOneInTheConnectionManager()
    {
        // A client whose connection id is -1 chats like any other: its
        // messages are its own conversation, and answers go to it.
        Fixture f;
        f.server->addConnection(arrival(-1, QStringLiteral("A")));
        testing::await(f.chat->receive(-1, QStringLiteral("hello")));
        const MessageKey key {QStringLiteral("A"), -1};
        QCOMPARE(messageCount(*f.chat, key), 1);
        QCOMPARE(f.chat->messages(key)->chatMessages.front().author.firstName, QStringLiteral("user-1"));
        f.chat->changeCurrentKey(key);
        QCOMPARE(f.chat->currentUser()->firstName, QStringLiteral("user-1"));
        f.chat->textController.set(QStringLiteral("back"));
        QVERIFY(f.chat->handleInputKey(Qt::Key_Return));
        QCOMPARE(f.core->callsNamed("cmSendChat|sessionSendChat"), QStringList {"cmSendChat -1 back"});
        QCOMPARE(messageCount(*f.chat, key), 2);
    }

    // What is typed and not sent stays with the conversation it was typed
    // for: another client coming, or another tab chosen, never sends it to
    // someone else, and coming back finds it again.
    // Steps: "arrive 2 B" (client 2 of device B), "key B 2" (its
    // conversation made current, as selecting its tab does), "type text",
    // "enter".
    void draftsStayWithTheirConversation_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("another client comes and is chosen")
            << QStringList {"arrive 1 A", "key A 1", "type secret for Alice", "arrive 2 B", "key B 2", "enter"}
            << "" << QStringList {};
        QTest::newRow("back to the first: its text is there")
            << QStringList {"arrive 1 A", "arrive 2 B", "key A 1", "type secret for Alice", "key B 2", "type hi Bob", "key A 1"}
            << "secret for Alice" << QStringList {};
        QTest::newRow("each is sent to its own")
            << QStringList {"arrive 1 A", "arrive 2 B", "key A 1", "type secret for Alice", "key B 2", "type hi Bob", "enter", "key A 1", "enter"}
            << "" << QStringList {"cmSendChat 2 hi Bob", "cmSendChat 1 secret for Alice"};
        QTest::newRow("a sent text leaves nothing behind")
            << QStringList {"arrive 1 A", "arrive 2 B", "key A 1", "type one", "enter", "key B 2", "key A 1"}
            << "" << QStringList {"cmSendChat 1 one"};
        QTest::newRow("a text emptied leaves nothing behind")
            << QStringList {"arrive 1 A", "arrive 2 B", "key A 1", "type one", "type ", "key B 2", "key A 1"}
            << "" << QStringList {};
        // The same device on a new connection is the same conversation.
        QTest::newRow("the same device again keeps the text")
            << QStringList {"arrive 1 A", "key A 1", "type for A", "arrive 5 A", "key A 5", "enter"}
            << "" << QStringList {"cmSendChat 5 for A"};
        // The core lists an id again after its connection ended: a new
        // client, whose input starts empty, whatever its device.
        QTest::newRow("another device on the ended id")
            << QStringList {"arrive 2 A", "key A 2", "type secret for Alice", "end 2", "arrive 2 M", "enter"}
            << "" << QStringList {};
        QTest::newRow("the same device on its ended id")
            << QStringList {"arrive 2 A", "key A 2", "type for A", "end 2", "arrive 2 A", "key A 2", "enter"}
            << "" << QStringList {};
        QTest::newRow("a reload lists another device on the ended id")
            << QStringList {"arrive 2 A", "key A 2", "type secret for Alice", "end 2", "reload 2 M", "enter"}
            << "" << QStringList {};
        QTest::newRow("a reload of the same clients keeps the text")
            << QStringList {"arrive 2 A", "key A 2", "type for A", "reload 2 A", "enter"}
            << "" << QStringList {"cmSendChat 2 for A"};
    }
    // Each step is split at its first space into a verb and its arguments. "end" removes the
    // client by id with close "false"; "reload" makes the core list just that one client and
    // awaits the server's state update; any unknown verb fails the test.
    void draftsStayWithTheirConversation()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, input);
        QFETCH(QStringList, sent);
        Fixture f;
        for (const QString& step : steps) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString rest = step.section(QLatin1Char(' '), 1);
            if (verb == "arrive")
                f.server->addConnection(arrival(rest.section(' ', 0, 0).toInt(), rest.section(' ', 1)));
            else if (verb == "end")
                f.server->onClientRemove({{"id", rest}, {"close", "false"}});
            else if (verb == "reload") {
                f.core->clientsState = "[" + arrival(rest.section(' ', 0, 0).toInt(), rest.section(' ', 1)).value("client").toString() + "]";
                testing::await(f.server->updateClientState());
            } else if (verb == "key")
                f.chat->changeCurrentKey(MessageKey {rest.section(' ', 0, 0), rest.section(' ', 1).toInt()});
            else if (verb == "type")
                f.chat->textController.set(rest);
            else if (verb == "enter")
                QVERIFY(f.chat->handleInputKey(Qt::Key_Return));
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        // Both the visible input and the draft stored for the current conversation must equal the
        // expected text; an empty expectation means no draft is left behind.
        QCOMPARE(f.chat->textController.value(), input);
        QCOMPARE(f.chat->draft(f.chat->currentKey), input);
        QCOMPARE(f.core->callsNamed("cmSendChat"), sent);
    }

    // A client arriving while the user types to another one shows in its
    // tab, and the input, the tab in front and the window stay; a user who
    // is not typing gets the new client's tab.
    void arrivalLeavesATypingUserWhereHeIs_data()
    {
        // Rows: typing holds when the focused input has text, or when a key went in less than 1000
        // ms before the arrival, even without focus; at exactly 1000 ms it no longer does, and
        // text in an unfocused input is not typing. Only the row with a focused input holding text
        // keeps the window from minimising.
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("keyAgoMs"); // -1: no key went in
        QTest::addColumn<bool>("reload"); // the client comes in a reload of the list
        QTest::addColumn<bool>("typing");
        QTest::addColumn<bool>("minimised"); // 3 s after the arrival
        QTest::newRow("input focused with text") << true << "secret for Al" << -1 << false << true << false;
        QTest::newRow("input focused with text, reload") << true << "secret for Al" << -1 << true << true << false;
        QTest::newRow("a key half a second ago") << false << "" << 500 << false << true << true;
        QTest::newRow("a key half a second ago, reload") << false << "" << 500 << true << true << true;
        QTest::newRow("a key just under a second ago") << true << "" << 999 << false << true << true;
        QTest::newRow("the last key a second ago") << true << "" << 1000 << false << false << true;
        QTest::newRow("text, input not focused") << false << "secret for Al" << -1 << false << false << true;
        QTest::newRow("input focused, empty") << true << "" << -1 << false << false << true;
        QTest::newRow("nothing") << false << "" << -1 << true << false << true;
    }

    void arrivalLeavesATypingUserWhereHeIs()
    {
        QFETCH(bool, focused);
        QFETCH(QString, text);
        QFETCH(int, keyAgoMs);
        QFETCH(bool, reload);
        QFETCH(bool, typing);
        QFETCH(bool, minimised);
        Fixture f;
        const QVariantMap alice = arrival(1, QStringLiteral("A"), QStringLiteral("Alice"));
        const QVariantMap bob = arrival(2, QStringLiteral("B"), QStringLiteral("Bob"), false);
        f.server->addConnection(alice);
        f.chat->changeCurrentKey(MessageKey {QStringLiteral("A"), 1});
        // Lets the minimise delay started by Alice's arrival run out before the window calls are
        // cleared, so the final check sees only what Bob's arrival caused.
        f.timers->advance(5000); // Alice's own minimise is over
        f.window->calls.clear();
        if (keyAgoMs >= 0) {
            // Records a key press at the current time, then moves the clock so that press lies
            // keyAgoMs in the past when Bob arrives.
            f.chat->handleInputKey(Qt::Key_S);
            f.timers->jump(keyAgoMs);
        }
        f.chat->textController.set(text);
        f.inputFocused = focused;

        if (reload) {
            // The reload lists Alice unchanged and Bob as new, so Bob comes through
            // updateClientState instead of addConnection.
            f.core->clientsState = "[" + alice.value("client").toString() + "," + bob.value("client").toString() + "]";
            testing::await(f.server->updateClientState());
        } else {
            f.server->addConnection(bob);
        }
        QCOMPARE(f.server->tabController->length(), 2);
        QCOMPARE(f.server->tabController->selectedKey(), typing ? QStringLiteral("1") : QStringLiteral("2"));
        QCOMPARE(f.server->clientById(2)->unseen, typing);
        QVERIFY(!f.server->clientById(1)->unseen);
        QCOMPARE(f.chat->currentKey.peerId, QStringLiteral("A"));
        QCOMPARE(f.chat->textController.value(), text);
        // Bob is let in by his password while the user types on.
        f.server->addConnection(arrival(2, QStringLiteral("B"), QStringLiteral("Bob"), true));
        // Bob arrives again with the same id, now authorised, and the selection must not change
        // from what the first arrival chose.
        QCOMPARE(f.server->tabController->selectedKey(), typing ? QStringLiteral("1") : QStringLiteral("2"));
        // Runs the delay after which the window may minimise; only the focused-input-with-text row
        // must not see a minimize call.
        f.timers->advance(3000);
        QCOMPARE(f.window->calls.contains(QStringLiteral("minimize")), minimised);
    }

    // Two toggles: the window grows to 700x490 for the side page and goes back to 300x490, and the
    // page ends hidden.
    void sidePageToggles()
    {
        Fixture f;
        testing::await(f.chat->toggleCMSidePage());
        testing::await(f.chat->toggleCMSidePage());
        QCOMPARE(f.window->calls, (QStringList {"size 700x490", "size 300x490"}));
        QVERIFY(!f.chat->isShowCMSidePage());
    }

    // In client mode the chat overlay is inserted once; the callback returns true only for
    // position (20,80) and size 320x400, so the window counts as shown only if the model asked for
    // that placement. resetClientMode leaves the conversation in place but empty, count 0 rather
    // than -1.
    void clientModeReceive()
    {
        Fixture f(false);
        int overlays = 0;
        f.chat->insertChatWindow = [&](QPoint pos, QSize size) {
            ++overlays;
            return pos == QPoint(20, 80) && size == QSize(320, 400);
        };
        testing::await(f.chat->receive(clientModeID, QStringLiteral("hi")));
        QCOMPARE(overlays, 1);
        QVERIFY(f.chat->chatWindowShown());
        QCOMPARE(f.chat->currentKey, (MessageKey {QStringLiteral("P1"), clientModeID}));
        QCOMPARE(f.chat->currentUser()->firstName, QStringLiteral("peer user"));
        f.chat->resetClientMode();
        QCOMPARE(messageCount(*f.chat, f.chat->currentKey), 0);
        f.chat->close();
        QVERIFY(!f.chat->chatWindowShown());
    }

    // A message of the controlling side's peer to its tab in the back of
    // the remote window: a maximised window comes forward on that tab,
    // another counts the message as unread; the shown tab needs neither.
    void clientModeMessageToATabInTheBack_data()
    {
        // selected is the tab index after the message arrives; the session's peer is P1 at index
        // 1, and jumpTo(0) puts P0 in front. A maximised window selects P1 and comes forward once,
        // even when P1 is already shown; a window that is not maximised counts one unread only
        // when P1 is in the back.
        QTest::addColumn<bool>("tabInTheBack");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("broughtForward");
        QTest::addColumn<int>("unread");
        QTest::newRow("tab in the back, maximised window") << true << true << 1 << 1 << 0;
        QTest::newRow("tab in the back, window not maximised") << true << false << 0 << 0 << 1;
        QTest::newRow("shown tab, maximised window") << false << true << 1 << 1 << 0;
        QTest::newRow("shown tab, window not maximised") << false << false << 1 << 0 << 0;
    }
    void clientModeMessageToATabInTheBack()
    {
        QFETCH(bool, tabInTheBack);
        QFETCH(bool, maximised);
        QFETCH(int, selected);
        QFETCH(int, broughtForward);
        QFETCH(int, unread);
        auto tabs = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        for (const char* key : {"P0", "P1"}) {
            TabInfo t;
            t.key = QString::fromLatin1(key);
            tabs->add(t);
        }
        if (tabInTheBack)
            tabs->jumpTo(0);
        int forward = 0, counted = 0;
        ChatModel::Services c;
        c.peerId = [] { return QStringLiteral("P1"); };
        c.windowTabs = tabs;
        // Plain callbacks take the place of the window port: they answer the maximised state,
        // count how often the window is brought forward, and count the unread raises.
        c.isWindowMaximized = [maximised]() -> QCoro::Task<bool> { co_return maximised; };
        c.bringWindowOnTop = [&]() -> QCoro::Task<> {
            ++forward;
            co_return;
        };
        c.raiseUnreadCount = [&] { ++counted; };
        ChatModel chat(QUuid::createUuid(), c);
        testing::await(chat.receive(clientModeID, QStringLiteral("hi")));
        QCOMPARE(tabs->state.value().selected, selected);
        QCOMPARE(forward, broughtForward);
        QCOMPARE(counted, unread);
    }

    void madeByItsOwner()
    {
        // As a session aggregate makes it: the owner's id and server model.
        const auto ffi = FFI::create(bridgeSessionPorts(), false);
        // Built from a weak pointer to its owner; the test expects the session id to be copied and
        // messages to find the owner's server model.
        ChatModel chat {std::weak_ptr<FFI>(ffi)};
        QCOMPARE(chat.sessionId, ffi->sessionId);
        ffi->serverModel->addConnection(arrival(6, QStringLiteral("Z")));
        testing::await(chat.receive(6, QStringLiteral("hello")));
        QCOMPARE(messageCount(chat, MessageKey {QStringLiteral("Z"), 6}), 1);
    }

    // The tabs and the window that show the session come with its ports.
    void ownerHandsInItsWindowsTabs()
    {
        auto tabs = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        for (const char* key : {"P0", "P1"}) {
            TabInfo t;
            t.key = QString::fromLatin1(key);
            tabs->add(t);
        }
        tabs->jumpTo(0);
        SessionPorts ports = bridgeSessionPorts();
        ports.windowTabs = tabs;
        const auto window = std::make_shared<MaximisedWindow>();
        ports.chatWindow = window;
        const auto ffi = FFI::create(ports, false);
        // The session's peer is set to P1, the tab behind P0, so the message targets the tab in
        // the back.
        ffi->id = QStringLiteral("P1");
        testing::await(ffi->chatModel->receive(clientModeID, QStringLiteral("hi")));
        QCOMPARE(tabs->state.value().selected, 1);
        // QTRY_COMPARE keeps processing events until the count reaches 1 or it times out, so the
        // raise may land after the awaited receive has returned.
        QTRY_COMPARE(window->raised, 1);
    }

    // In client mode an incoming call leaves the status at notStarted, and waiting, started and
    // closed go to waitingForResponse, connected and back to notStarted; in the connection manager
    // an incoming call shows as incoming.
    void voiceCall()
    {
        Fixture remote(false);
        remote.chat->onVoiceCallIncoming();
        QCOMPARE(remote.chat->voiceCallStatus.value(), VoiceCallStatus::notStarted);
        remote.chat->onVoiceCallWaiting();
        QCOMPARE(remote.chat->voiceCallStatus.value(), VoiceCallStatus::waitingForResponse);
        remote.chat->onVoiceCallStarted();
        QCOMPARE(remote.chat->voiceCallStatus.value(), VoiceCallStatus::connected);
        remote.chat->onVoiceCallClosed();
        QCOMPARE(remote.chat->voiceCallStatus.value(), VoiceCallStatus::notStarted);
        Fixture cm;
        cm.chat->onVoiceCallIncoming();
        QCOMPARE(cm.chat->voiceCallStatus.value(), VoiceCallStatus::incoming);
    }
};

QTEST_MAIN(TestChatModel)
#include "test_chat_model.moc"
