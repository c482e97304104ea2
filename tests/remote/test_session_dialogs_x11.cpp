// Where the keyboard goes in a remote-desktop window's dialogs, with real
// X input (XTEST, through xdotool) on an X server of the test's own, over
// the stand-in core's simulated peers: an account form takes what is typed
// at once into its first field, the user name; the wait for the peer's
// answer to an elevation request ends with that answer; once what came
// over a form the user types in is gone, the keys go on into the field
// they were in; the question before closing tabs keeps Escape and Enter
// while a session reconnects beneath it; with a window manager and
// without.
#include "desktop_tab_item.h"
#include "image_paint.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "remote_window_x11_fixture.h"
#include "window_action_panel.h"

#include "own_x_server_main.h"
#include "sim_journal.h"
#include "x_window_manager.h"
#include "xvfb_display.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <tuple>

namespace {

using namespace testing;

// The keys the page's peer got.
QStringList peerKeys(RemotePage* p)
{
    return only(inputJournal(QJsonObject {{"input", peerInput(p->ffi()->sessionId)}}), QStringLiteral("key "));
}

// Where the page's peer was told to move its pointer, "x,y" each.
QStringList peerMoves(RemotePage* p)
{
    QStringList out;
    for (const QJsonValue& v : peerInput(p->ffi()->sessionId)) {
        const QJsonObject e = v.toObject();
        if (e.value("kind").toString() == QLatin1String("mouse") && e.value("type").toString().isEmpty() && e.contains("x"))
            out << e.value("x").toVariant().toString() + QLatin1Char(',') + e.value("y").toVariant().toString();
    }
    return out;
}

} // namespace

class TestSessionDialogsX11 : public QObject, testing::RemoteWindowX11Fixture {
    Q_OBJECT

    std::unique_ptr<testing::XWindowManager> wm_;

    static QString sid(RemotePage* p) { return QString::fromUtf8(sessionIdOf(p)); }
    static QStringList sessionTags(RemotePage* p) { return p->dialogs().manager().tags(); }

    // The page's session has the keys: an x typed on the window reaches
    // its peer.
    void checkSessionTakesKeys(RemotePage* p)
    {
        settle();
        QVERIFY(focusWindow());
        QVERIFY(spinUntil([&] { return p->imageView()->hasFocus(); }));
        QVERIFY(xdotool({"key", "x"}));
        QVERIFY2(spinUntil([&] { return peerKeys(p).contains(QStringLiteral("key VK_X down")); }), qPrintable(peerKeys(p).join(',')));
    }

    // One window manager for the rows that want one, started once for the
    // rows in a row that want it; false when it is wanted and there is none.
    bool useWindowManager(bool on)
    {
        if (!on) {
            wm_.reset();
        } else if (!wm_) {
            if (!testing::XWindowManager::available())
                return false;
            wm_ = std::make_unique<testing::XWindowManager>(QProcessEnvironment::systemEnvironment());
            if (!wm_->start())
                QTest::qFail("the window manager did not start", __FILE__, __LINE__);
        }
        return true;
    }

    // The dialog on top of the page once it shows `name`.
    CustomAlertDialog* dialogWith(RemotePage* p, const char* name)
    {
        CustomAlertDialog* d = nullptr;
        spinUntil([&] {
            d = shownDialog(p);
            auto* w = d ? d->findChild<QWidget*>(QLatin1String(name)) : nullptr;
            return w && w->isVisible();
        });
        return d;
    }

private slots:
    void initTestCase() { initCase(); }

    void init()
    {
        initWindow();
        // Peers whose OS password is "os-pw".
        STANDIN_HOOK(tessaro_test_sim_configure_peer)
        ("", 0, "os-pw", 1, 0);
    }

    void cleanup() { cleanupWindow(); }

    void cleanupTestCase() { wm_.reset(); }

