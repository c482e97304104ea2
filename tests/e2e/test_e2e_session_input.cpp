// Keys, buttons and the focus of the remote-desktop window as a user meets
// them: real X input (XTEST through xdotool) into the window processes of
// the host runner, on the test's own X server, read back from the
// simulated peers' journals. Nothing is clicked before typing: the picture
// of the shown tab has the keys when the window starts, after a second tab
// opens, after a tab is clicked or closed, and after a dialog closes.
#include "isolated_instance.h"
#include "own_x_server_instance.h"
#include "sim_journal.h"
#include "wait_until.h"
#include "window_pictures.h"
#include "x_input_focus.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace {

using testing::built;
using testing::changed;
using testing::grab;
using testing::inputJournal;
using testing::lightShare;
using testing::middleOf;
using testing::only;

QString titleOf(const QString& peerId)
{
    return peerId + QString::fromUtf8(" - 远程桌面 - Vantiro");
}

// A strip of the peer's picture (640 x 400, centred) beside the middle of
// the window, where a dialog would be.
QImage pictureArea(const QImage& shot)
{
    return shot.copy(shot.width() / 2 - 310, shot.height() / 2 - 50, 60, 100);
}

// The peer's picture moves beside the middle of the window, where a
// dialog would be.
bool pictureMoves(const QString& window)
{
    const QImage first = pictureArea(grab(window));
    return waitUntil([&] { return changed(first, pictureArea(grab(window))) > 0.3; }, 20000);
}

void saveShot(const QImage& shot, const QString& name)
{
    const QString dir = qEnvironmentVariable("E2E_SHOTS");
    if (!dir.isEmpty())
        shot.save(dir + QLatin1Char('/') + name);
}

// Where the grey handle of the picture's horizontal scroll bar starts, in
// the window's bottom rows; -1 while there is none.
int scrollHandleLeft(const QImage& shot)
{
    for (int y = shot.height() - 3; y > shot.height() - 20; --y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == qRgb(0x9e, 0x9e, 0x9e))
                return x;
    return -1;
}

// The password prompt: a dialog in the middle of the page with a filled
// (blue) OK button, which the "Connecting..." one before it has not.
bool passwordPromptShown(const QImage& shot)
{
    const QImage middle = shot.copy(shot.width() / 2 - 200, shot.height() / 2 - 150, 400, 300);
    int blue = 0;
    for (int y = 0; y < middle.height(); ++y)
        for (int x = 0; x < middle.width(); ++x)
            blue += middle.pixel(x, y) == qRgb(0x00, 0x70, 0xFF) ? 1 : 0;
    return blue > 500;
}

// The last entry of a journal that starts with `prefix`; "" when none.
QString lastOf(const QStringList& journal, const QString& prefix)
{
    const QStringList entries = only(journal, prefix);
    return entries.isEmpty() ? QString() : entries.last();
}

// Whether every release of a key in a journal follows its press: no peer
// gets a key's release without its press.
bool releasesFollowPresses(const QStringList& journal)
{
    QSet<QString> down;
    for (const QString& e : only(journal, "key ")) {
        const QString key = e.section(' ', 1, 1);
        if (e.endsWith(" down"))
            down.insert(key);
        else if (e.endsWith(" up") && !down.remove(key))
            return false;
    }
    return true;
}

} // namespace

class TestE2eSessionInput : public QObject {
    Q_OBJECT

    // The main instance, under the test's X server and in folders of its
    // own; the tools run with its environment.
    testing::IsolatedInstance& main_;
    QString window_;

    QByteArray mainLog() { return main_.output(); }
    void xdotool(const QStringList& args) { main_.run("xdotool", args); }

