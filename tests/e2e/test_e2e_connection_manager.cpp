#include <QTest>

#include "isolated_instance.h"
#include "wait_until.h"
#include "xvfb_display.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// The connection-manager instance for real under its own X server, with a
// simulated client of the stand-in core: the card appears, the user's
// clicks reach the core, chat goes both ways and the window goes when the
// client has left.
namespace {

QString builtProgram(const QString& name)
{
    return QCoreApplication::applicationDirPath() + "/" + name;
}

struct OwnHome {
    QTemporaryDir home;
};

// A connection-manager instance in a home of its own, and what the tests
// ask of it and of its simulated core.
struct CmInstance : OwnHome, testing::IsolatedInstance {
    explicit CmInstance(const QString& display) :
        testing::IsolatedInstance(builtProgram("vantiro"), home.path(), display) { }

    // Started, and on the bus once its core runs.
    bool startOnTheBus(const QStringList& args)
    {
        return home.isValid() && start(args) && waitUntil([&] { return onTheBus(); }, 30000);
    }

    // The instance is on the bus once its core runs.
    bool onTheBus() const { return !QDir(home.filePath("state/bus")).entryList({"*-cm.sock"}, QDir::System).isEmpty(); }

    bool sim(const QJsonObject& message)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(builtProgram("tessaro-sim"), {QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact))});
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }

    // What the simulated core was asked for so far.
    QStringList coreCalls() const
    {
        QFile f(home.filePath("state/sim_clients.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).object().value("calls").toArray())
            out << v.toString();
        return out;
    }

    // The instance's window: its card, later with the chat beside it.
    QString cmWindow() { return largestWindow(); }

    // A click at a point of the window, in its own coordinates.
    void clickAt(int x, int y) { click(x, y, cmWindow()); }

    // The colour the window shows around a point, in its own coordinates.
    QColor colourAt(int x, int y) { return testing::meanColourAt(picture(cmWindow()), x, y); }

    bool chatBesideTheCard() { return QRegularExpression("Geometry: 700x").match(query({"getwindowgeometry", cmWindow()})).hasMatch(); }
};

} // namespace

class TestE2eConnectionManager : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    std::unique_ptr<CmInstance> cm;

    bool sim(const QJsonObject& message) { return cm->sim(message); }
    QStringList coreCalls() { return cm->coreCalls(); }
    QString cmWindow() { return cm->cmWindow(); }
    void clickAt(int x, int y)
    {
        QVERIFY(!cmWindow().isEmpty());
        cm->clickAt(x, y);
    }
    QColor colourAt(int x, int y) { return cm->colourAt(x, y); }
    // The card's buttons: "Accept" in the accent, "Disconnect" in red.
    static bool accent(const QColor& c) { return c.isValid() && c.blue() > 200 && c.red() < 80; }
    static bool red(const QColor& c) { return c.isValid() && c.red() > 180 && c.blue() < 100 && c.green() < 100; }
    // The mark on the second tab of the strip while its client is new.
    static constexpr int kBobDotX = 133;

    int windowWidth()
    {
        const QString g = cm->query({"getwindowgeometry", cmWindow()});
        return QRegularExpression("Geometry: (\\d+)x").match(g).captured(1).toInt();
    }