    // The OS login (with and without the connection password) and the
    // elevation request's administrator account: a name typed the moment
    // the form shows goes into the user name, in clear, and the password
    // stays empty.
    void accountFormTakesTheNameFirst_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("OS login") << "session-login";
        QTest::newRow("OS login and password") << "session-login-password";
        QTest::newRow("elevation with an administrator's account") << "elevation";
    }

    void accountFormTakesTheNameFirst()
    {
        QFETCH(QString, form);
        const QString peer = QStringLiteral("818181818");
        openWindow(peer);
        RemotePage* p = connectedPage(peer);
        QVERIFY(p);
        const bool elevation = form == QLatin1String("elevation");
        const char* user = elevation ? "elevationUsername" : "osUsername";
        const char* password = elevation ? "elevationPassword" : "osPassword";
        if (elevation) {
            QVERIFY(click(requestElevation(p)));
        } else {
            QVERIFY(injectEvent(p, msgbox(form, "Password Required", "")));
        }
        CustomAlertDialog* d = dialogWith(p, user);
        QVERIFY(d);
        QLineEdit* name = editOf(d, user);
        QLineEdit* secret = editOf(d, password);
        QVERIFY(name && secret);
        // Typed at once, before the test looks where the focus went.
        QVERIFY(focusWindow());
        QVERIFY(xdotool({"type", "--delay", "30", "bob"}));
        QVERIFY2(spinUntil([&] { return name->text() == QLatin1String("bob"); }),
                 qPrintable(QStringLiteral("user name \"%1\", password of %2 characters").arg(name->text()).arg(secret->text().size())));
        QCOMPARE(secret->text(), QString());
        QCOMPARE(name->echoMode(), QLineEdit::Normal);
        saveShot(window_, QStringLiteral("x11-focus-%1.png").arg(form));
        if (form == QLatin1String("session-login-password"))
            QCOMPARE(editOf(d, "connectPassword")->text(), QString());
    }

    // The elevation request with a wrong administrator password: the peer
    // refuses, and whatever the error box's answer, no box waits over the
    // session any more; a granted request ends the wait too. Then the
    // session takes keys again.
    void elevationWaitEndsWithThePeersAnswer_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("answer"); // what the user does in the error box
        QTest::newRow("refused, Cancel") << "wrong"
                                         << "Cancel";
        QTest::newRow("refused, Escape") << "wrong"
                                         << "Escape";
        QTest::newRow("refused, Retry, then Cancel") << "wrong"
                                                     << "Retry";
        QTest::newRow("granted") << "os-pw"
                                 << "";
    }

    void elevationWaitEndsWithThePeersAnswer()
    {
        QFETCH(QString, password);
        QFETCH(QString, answer);
        const QString peer = QStringLiteral("828282828");
        openWindow(peer);
        RemotePage* p = connectedPage(peer);
        QVERIFY(p);
        QVERIFY(click(requestElevation(p)));
        CustomAlertDialog* request = dialogWith(p, "elevationPassword");
        QVERIFY(request);
        QLineEdit* name = editOf(request, "elevationUsername");
        QVERIFY(spinUntil([&] { return name->hasFocus(); }));
        QVERIFY(xdotool({"type", "admin"}));
        QVERIFY(click(editOf(request, "elevationPassword")));
        QVERIFY(spinUntil([&] { return editOf(request, "elevationPassword")->hasFocus(); }));
        QVERIFY(xdotool({"type", password}));
        QVERIFY(spinUntil([&] { return editOf(request, "elevationPassword")->text() == password; }));
        QVERIFY(click(buttonOf(request, translate(QStringLiteral("OK")))));

        const QString sidText = sid(p);
        if (!answer.isEmpty()) {
            const QString retry = translate(QStringLiteral("Retry"));
            QVERIFY(spinUntil([&] { return buttonOf(shownDialog(p), retry) != nullptr; }));
            settle();
            QCOMPARE(sessionTags(p), QStringList {sidText + "-elevation-error"});
            saveShot(window_, QStringLiteral("x11-elevation-refused.png"));
            if (answer == QLatin1String("Escape")) {
                QVERIFY(focusWindow());
                QVERIFY(xdotool({"key", "Escape"}));
            } else if (answer == QLatin1String("Cancel")) {
                QVERIFY(click(buttonOf(shownDialog(p), translate(QStringLiteral("Cancel")))));
            } else {
                QVERIFY(click(buttonOf(shownDialog(p), retry)));
                QVERIFY(spinUntil([&] { return sessionTags(p) == QStringList {sidText + "-request-elevation"}; }));
                QVERIFY(click(buttonOf(shownDialog(p), translate(QStringLiteral("Cancel")))));
            }
        }
        QVERIFY2(spinUntil([&] { return sessionTags(p).isEmpty() && !shownDialog(p); }), qPrintable(sessionTags(p).join(',')));
        // The session has the keys again.
        checkSessionTakesKeys(p);
    }

    // A peer that has not answered yet: closing its tab takes the wait
    // with it, and the other tab's session has the keys.
    void elevationWaitGoesWithItsTab()
    {
        const QString first = QStringLiteral("858585858");
        const QString second = QStringLiteral("868686868");
        RemotePage *a, *b;
        std::tie(a, b) = openTwoTabs(first, second);
        QVERIFY(a && b);
        QVERIFY(injectEvent(b, msgbox("wait-uac", "", "")));
        QPointer<CustomAlertDialog> wait;
        QVERIFY(spinUntil([&] { return (wait = shownDialog(b)) != nullptr; }));
        QCOMPARE(sessionTags(b), QStringList {sid(b) + "-wait-uac"});
        tabs().tabController().closeBy(second);
        const QPointer<RemotePage> closed = b;
        QVERIFY2(spinUntil([&] { return (!wait || !wait->isVisible()) && keys() == QStringList {first} && a->isVisible(); }),
                 qPrintable(QStringLiteral("wait box %1, tabs %2, first tab %3")
                                .arg(wait ? (wait->isVisible() ? "shown" : "hidden") : "gone", keys().join(','),
                                     a->isVisible() ? "shown" : "hidden")));
        QVERIFY(!shownDialog(window_));
        // The page goes (deleted later) with its dialogs.
        QVERIFY(spinUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !closed && !wait;
        }));
        checkSessionTakesKeys(a);
    }

    // The user types into a form of the shown tab's peer (its OS login, or
    // its connection password), and something of ours comes over it: the
    // peer's notice that its input is blocked, the window's question
    // before closing its tabs, or a click on the other tab's close button.
    // Once that is gone, whichever way, the keys go on into the field the
    // user was typing in, and the peer lets the session in with what was
    // typed, the keys before and after as one.
    void typingGoesOnInTheFormBeneath_data()
    {
        QTest::addColumn<bool>("windowManager");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("cover");
        for (bool wm : {false, true}) {
            const char* with = wm ? "window manager" : "no window manager";
            for (const char* cover : {"blocked notice, Wait", "blocked notice, Escape", "question, Escape", "question, Cancel",
                                      "other tab closed"})
                QTest::addRow("%s, OS login, %s", with, cover) << wm << "session-login" << cover;
            for (const char* cover : {"question, Escape", "question, Cancel"})
                QTest::addRow("%s, password, %s", with, cover) << wm << "input-password" << cover;
        }
    }

    void typingGoesOnInTheFormBeneath()
    {
        QFETCH(bool, windowManager);
        QFETCH(QString, form);
        QFETCH(QString, cover);
        if (!useWindowManager(windowManager))
            QSKIP("needs openbox");
        if (QTest::currentTestFailed())
            return;
        const QString first = QStringLiteral("878787878");
        const QString second = QStringLiteral("888888888");
        openWindow(first);
        RemotePage* a = connectedPage(first);
        QVERIFY(a);
        // The second peer asks for its OS account or its password.
        const bool osLogin = form == QLatin1String("session-login");
        STANDIN_HOOK(tessaro_test_sim_configure_peer)
        (osLogin ? "" : "pw1234", osLogin ? 1 : 0, "os-pw", 1, 0);
        await(tabs().handler().handle("new_remote_desktop", json({{"id", second}}), 0));
        RemotePage* b = tabs().page(second);
        QVERIFY(b);
        const char* fieldName = osLogin ? "osPassword" : "connectPassword";
        CustomAlertDialog* d = dialogWith(b, fieldName);
        QVERIFY(d);
        QLineEdit* field = editOf(d, fieldName);
        QVERIFY(focusWindow());
        if (osLogin) {
            QLineEdit* name = editOf(d, "osUsername");
            QVERIFY(spinUntil([&] { return name->hasFocus(); }));
            QVERIFY(xdotool({"type", "--delay", "30", "bob"}));
            QVERIFY(spinUntil([&] { return name->text() == QLatin1String("bob"); }));
            QVERIFY(click(field));
        }
        QVERIFY(spinUntil([&] { return field->hasFocus(); }));
        const QString head = osLogin ? QStringLiteral("os-") : QStringLiteral("pw1");
        const QString tail = osLogin ? QStringLiteral("pw") : QStringLiteral("234");
        QVERIFY(xdotool({"type", "--delay", "30", head}));
        QVERIFY(spinUntil([&] { return field->text() == head; }));

        if (cover.startsWith(QLatin1String("blocked notice"))) {
            QVERIFY(injectEvent(b, msgbox("on-uac", "Prompt", "Please wait for confirmation of UAC...")));
            QPushButton* wait = nullptr;
            QVERIFY(spinUntil([&] { return (wait = buttonOf(shownDialog(b), translate(QStringLiteral("Wait")))) != nullptr; }));
            settle();
            if (cover.endsWith(QLatin1String("Wait"))) {
                QVERIFY(click(wait));
            } else {
                QVERIFY(focusWindow());
                QVERIFY(xdotool({"key", "Escape"}));
            }
        } else if (cover.startsWith(QLatin1String("question"))) {
            QWidget* close = window_->findChild<QWidget*>(QStringLiteral("closeButton"));
            QVERIFY(close && close->isVisible());
            QVERIFY(click(close));
            CustomAlertDialog* question = nullptr;
            QVERIFY(spinUntil([&] { return (question = shownDialog(window_)) && !b->isAncestorOf(question); }));
            settle();
            if (cover.endsWith(QLatin1String("Escape"))) {
                QVERIFY(focusWindow());
                QVERIFY(xdotool({"key", "Escape"}));
            } else {
                QVERIFY(click(buttonOf(question, translate(QStringLiteral("Cancel")))));
            }
            const QPointer<CustomAlertDialog> asked = question;
            QVERIFY(spinUntil([&] { return !asked || !asked->isVisible(); }));
            QCOMPARE(keys(), (QStringList {first, second}));
        } else {
            DesktopTabItem* other = nullptr;
            for (DesktopTabItem* item : window_->findChildren<DesktopTabItem*>())
                if (item->key() == first)
                    other = item;
            QVERIFY(other);
            // Its close button shows while the pointer is over the tab.
            QVERIFY(xdotool(QStringList {"mousemove", "--window", QString::number(window_->winId())} + xWindowPoint(other)));
            QVERIFY(spinUntil([&] { return other->closeButton() && other->closeButton()->isVisible(); }));
            QVERIFY(click(other->closeButton()));
            QVERIFY(spinUntil([&] { return keys() == QStringList {second}; }));
        }
        QVERIFY2(spinUntil([&] { return shownDialog(b) == d; }), qPrintable(QStringLiteral("the page's boxes: ") + sessionTags(b).join(',')));
        settle();

        QVERIFY(focusWindow());
        QVERIFY(xdotool({"type", "--delay", "30", tail}));
        QVERIFY2(spinUntil([&] { return field->text() == head + tail; }),
                 qPrintable(QStringLiteral("the field holds %1 of %2 characters, the focus is on %3")
                                .arg(field->text().size())
                                .arg((head + tail).size())
                                .arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")));
        QVERIFY(xdotool({"key", "Return"}));
        QVERIFY2(spinUntil([&] { return connected(b) && !shownDialog(b); }), "the peer did not let the session in");
    }

    // The pointer rests over the picture, and a box of ours comes up under
    // it, the peer's or the window's; the user answers with clicks, one of
    // them bringing up the next box. The pointer never left the picture:
    // the peer's pointer is not sent to an edge of its screen, and it
    // follows the pointer again once the boxes are gone.
    void restingPointerStaysUnderABox_data()
    {
        QTest::addColumn<bool>("windowManager");
        QTest::addColumn<QString>("box");
        // With the window manager the rows before left running first.
        for (bool wm : {true, false}) {
            const char* with = wm ? "window manager" : "no window manager";
            QTest::addRow("%s, the peer's error box, OK", with) << wm << "error";
            QTest::addRow("%s, the peer's blocked notice, Request Elevation, Cancel", with) << wm << "on-uac";
            QTest::addRow("%s, the window's question, Cancel", with) << wm << "question";
        }
    }

    void restingPointerStaysUnderABox()
    {
        QFETCH(bool, windowManager);
        QFETCH(QString, box);
        if (!useWindowManager(windowManager))
            QSKIP("needs openbox");
        if (QTest::currentTestFailed())
            return;
        RemotePage *a, *b;
        std::tie(a, b) = openTwoTabs(QStringLiteral("898989898"), QStringLiteral("909090909"));
        QVERIFY(a && b);
        // The pointer comes to rest over the picture; the peer's pointer
        // follows it there.
        QVERIFY(xdotool(QStringList {"mousemove", "--window", QString::number(window_->winId())} + xWindowPoint(b->imageView())));
        QVERIFY(spinUntil([&] { return !peerMoves(b).isEmpty(); }));
        settle();
        STANDIN_HOOK(tessaro_test_sim_input_journal_clear)
        (sessionIdOf(b).constData());

        const auto answer = [&](const QString& button) {
            QPointer<QPushButton> shown;
            spinUntil([&] { return (shown = buttonOf(shownDialog(window_), translate(button))) != nullptr; });
            settle();
            return shown && click(shown);
        };
        if (box == QLatin1String("question")) {
            // Asked as the close button asks it, the pointer left at rest.
            auto* panel = window_->findChild<WindowActionPanel*>();
            QVERIFY(panel);
            panel->closeButtonPressed();
            QVERIFY(spinUntil([&] { return shownDialog(window_) != nullptr; }));
            settle();
            QVERIFY2(peerMoves(b).isEmpty(), qPrintable(peerMoves(b).join(' ')));
            QVERIFY(answer(QStringLiteral("Cancel")));
        } else if (box == QLatin1String("error")) {
            QVERIFY(injectEvent(b, msgbox("error", "Connection Error", "Connection reset by peer")));
            QVERIFY(spinUntil([&] { return shownDialog(b) != nullptr; }));
            settle();
            QVERIFY2(peerMoves(b).isEmpty(), qPrintable(peerMoves(b).join(' ')));
            QVERIFY(injectEvent(b, msgbox("custom-nocancel", "Note", "Nothing happened")));
            QVERIFY(spinUntil([&] { return sessionTags(b).size() == 1 && sessionTags(b).first().contains("custom-nocancel"); }));
            QVERIFY(answer(QStringLiteral("OK")));
        } else {
            QVERIFY(injectEvent(b, msgbox("on-uac", "Prompt", "Please wait for confirmation of UAC...")));
            QVERIFY(spinUntil([&] { return shownDialog(b) != nullptr; }));
            settle();
            QVERIFY2(peerMoves(b).isEmpty(), qPrintable(peerMoves(b).join(' ')));
            QVERIFY(answer(QStringLiteral("Request Elevation")));
            QVERIFY(answer(QStringLiteral("Cancel")));
        }
        QVERIFY2(spinUntil([&] { return !shownDialog(window_); }), qPrintable(sessionTags(b).join(',') + " / " + sessionTags(a).join(',')));
        settle();
        QVERIFY2(peerMoves(b).isEmpty(), qPrintable(peerMoves(b).join(' ')));
        // Moved again, over the picture, the peer's pointer follows.
        QVERIFY(xdotool({"mousemove_relative", "--", "-5", "-5"}));
        QVERIFY(spinUntil([&] { return !peerMoves(b).isEmpty(); }));
    }

    // Two tabs; the window's close button asks "Disconnect all devices?".
    // Beneath the question the shown tab's session fails and reconnects on
    // its own, its boxes coming and going; the question still answers the
    // keys: Escape keeps both tabs, Enter closes them.
    void questionKeepsTheKeysOverAReconnect_data()
    {
        QTest::addColumn<bool>("windowManager");
        QTest::addColumn<QString>("key");
        for (bool wm : {false, true}) {
            const char* with = wm ? "window manager" : "no window manager";
            QTest::addRow("%s, Escape", with) << wm << "Escape";
            QTest::addRow("%s, Return", with) << wm << "Return";
        }
    }

    void questionKeepsTheKeysOverAReconnect()
    {
        QFETCH(bool, windowManager);
        QFETCH(QString, key);
        if (!useWindowManager(windowManager))
            QSKIP("needs openbox");
        if (QTest::currentTestFailed())
            return;
        const QString first = QStringLiteral("838383838");
        const QString second = QStringLiteral("848484848");
        RemotePage *a, *b;
        std::tie(a, b) = openTwoTabs(first, second);
        QVERIFY(a && b);

        QWidget* close = window_->findChild<QWidget*>(QStringLiteral("closeButton"));
        QVERIFY(close && close->isVisible());
        QVERIFY(click(close));
        CustomAlertDialog* question = nullptr;
        QVERIFY(spinUntil([&] { return (question = shownDialog(window_)) && !b->isAncestorOf(question) && !a->isAncestorOf(question); }));
        const QPointer<CustomAlertDialog> asked = question;
        settle();

        // The peer drops the connection; the box asks to retry, and the
        // retry a second later brings "Connecting...", then the picture.
        StandinCore::instance().enableJournal(true);
        StandinCore::instance().clearJournal();
        QVERIFY(injectEvent(b, msgbox("error", "Connection Error", "Connection reset by peer", true)));
        QVERIFY(spinUntil([&] { return !sessionTags(b).isEmpty(); }));
        const auto reconnected = [] {
            for (const QJsonValue& call : StandinCore::instance().calls())
                if (call.toObject().value(QStringLiteral("op")).toString() == QLatin1String("session_reconnect"))
                    return true;
            return false;
        };
        QVERIFY(spinUntil(reconnected));
        StandinCore::instance().enableJournal(false);
        StandinCore::instance().clearJournal();
        // The new connection's peer info closes the session's boxes.
        QVERIFY2(spinUntil([&] { return sessionTags(b).isEmpty() && connected(b); }), qPrintable(sessionTags(b).join(',')));
        settle();
        QVERIFY(asked && asked->isVisible());
        saveShot(window_, QStringLiteral("x11-question-after-reconnect.png"));

        QVERIFY(focusWindow());
        QVERIFY(xdotool({"key", key}));
        if (key == QLatin1String("Escape")) {
            QVERIFY2(spinUntil([&] { return !asked; }), "Escape did not reach the question");
            QCOMPARE(keys(), (QStringList {first, second}));
        } else {
            QVERIFY2(spinUntil([&] { return keys().isEmpty(); }), "Enter did not reach the question");
        }
    }
};

int main(int argc, char** argv)
{
    return testing::runOnOwnXServer<TestSessionDialogsX11>(argc, argv, QSize(1920, 1080), [](QTemporaryDir&) {});
}

#include "test_session_dialogs_x11.moc"