    QString windowTitled(const QString& title)
    {
        return main_.query({"search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(title) + "$"}).section('\n', 0, 0);
    }

    // The sessions of the window instance by peer, as they were opened.
    QMap<QString, QString> sessionIds_;
    int windowId_ = 1;

    // Waits for the session a link to `peer` opened: the one the window's
    // core did not have before.
    bool waitForSession(const QString& peer)
    {
        return waitUntil(
            [&] {
                for (const QJsonValue& v : main_.simSessions(windowId_)) {
                    const QString id = v.toObject().value("session").toString();
                    if (!sessionIds_.values().contains(id)) {
                        sessionIds_.insert(peer, id);
                        return true;
                    }
                }
                return false;
            },
            30000);
    }

    QJsonObject session(const QString& peer)
    {
        for (const QJsonValue& v : main_.simSessions(windowId_))
            if (v.toObject().value("session").toString() == sessionIds_.value(peer))
                return v.toObject();
        return {};
    }
    bool sessionOpen(const QString& peer) { return !session(peer).isEmpty(); }

    // The toolbar's bar is drawn: its dark background right of the stop
    // button (12 px of margin and 10 px of padding from the window's edge).
    bool toolbarShown()
    {
        const QImage shot = grab(window_);
        const QColor c = testing::meanColourAt(shot, shot.width() - 17, 85);
        return c.isValid() && qAbs(c.red() - 0x2A) < 12 && qAbs(c.green() - 0x2C) < 12 && qAbs(c.blue() - 0x2E) < 12;
    }

    // The moves a peer's session got, as {"x", "y"}, in their order.
    QJsonArray lastMoves(const QString& peer)
    {
        QJsonArray moves;
        for (const QJsonValue& v : session(peer).value("input").toArray()) {
            const QJsonObject e = v.toObject();
            if (e.value("kind") == "mouse" && e.contains("buttons") && e.value("type").toString().isEmpty())
                moves.append(QJsonObject {{"x", e.value("x")}, {"y", e.value("y")}});
        }
        return moves;
    }

    // Waits until the journal of a peer's session satisfies `enough`;
    // gives the journal as it is then (or after 20 s, for the message).
    QStringList waitForJournal(const QString& peer, const std::function<bool(const QStringList&)>& enough)
    {
        QStringList journal;
        waitUntil(
            [&] {
                journal = inputJournal(session(peer));
                return enough(journal);
            },
            20000);
        return journal;
    }

    // The picture of a session has the keys: its peer was told the view
    // was entered, and not left since.
    bool waitForFocus(const QString& peer)
    {
        const auto entered = [](const QStringList& j) { return j.lastIndexOf("enter") > j.lastIndexOf("leave"); };
        return entered(waitForJournal(peer, entered));
    }

    // Types one key and waits until the peer saw it go up; gives that
    // peer's keys.
    QStringList typeInto(const QString& peer, const QString& key, const QString& name)
    {
        xdotool({"key", key});
        const QString up = "key " + name + " up";
        return only(waitForJournal(peer, [&](const QStringList& j) { return j.contains(up); }), "key ");
    }

    void startMain(const QStringList& args) { QVERIFY(main_.start(args)); }

    void stopMain() { main_.stop(); }

    void openSecondLink(const QString& peer)
    {
        QProcess second;
        second.setProcessEnvironment(main_.env);
        second.start(main_.program(), {"brisko://connect/" + peer});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(waitUntil([&] { return windowTitled(titleOf(peer)) == window_; }, 30000), mainLog().right(3000).constData());
    }

public:
    explicit TestE2eSessionInput(testing::IsolatedInstance& main) :
        main_(main) { }

private slots:
    void initTestCase()
    {
        for (const char* file : {"vantiro", "libdeskui.so", "libtessaro.so", "tessaro-sim"})
            if (!QFile::exists(built(file)))
                QSKIP(qPrintable(QStringLiteral("%1 is not built").arg(file)));
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("needs xdotool");
    }

    void typingNeedsNoClickAtStart()
    {
        startMain({"brisko://connect/123456789"});
        QVERIFY2(waitUntil([&] { return !(window_ = windowTitled(titleOf("123456789"))).isEmpty(); }, 60000), mainLog().constData());
        QVERIFY(waitForSession("123456789"));
        // No window manager here: the window is given the focus directly.
        QVERIFY2(testing::focusXWindow(window_, main_.env), qPrintable("the focus stays on " + testing::xInputFocus(main_.env)));
        QVERIFY2(pictureMoves(window_), "the peer's picture does not move");
        QVERIFY2(waitForFocus("123456789"), qPrintable(inputJournal(session("123456789")).join(", ")));
        QCOMPARE(typeInto("123456789", "b", "VK_B"), (QStringList {"key VK_B down", "key VK_B up"}));
        // Nothing was clicked.
        QVERIFY(only(inputJournal(session("123456789")), "mouse").isEmpty());
    }

    void typingGoesToASecondTab()
    {
        openSecondLink("222222222");
        QVERIFY(waitForSession("222222222"));
        QVERIFY2(pictureMoves(window_), "the second peer's picture does not move");
        QVERIFY2(waitForFocus("222222222"), qPrintable(inputJournal(session("222222222")).join(", ")));
        QCOMPARE(typeInto("222222222", "c", "VK_C"), (QStringList {"key VK_C down", "key VK_C up"}));
        QVERIFY(only(inputJournal(session("123456789")), "key VK_C").isEmpty());
        saveShot(grab(window_), "session-input-two-tabs.png");
    }

    void typingGoesToAClickedTab()
    {
        // The first peer's tab, after the main window's own in the tab bar.
        xdotool({"mousemove", "--window", window_, "260", "14", "click", "1"});
        QVERIFY2(waitForFocus("123456789"), qPrintable(inputJournal(session("123456789")).join(", ")));
        QCOMPARE(typeInto("123456789", "d", "VK_D"), (QStringList {"key VK_B down", "key VK_B up", "key VK_D down", "key VK_D up"}));
        QVERIFY(only(inputJournal(session("222222222")), "key VK_D").isEmpty());
    }

    // Keys typed at once with the click on another tab, before the page
    // view has followed, reach the chosen tab's peer or none, never the
    // peer of the tab left.
    void typingAtOnceAfterATabClick()
    {
        // The key typed with the click, then one typed once the chosen
        // picture has the keys, which it gets.
        struct Switch {
            QString to, from, x, key, name, then, thenName;
        };
        // To the second tab and back to the first.
        for (const Switch& s : {Switch {"222222222", "123456789", "400", "h", "VK_H", "j", "VK_J"},
                                Switch {"123456789", "222222222", "260", "i", "VK_I", "k", "VK_K"}}) {
            // Typed with the click and over the next 100 ms, while the page
            // view follows the selection, as a user types on at once.
            xdotool({"mousemove", "--window", window_, s.x, "14", "click", "1", "key", s.key, "sleep", "0.03", "key", s.key, "sleep",
                     "0.03", "key", s.key, "sleep", "0.03", "key", s.key});
            QVERIFY2(waitForFocus(s.to), qPrintable(inputJournal(session(s.to)).join(", ")));
            QVERIFY(only(typeInto(s.to, s.then, s.thenName), "key " + s.thenName).size() == 2);
            QVERIFY2(only(inputJournal(session(s.from)), QStringList {"key " + s.name, "key " + s.thenName}).isEmpty(),
                     qPrintable(inputJournal(session(s.from)).join(", ")));
            // A key typed with the click itself is dropped, its release too.
            QVERIFY2(releasesFollowPresses(inputJournal(session(s.to))), qPrintable(inputJournal(session(s.to)).join(", ")));
        }
    }

    // Shift and a key held on one peer while another tab is clicked: the
    // tab left gets their releases, the chosen one none of them, neither
    // their repeats, and takes the next key.
    void heldKeysStayWithTheTabLeft()
    {
        const QString from = "123456789";
        const QString to = "222222222";
        xdotool({"keydown", "shift", "keydown", "y"});
        waitForJournal(from, [](const QStringList& j) { return j.contains("key VK_Y down"); });
        const int entered = inputJournal(session(to)).size();
        // Held on through the click and on for a while in the chosen tab.
        xdotool({"mousemove", "--window", window_, "400", "14", "click", "1", "sleep", "1", "keyup", "y", "keyup", "shift"});
        QVERIFY2(waitForFocus(to), qPrintable(inputJournal(session(to)).join(", ")));
        typeInto(to, "z", "VK_Z");
        const QStringList left = waitForJournal(from, [](const QStringList& j) {
            return lastOf(j, "key VK_Y") == "key VK_Y up" && lastOf(j, "key VK_SHIFT") == "key VK_SHIFT up";
        });
        QVERIFY2(lastOf(left, "key VK_Y") == "key VK_Y up", qPrintable(only(left, "key ").join(", ")));
        QVERIFY2(lastOf(left, "key VK_SHIFT") == "key VK_SHIFT up", qPrintable(only(left, "key ").join(", ")));
        const QStringList chosen = only(inputJournal(session(to)).mid(entered), "key ");
        QVERIFY2(chosen == (QStringList {"key VK_Z down", "key VK_Z up"}), qPrintable(chosen.join(", ")));
        // Back to the first tab for the steps after this one.
        xdotool({"mousemove", "--window", window_, "260", "14", "click", "1"});
        QVERIFY2(waitForFocus(from), qPrintable(inputJournal(session(from)).join(", ")));
    }

    void chordedButtonsReachThePeer()
    {
        // Left held, right pressed and released on top of it, then left
        // released, moving in between.
        const QString peer = "123456789";
        xdotool({"mousemove", "--window", window_, "500", "300", "mousedown", "1", "mousemove", "--window", window_, "510", "305",
                 "mousedown", "3", "mousemove", "--window", window_, "520", "310", "mouseup", "3", "mousemove", "--window", window_,
                 "530", "315", "mouseup", "1"});
        const QStringList journal = waitForJournal(peer, [](const QStringList& j) { return j.contains("mouse left up"); });
        QVERIFY2(only(journal, "mouse ") == (QStringList {"mouse left down", "mouse right down", "mouse right up", "mouse left up"}),
                 qPrintable(journal.join(", ")));
        // A move with only the left button held names it.
        const QStringList afterChord = journal.mid(journal.indexOf("mouse right up"));
        QVERIFY2(afterChord.contains("move left"), qPrintable(journal.join(", ")));
    }

    void heldKeyIsOneDownAndOneUp()
    {
        const QString peer = "123456789";
        xdotool({"keydown", "x", "sleep", "1.5", "keyup", "x"});
        const QStringList keys = only(waitForJournal(peer, [](const QStringList& j) { return j.contains("key VK_X up"); }), "key VK_X");
        QCOMPARE(keys.count("key VK_X down"), 1);
        QCOMPARE(keys.count("key VK_X up"), 1);
        QCOMPARE(keys.first(), QStringLiteral("key VK_X down"));
        QCOMPARE(keys.last(), QStringLiteral("key VK_X up"));
        QVERIFY2(keys.count("key VK_X repeat") >= 1, qPrintable(keys.join(", ")));
    }

    // A key held down while another program has the focus, on through the
    // window taking it back: the server repeats it to the window as plain
    // presses, and neither they nor its release are the peer's.
    void keyHeldElsewhereStaysOutOfTheSession()
    {
        const QString peer = "123456789";
        QVERIFY2(waitForFocus(peer), qPrintable(inputJournal(session(peer)).join(", ")));
        const int before = inputJournal(session(peer)).size();
        // Another program's window: this test's own.
        QRasterWindow other;
        other.setGeometry(QRect(10, 10, 200, 100));
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const QString otherId = QString::number(other.winId());
        QVERIFY2(testing::focusXWindow(otherId, main_.env), qPrintable("the focus stays on " + testing::xInputFocus(main_.env)));
        const auto left = [&](const QStringList& j) { return j.lastIndexOf("leave") >= before; };
        QVERIFY2(left(waitForJournal(peer, left)), qPrintable(inputJournal(session(peer)).join(", ")));
        // Held long enough for the server to repeat it, before and after.
        xdotool({"keydown", "a", "sleep", "0.8"});
        QVERIFY2(testing::focusXWindow(window_, main_.env), qPrintable("the focus stays on " + testing::xInputFocus(main_.env)));
        QVERIFY2(waitForFocus(peer), qPrintable(inputJournal(session(peer)).join(", ")));
        xdotool({"sleep", "1", "keyup", "a"});
        typeInto(peer, "q", "VK_Q");
        const QStringList keys = only(inputJournal(session(peer)).mid(before), "key ");
        QVERIFY2(keys == (QStringList {"key VK_Q down", "key VK_Q up"}), qPrintable(keys.join(", ")));
    }

    void typingGoesOnAfterATabCloses()
    {
        // The shown tab closes with the toolbar's stop button, confirmed
        // with Enter; the other is shown.
        // The toolbar hides itself a few seconds after the pointer came onto
        // the picture and stayed (the chord above left it there); on a
        // loaded machine that is before this step. The pointer leaves the
        // picture for the tab bar, after which the toolbar stays as it is;
        // when it is hidden, its button at the top opens it. A press of
        // stop that came just before a due hide is pressed again.
        const int width = grab(window_).width();
        xdotool({"mousemove", "--window", window_, "700", "14"});
        const auto questionAfterStop = [&] {
            if (!toolbarShown()) {
                xdotool({"mousemove", "--window", window_, QString::number(width - 180), "38", "click", "1"});
                if (!waitUntil([&] { return toolbarShown(); }, 10000))
                    return false;
            }
            xdotool({"mousemove", "--window", window_, QString::number(width - 47), "85", "click", "1"});
            return waitUntil([&] { return lightShare(middleOf(grab(window_))) > 0.3; }, 10000);
        };
        // A key held on the picture until the other tab is shown: the
        // question takes the keys, and the peer left gets its release.
        xdotool({"keydown", "w"});
        waitForJournal("123456789", [](const QStringList& j) { return j.contains("key VK_W down"); });
        QVERIFY2(waitUntil(questionAfterStop, 60000), "no question before closing");
        const QStringList left = waitForJournal("123456789", [](const QStringList& j) { return j.contains("key VK_W up"); });
        QVERIFY2(lastOf(left, "key VK_W") == "key VK_W up", qPrintable(only(left, "key ").join(", ")));
        const int before = inputJournal(session("222222222")).size();
        xdotool({"key", "Return"});
        QVERIFY(waitUntil([&] { return !sessionOpen("123456789"); }, 20000));
        QVERIFY2(waitForFocus("222222222"), qPrintable(inputJournal(session("222222222")).join(", ")));
        xdotool({"keyup", "w"});
        // Neither the held key's release nor that of the Enter that closed
        // the question: the peer saw neither go down.
        typeInto("222222222", "e", "VK_E");
        const QStringList shown = only(inputJournal(session("222222222")).mid(before), "key ");
        QVERIFY2(shown == (QStringList {"key VK_E down", "key VK_E up"}), qPrintable(shown.join(", ")));
    }

    void typingGoesOnAfterTheLayoutChooserCloses()
    {
        // A peer on Mac OS asks for the local keyboard's layout first.
        openSecondLink("333333333");
        QVERIFY(waitForSession("333333333"));
        QVERIFY2(pictureMoves(window_), "the third peer's picture does not move");
        QVERIFY2(waitUntil([&] { return lightShare(middleOf(grab(window_))) > 0.5; }, 20000), "no layout chooser");
        saveShot(grab(window_), "session-input-layout-chooser.png");
        xdotool({"key", "Escape"});
        QVERIFY2(waitUntil([&] { return lightShare(middleOf(grab(window_))) < 0.2; }, 20000), "the chooser stays");
        QVERIFY2(waitForFocus("333333333"), qPrintable(inputJournal(session("333333333")).join(", ")));
        QCOMPARE(only(typeInto("333333333", "f", "VK_F"), "key VK_F"), (QStringList {"key VK_F down", "key VK_F up"}));
    }

    // A password prompt that comes while the window is not active still
    // has the keys once it is; after the login, the picture has them.
    void passwordPromptHasTheKeysOnceTheWindowIsActive()
    {
        stopMain();
        sessionIds_.clear();
        // Only the main instance and its windows ask for the password.
        main_.env.insert("TESSARO_SIM_PASSWORD", "pw-4711");
        startMain({"brisko://connect/444444444"});
        main_.env.remove("TESSARO_SIM_PASSWORD");
        QVERIFY2(waitUntil([&] { return !(window_ = windowTitled(titleOf("444444444"))).isEmpty(); }, 60000), mainLog().constData());
        QVERIFY(waitForSession("444444444"));
        // The prompt is up before the window is given the focus.
        QVERIFY2(waitUntil([&] { return passwordPromptShown(grab(window_)); }, 30000), mainLog().right(2000).constData());
        saveShot(grab(window_), "session-input-password.png");
        QVERIFY2(testing::focusXWindow(window_, main_.env), qPrintable("the focus stays on " + testing::xInputFocus(main_.env)));
        xdotool({"type", "--delay", "30", "pw-4711"});
        xdotool({"key", "Return"});
        QVERIFY2(pictureMoves(window_), "no login: the picture does not move");
        QVERIFY2(waitForFocus("444444444"), qPrintable(inputJournal(session("444444444")).join(", ")));
        QCOMPARE(only(typeInto("444444444", "g", "VK_G"), "key VK_G"), (QStringList {"key VK_G down", "key VK_G up"}));
    }

    // A prompt that closes under a pointer resting over the picture: the
    // first click reaches the peer with no move before it.
    void clickWithNoMoveAfterThePrompt()
    {
        // A second tab of the same window, whose peer asks for the password
        // too: the main instance still has it in its environment.
        const QString peer = "454545454";
        openSecondLink(peer);
        QVERIFY(waitForSession(peer));
        QVERIFY2(waitUntil([&] { return passwordPromptShown(grab(window_)); }, 30000), mainLog().right(2000).constData());
        // Over the picture to come, beside the prompt, while the layers of
        // the connecting session take the pointer.
        const QImage shot = grab(window_);
        const QString x = QString::number(shot.width() / 2 - 280);
        const QString y = QString::number(shot.height() / 2 + 160);
        xdotool({"mousemove", "--window", window_, x, y});
        xdotool({"type", "--delay", "30", "pw-4711"});
        xdotool({"key", "Return"});
        QVERIFY2(pictureMoves(window_), "no login: the picture does not move");
        QVERIFY2(waitForFocus(peer), qPrintable(inputJournal(session(peer)).join(", ")));
        xdotool({"click", "1"});
        const QStringList journal = waitForJournal(peer, [](const QStringList& j) { return j.contains("mouse left up"); });
        QVERIFY2(only(journal, "mouse ") == (QStringList {"mouse left down", "mouse left up"}), qPrintable(journal.join(", ")));
        // The click landed where the pointer rests: where a move there puts
        // the peer's pointer (away first, then back).
        const QJsonValue atClick = session(peer).value("pointer");
        const int moves = lastMoves(peer).size();
        xdotool({"mousemove", "--window", window_, QString::number(x.toInt() + 20), y});
        QVERIFY(waitUntil([&] { return lastMoves(peer).size() > moves; }, 20000));
        const QJsonObject away = lastMoves(peer).last().toObject();
        xdotool({"mousemove", "--window", window_, x, y});
        QVERIFY(waitUntil([&] { return lastMoves(peer).last().toObject() != away; }, 20000));
        const QJsonObject back = lastMoves(peer).last().toObject();
        QCOMPARE(atClick.toObject(), (QJsonObject {{"x", back.value("x")}, {"y", back.value("y")}}));
    }

    // A window over the picture goes away under the resting pointer (the
    // peer's pointer was sent to the picture's edge as the pointer left it
    // for that window): the next click or wheel turn lands where the
    // pointer is.
    void clickWithNoMoveAfterACoveringWindowGoes()
    {
        const QString peer = "454545454";
        const QImage shot = grab(window_);
        // The button, and what the peer gets of it.
        for (const auto& [button, got, dx] : {std::tuple {"1", "mouse left up", 0}, std::tuple {"5", "wheel 0 -1", 40}}) {
            const QString x = QString::number(shot.width() / 2 - 200 + dx);
            const QString y = QString::number(shot.height() / 2 + 100);
            const int before = lastMoves(peer).size();
            xdotool({"mousemove", "--window", window_, x, y});
            // Where a move there puts the peer's pointer.
            QVERIFY(waitUntil([&] { return lastMoves(peer).size() > before && session(peer).value("pointer") == lastMoves(peer).last(); }, 20000));
            const QJsonObject there = lastMoves(peer).last().toObject();
            // A window of this process over the pointer, one that takes no focus.
            const QStringList at = main_.query({"getmouselocation", "--shell"}).split('\n');
            const QPoint screen(at.filter(QRegularExpression("^X=")).value(0).mid(2).toInt(), at.filter(QRegularExpression("^Y=")).value(0).mid(2).toInt());
            const int moves = lastMoves(peer).size();
            QRasterWindow cover;
            cover.setFlags(Qt::ToolTip | Qt::WindowDoesNotAcceptFocus);
            cover.setGeometry(QRect(screen - QPoint(60, 60), QSize(120, 120)));
            cover.show();
            QVERIFY2(waitUntil([&] { return lastMoves(peer).size() > moves; }, 20000), "the pointer did not leave the picture");
            QVERIFY(lastMoves(peer).last().toObject() != there);
            cover.hide();
            QGuiApplication::sync();
            const int gots = only(inputJournal(session(peer)), got).size();
            xdotool({"click", button});
            const QStringList journal = waitForJournal(peer, [&](const QStringList& j) { return only(j, got).size() > gots; });
            QVERIFY2(only(journal, got).size() > gots, qPrintable(journal.join(", ")));
            QCOMPARE(session(peer).value("pointer").toObject(), there);
        }
    }

    // In scroll-bar mode the wheel over the bands beside the picture
    // scrolls it; over the picture the wheel is the peer's.
    void wheelScrollsBesideThePicture()
    {
        stopMain();
        sessionIds_.clear();
        // A picture wider than the window and much lower: bands above and
        // below it.
        const QString peer = "464646464";
        main_.env.insert("TESSARO_SIM_DISPLAY", "2400x300");
        startMain({"brisko://connect/" + peer});
        QVERIFY2(waitUntil([&] { return !(window_ = windowTitled(titleOf(peer))).isEmpty(); }, 60000), mainLog().constData());
        QVERIFY(waitForSession(peer));
        QVERIFY2(testing::focusXWindow(window_, main_.env), qPrintable("the focus stays on " + testing::xInputFocus(main_.env)));
        QVERIFY2(pictureMoves(window_), "the peer's picture does not move");
        int handle = -1;
        QVERIFY2(waitUntil([&] { return (handle = scrollHandleLeft(grab(window_))) >= 0; }, 20000), "no scroll bar");
        saveShot(grab(window_), "session-input-scroll-bars.png");
        const int width = grab(window_).width();
        const int height = grab(window_).height();

        // Below the toolbar, above the picture.
        xdotool({"mousemove", "--window", window_, QString::number(width / 2), QString::number(height / 2 - 220), "click", "--repeat", "8",
                 "--delay", "120", "5"});
        const int before = handle;
        QVERIFY2(waitUntil([&] { return scrollHandleLeft(grab(window_)) > before; }, 20000), "the picture does not scroll");
        QVERIFY2(only(inputJournal(session(peer)), "wheel").isEmpty(), qPrintable(inputJournal(session(peer)).join(", ")));

        // On the picture.
        xdotool({"mousemove", "--window", window_, QString::number(width / 2), QString::number(height / 2), "click", "5"});
        const QStringList journal = waitForJournal(peer, [](const QStringList& j) { return !only(j, "wheel").isEmpty(); });
        QCOMPARE(only(journal, "wheel"), QStringList {"wheel 0 -1"});
    }

    void cleanupTestCase() { stopMain(); }
};

// The test's own X server, so that the windows are real; none without Xvfb.
int main(int argc, char** argv)
{
    return testing::runInstanceOnOwnXServer(argc, argv, QSize(1600, 900), "vantiro", [&](testing::IsolatedInstance& main) {
        // Legacy keys, so that the journal names them.
        testing::simulateSmallPeer(main.env);
        main.env.insert("TESSARO_SIM_KEYBOARD_MODE", "legacy");
        main.env.insert("TESSARO_SIM_PROFILES", R"({"333333333":{"own_picture":true,"platform":"Mac OS"},
                                                    "464646464":{"own_picture":true,"view_style":"original","scroll_style":"scrollbar"},
                                                    "*":{"own_picture":true}})");
        TestE2eSessionInput t(main);
        return QTest::qExec(&t, argc, argv);
    });
}

#include "test_e2e_session_input.moc"