private slots:
    void initTestCase()
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1").arg(tool)));
        if (!QFile::exists(builtProgram("vantiro")) || !QFile::exists(builtProgram("tessaro-sim")))
            QSKIP("the host runner is not built");
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));
        cm = std::make_unique<CmInstance>(xvfb.display());
        QVERIFY(cm->home.isValid());
    }

    void clientComesAcceptedChatsAndLeaves()
    {
        QVERIFY(cm->start({"--cm"}));
        QTRY_VERIFY_WITH_TIMEOUT(cm->onTheBus(), 30000);

        QVERIFY(sim({{"sim", "add_client"}, {"id", 7}, {"authorized", false}, {"name", "Alice"}, {"peer_id", "123456789"}}));
        QTRY_VERIFY_WITH_TIMEOUT(!cmWindow().isEmpty(), 30000);
        // "Accept" at the bottom left of the 300 x 490 card, once it is drawn.
        QVERIFY2(waitUntil([&] { return accent(colourAt(80, 464)); }, 30000), "no card");

        // A press right after the remote side moved the pointer is not the
        // user's: it does nothing. The move is put half a minute ahead, so
        // that the press comes "right after" it however late a loaded
        // machine delivers it.
        QVERIFY(sim({{"sim", "remote_input"}, {"ago_ms", -30000}}));
        clickAt(80, 464);
        QTest::qWait(1000);
        QVERIFY(!coreCalls().contains("cm_login_res 7 true"));
        QVERIFY(sim({{"sim", "remote_input"}, {"ago_ms", 60000}}));
        clickAt(80, 464);
        QTRY_VERIFY_WITH_TIMEOUT(coreCalls().contains("cm_login_res 7 true"), 10000);
        // The authorised card ends in "Disconnect".
        QVERIFY2(waitUntil([&] { return red(colourAt(40, 464)); }, 30000), "the card of the authorised client is not drawn");

        // The privilege board of the authorised client: chat, keyboard, ...
        clickAt(97, 101);
        QTRY_VERIFY_WITH_TIMEOUT(coreCalls().contains("cm_switch_permission 7 keyboard false"), 10000);

        // Chat from the client opens the side page, left of the card; the
        // answer goes back and the echo arrives.
        QVERIFY(sim({{"sim", "chat"}, {"id", 7}, {"text", "hello"}}));
        QTRY_VERIFY_WITH_TIMEOUT(cm->output().contains("chat message from 123456789 (connection 7)"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(windowWidth(), 700, 30000);
        // The log so far is taken before the answer goes: the echo may come
        // back before the test sees the answer sent.
        const int before = cm->output().size();
        clickAt(200, 433); // the chat input
        cm->run("xdotool", {"type", "--delay", "20", "  hi there "});
        cm->run("xdotool", {"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(coreCalls().contains("cm_send_chat 7 hi there"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(cm->output().mid(before).contains("chat message from 123456789 (connection 7)"), 10000);

        // The core drops the client without an event: the next check
        // reloads the empty list, and the 13th empty check closes the window.
        QVERIFY(sim({{"sim", "remove_client"}, {"id", 7}, {"close", true}, {"silent", true}}));
        QTRY_VERIFY_WITH_TIMEOUT(cm->output().mid(before).contains("clients not match!"), 10000);
        QVERIFY(cm->process().waitForFinished(30000));
        QCOMPARE(cm->process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(!cm->output().contains("hi there"), "chat texts stay out of the log");
    }

    void hiddenInstanceShowsForAVoiceCall()
    {
        // Started with "--hide", arrivals leave the window hidden; a client
        // asking for a voice call brings it up, and then it can be seen.
        CmInstance hidden(xvfb.display());
        QVERIFY(hidden.home.isValid());
        QVERIFY(hidden.start({"--cm", "--hide"}));
        QTRY_VERIFY_WITH_TIMEOUT(hidden.onTheBus(), 30000);
        const auto send = [&](const QJsonObject& message) { return hidden.sim(message); };
        // Fully opaque, or mapped without an opacity of its own.
        const auto shownOpaque = [&] {
            for (const QString& w : hidden.visibleWindows()) {
                const QString opacity = hidden.run("xprop", {"-id", w, "_NET_WM_WINDOW_OPACITY"});
                if (opacity.contains("not found") || opacity.contains("4294967295"))
                    return true;
            }
            return false;
        };
        QVERIFY(send({{"sim", "add_client"}, {"id", 3}, {"authorized", true}, {"name", "Bob"}, {"peer_id", "223456789"}}));
        // Only a check that nothing shows: a fixed wait.
        QTest::qWait(1500);
        QVERIFY(!shownOpaque());
        QVERIFY(send({{"sim", "voice_call"}, {"id", 3}, {"incoming", true}}));
        QVERIFY2(waitUntil(shownOpaque, 30000), "the window is still transparent after the voice-call request");
        hidden.stop();
    }

    // Typed for one client at a person's pace: a second client arrives, not
    // let in yet, in the middle of it. It shows on its own tab and the text
    // goes whole to the first client; chosen later, Enter on the second
    // client's tab sends nothing.
    void draftStaysWithItsClient()
    {
        CmInstance inst(xvfb.display());
        QVERIFY(inst.startOnTheBus({"--cm"}));

        QVERIFY(inst.sim({{"sim", "add_client"}, {"id", 1}, {"authorized", true}, {"name", "Alice"}, {"peer_id", "111111111"}}));
        // Asked once per look: the window may be between a hide and a show.
        QVERIFY2(waitUntil([&] { return !inst.cmWindow().isEmpty(); }, 30000), "no window");
        // A message from Alice opens the chat beside her card.
        QVERIFY(inst.sim({{"sim", "chat"}, {"id", 1}, {"text", "hello"}}));
        QTRY_VERIFY_WITH_TIMEOUT(inst.output().contains("chat message from 111111111 (connection 1)"), 10000);
        QVERIFY2(waitUntil([&] { return inst.chatBesideTheCard(); }, 30000), "no chat beside the card");
        // Her card ends in "Disconnect", right of the chat.
        QVERIFY2(waitUntil([&] { return red(inst.colourAt(470, 464)); }, 30000), "Alice's card is not drawn");
        inst.clickAt(200, 433); // the chat input
        inst.run("xdotool", {"type", "--delay", "100", "secret "});
        // The rest at some ten keys a second, with Bob coming meanwhile.
        QProcess typing;
        typing.setProcessEnvironment(inst.env);
        typing.start("xdotool", {"type", "--delay", "100", "for Alice only"});
        QVERIFY(typing.waitForStarted(10000));
        QVERIFY(inst.sim({{"sim", "add_client"}, {"id", 2}, {"authorized", false}, {"name", "Bob"}, {"peer_id", "222222222"}}));
        QVERIFY(typing.waitForFinished(30000));
        // Bob's tab, right of Alice's, shows that he came; Alice's card
        // stays in front.
        QVERIFY2(waitUntil([&] { return accent(inst.colourAt(kBobDotX, 15)); }, 30000), "Bob's tab does not show his arrival");
        QVERIFY(red(inst.colourAt(470, 464)));
        inst.run("xdotool", {"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(inst.coreCalls().contains("cm_send_chat 1 secret for Alice only"), 10000);

        // Bob's tab chosen: "Accept" where "Disconnect" was. Enter there
        // must send nothing; what it would send is recorded before anything
        // typed later, so the check after the next send to Alice sees it
        // without a wait of its own.
        inst.clickAt(110, 14);
        QVERIFY2(waitUntil([&] { return accent(inst.colourAt(470, 464)); }, 30000), "Bob's tab is not chosen");
        QVERIFY2(waitUntil([&] { return !accent(inst.colourAt(kBobDotX, 15)); }, 30000), "Bob's tab still shows him as arrived");
        inst.clickAt(200, 433);
        inst.run("xdotool", {"key", "Return"});

        inst.clickAt(60, 14);
        QVERIFY2(waitUntil([&] { return red(inst.colourAt(470, 464)); }, 30000), "Alice's tab is not chosen");
        inst.clickAt(200, 433);
        inst.run("xdotool", {"type", "--delay", "20", "bye"});
        inst.run("xdotool", {"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(inst.coreCalls().contains("cm_send_chat 1 bye"), 10000);
        QCOMPARE(inst.coreCalls().filter("cm_send_chat"), (QStringList {"cm_send_chat 1 secret for Alice only", "cm_send_chat 1 bye"}));
        inst.stop();
    }

    // The core lists an id again after its connection ended, now for
    // another device: the card is the new client's, the text typed for the
    // ended one is gone, and what is typed now goes to the new client.
    void newClientOnAnEndedId()
    {
        CmInstance inst(xvfb.display());
        QVERIFY(inst.startOnTheBus({"--cm"}));

        QVERIFY(inst.sim({{"sim", "add_client"}, {"id", 2}, {"authorized", true}, {"name", "Alice"}, {"peer_id", "111111111"}}));
        // Asked once per look: the window may be between a hide and a show.
        QVERIFY2(waitUntil([&] { return !inst.cmWindow().isEmpty(); }, 30000), "no window");
        QVERIFY(inst.sim({{"sim", "chat"}, {"id", 2}, {"text", "hello"}}));
        QVERIFY2(waitUntil([&] { return inst.chatBesideTheCard(); }, 30000), "no chat beside the card");
        QVERIFY2(waitUntil([&] { return red(inst.colourAt(470, 464)); }, 30000), "Alice's card is not drawn");
        inst.clickAt(200, 433);
        inst.run("xdotool", {"type", "--delay", "20", "secret for Alice"});
        // Her connection ends without closing: her card offers only "Close".
        QVERIFY(inst.sim({{"sim", "remove_client"}, {"id", 2}, {"close", false}}));
        QVERIFY2(waitUntil([&] { return accent(inst.colourAt(470, 464)); }, 30000), "the ended connection's card is not drawn");

        QVERIFY(inst.sim({{"sim", "add_client"}, {"id", 2}, {"authorized", true}, {"name", "Mallory"}, {"peer_id", "666666666"}}));
        QVERIFY2(waitUntil([&] { return red(inst.colourAt(470, 464)); }, 30000), "the new client's card is not drawn");
        inst.clickAt(200, 433);
        inst.run("xdotool", {"key", "Return"}); // an empty input: nothing goes
        inst.run("xdotool", {"type", "--delay", "20", "hi"});
        inst.run("xdotool", {"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(inst.coreCalls().contains("cm_send_chat 2 hi"), 10000);
        QCOMPARE(inst.coreCalls().filter("cm_send_chat"), QStringList {"cm_send_chat 2 hi"});
        inst.stop();
    }

    // The user types to Alice, and Bob connects meanwhile; the window's
    // close button asks "Disconnect all devices?", and the question is
    // answered No: the keys go on into the chat input, and Alice gets the
    // text as one message.
    void chatTakesTheKeysBackAfterTheQuestion()
    {
        CmInstance inst(xvfb.display());
        QVERIFY(inst.startOnTheBus({"--cm"}));
        QVERIFY(inst.sim({{"sim", "add_client"}, {"id", 1}, {"authorized", true}, {"name", "Alice"}, {"peer_id", "111111111"}}));
        QVERIFY2(waitUntil([&] { return !inst.cmWindow().isEmpty(); }, 30000), "no window");
        QVERIFY(inst.sim({{"sim", "chat"}, {"id", 1}, {"text", "hello"}}));
        QVERIFY2(waitUntil([&] { return inst.chatBesideTheCard(); }, 30000), "no chat beside the card");
        QVERIFY2(waitUntil([&] { return red(inst.colourAt(470, 464)); }, 30000), "Alice's card is not drawn");
        inst.clickAt(200, 433); // the chat input
        inst.run("xdotool", {"type", "--delay", "20", "see you "});
        // Bob comes while the user types: his tab waits behind Alice's.
        QVERIFY(inst.sim({{"sim", "add_client"}, {"id", 2}, {"authorized", false}, {"name", "Bob"}, {"peer_id", "222222222"}}));
        QVERIFY2(waitUntil([&] { return accent(inst.colourAt(kBobDotX, 15)); }, 30000), "Bob's tab does not show his arrival");
        QVERIFY(red(inst.colourAt(470, 464)));

        // The window's close button, at the right end of the strip of the
        // window 700 wide; the question dims the window around it.
        const int chatLight = inst.colourAt(200, 300).lightness();
        inst.clickAt(686, 14);
        QVERIFY2(waitUntil([&] { return inst.colourAt(200, 300).lightness() < chatLight - 15; }, 30000), "no question");
        inst.run("xdotool", {"key", "Escape"});
        QVERIFY2(waitUntil([&] { return inst.colourAt(200, 300).lightness() == chatLight; }, 30000), "the question stays");
        inst.run("xdotool", {"type", "--delay", "20", "soon"});
        inst.run("xdotool", {"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(inst.coreCalls().contains("cm_send_chat 1 see you soon"), 10000);
        QCOMPARE(inst.coreCalls().filter("cm_send_chat"), QStringList {"cm_send_chat 1 see you soon"});
        inst.stop();
    }

    void cleanupTestCase()
    {
        if (cm)
            cm->stop();
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eConnectionManager)
#include "test_e2e_connection_manager.moc"
