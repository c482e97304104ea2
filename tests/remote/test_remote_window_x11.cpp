// The remote-desktop window as the program shows it: its themed window at
// the size a new session window gets, the tab page over the stand-in
// core's simulated peers, on an X server of the test's own, driven by real
// X input (XTEST, through xdotool). A double click on the tab bar, Enter in
// the boxes of two tabs that failed at once, and the dialogs that ask for
// accounts, every field of them whole at this size.
#include "busy_spinner.h"
#include "remote_window_x11_fixture.h"

#include "dialog_whole.h"
#include "own_x_server_main.h"
#include "xvfb_display.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace {

using namespace testing;

QTemporaryDir* gRoot = nullptr;

// Any dialog of a page, shown or on a page that is not.
CustomAlertDialog* anyDialog(QWidget* in)
{
    const auto all = in->findChildren<CustomAlertDialog*>();
    return all.isEmpty() ? nullptr : all.last();
}

} // namespace

class TestRemoteWindowX11 : public QObject, testing::RemoteWindowX11Fixture {
    Q_OBJECT

private slots:
    void initTestCase() { initCase(); }
    void init() { initWindow(); }
    void cleanup() { cleanupWindow(); }

    // Qt reports the second press of a double click as a double click of
    // its own, not as a press; the bar counts it as the second tap all
    // the same, and a second double click restores the window.
    void barDoubleClickMaximizesAndRestores_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("on the title") << "title";
        QTest::newRow("beside the tabs") << "strip";
    }

    void barDoubleClickMaximizesAndRestores()
    {
        QFETCH(QString, where);
        // Long enough that a stalled machine still sees each double click
        // as one, in Qt and in the bar.
        constexpr int doubleClickMs = 1500;
        const int qtInterval = QApplication::doubleClickInterval();
        QApplication::setDoubleClickInterval(doubleClickMs);
        core_->doubleClickTime = doubleClickMs;
        openWindow(QStringLiteral("717171717"));
        QVERIFY(connectedPage(QStringLiteral("717171717")));
        QWidget* bar = window_->findChild<QWidget*>(QStringLiteral("tabBar"));
        QVERIFY(bar && bar->isVisible());
        QWidget* target = nullptr;
        QPoint point;
        if (where == QLatin1String("title")) {
            target = bar->findChild<QLabel*>(QStringLiteral("tabBarTitle"));
        } else {
            auto* strip = bar->findChild<QScrollArea*>();
            QVERIFY(strip);
            target = strip->viewport();
            point = QPoint(target->width() - 10, target->height() / 2);
        }
        QVERIFY(target && target->isVisible());
        const QStringList doubleClick = QStringList {"mousemove", "--window", QString::number(window_->winId())} + testing::xWindowPoint(target, point)
            + QStringList {"click", "--repeat", "2", "--delay", "80", "1"};

        // A page maximizes its window two seconds after it opens; the
        // first double click then restores it.
        QVERIFY(spinUntil([&] { return kit_->calls.contains("maximize 5"); }));
        kit_->calls.clear();
        const auto toggles = [&] { return kit_->calls.filter(QRegularExpression("^(un)?maximize ")); };
        QVERIFY(xdotool(doubleClick));
        QVERIFY2(spinUntil([&] { return toggles() == QStringList {"unmaximize 5"}; }), qPrintable(kit_->calls.join(',')));
        // The next double click comes after the double-click time: two
        // taps closer than it are one double click, whichever two they are.
        QDeadlineTimer apart(doubleClickMs + 100);
        QVERIFY(spinUntil([&] { return apart.hasExpired(); }));
        QVERIFY(xdotool(doubleClick));
        QVERIFY(spinUntil([&] { return stateGlobal().isMaximized.value(); }));
        QCOMPARE(toggles(), (QStringList {"unmaximize 5", "maximize 5"}));
        QApplication::setDoubleClickInterval(qtInterval);
    }

    // Two tabs fail together, each with its "Connection Error" box, the
    // one on the tab not shown coming first or last. Enter answers the box
    // of the tab shown, which closes that tab; the other tab comes
    // forward, and Enter answers its box too.
    void enterInTheErrorBoxOfEachTab_data()
    {
        QTest::addColumn<bool>("shownFirst"); // the box of the tab shown comes first
        QTest::newRow("the shown tab's box first") << true;
        QTest::newRow("the hidden tab's box first") << false;
    }

    void enterInTheErrorBoxOfEachTab()
    {
        QFETCH(bool, shownFirst);
        const QString first = QStringLiteral("727272727");
        const QString second = QStringLiteral("737373737");
        RemotePage *a, *b;
        std::tie(a, b) = openTwoTabs(first, second);
        QVERIFY(a && b);
        QCOMPARE(tabs().tabController().selectedKey(), std::optional<QString>(second));

        RemotePage* order[2] = {shownFirst ? b : a, shownFirst ? a : b};
        for (RemotePage* p : order) {
            QVERIFY(injectEvent(p, msgbox("error", "Connection Error", "Connection reset by peer")));
            QVERIFY(spinUntil([&] { return anyDialog(p) != nullptr; }));
        }
        settle();
        CustomAlertDialog* shown = shownDialog(window_);
        QVERIFY(shown && b->isAncestorOf(shown));
        saveShot(window_, QStringLiteral("x11-two-errors.png"));

        QVERIFY(focusWindow());
        QVERIFY(xdotool({"key", "Return"}));
        QVERIFY2(spinUntil([&] { return keys() == QStringList {first}; }), qPrintable(keys().join(',')));
        QVERIFY(spinUntil([&] { return a->isVisible() && shownDialog(a); }));
        settle();
        QVERIFY(xdotool({"key", "Return"}));
        QVERIFY2(spinUntil([&] { return keys().isEmpty(); }), qPrintable(keys().join(',')));
        QVERIFY(spinUntil([&] { return kit_->calls.contains("close 5"); }));
    }

    // The dialogs asking for an OS account, at the window's size with the
    // program's theme: every field whole inside the dialog, no scroll bar,
    // also once an error text shows under a field.
    void accountDialogsShowEveryField()
    {
        const QString peer = QStringLiteral("747474747");
        openWindow(peer);
        RemotePage* p = connectedPage(peer);
        QVERIFY(p);
        const auto check = [&](const QString& shot) {
            settle();
            CustomAlertDialog* d = shownDialog(p);
            if (!d)
                return QStringList {QStringLiteral("no dialog")};
            saveShot(window_, shot);
            return testing::notWhole(d, {QStringLiteral("connectPasswordBox")});
        };

        // The OS login and the connection password.
        QVERIFY(injectEvent(p, msgbox("session-login-password", "Password Required", "")));
        QVERIFY(spinUntil([&] { return p->findChild<QWidget*>(QStringLiteral("connectPasswordBox")); }));
        QStringList bad = check(QStringLiteral("x11-login-password.png"));
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
        QPushButton* cancel = buttonOf(shownDialog(p), translate(QStringLiteral("Cancel")));
        QVERIFY(cancel);

        // The remote side's input is blocked; the elevation request with an
        // administrator's account.
        QRadioButton* logon = requestElevation(p);
        QVERIFY(logon);
        bad = check(QStringLiteral("x11-elevation.png"));
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
        QVERIFY(click(logon));
        QVERIFY(spinUntil([&] { return logon->isChecked(); }));
        bad = check(QStringLiteral("x11-elevation-logon.png"));
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));

        // OK with nothing typed: the user-name error under its field.
        QVERIFY(click(buttonOf(shownDialog(p), translate(QStringLiteral("OK")))));
        const auto showsLabel = [&](const QString& text) {
            CustomAlertDialog* d = shownDialog(p);
            if (!d)
                return false;
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->isVisible() && l->text() == text)
                    return true;
            return false;
        };
        QVERIFY(spinUntil([&] { return showsLabel(translate(QStringLiteral("Empty Username"))); }));
        bad = check(QStringLiteral("x11-elevation-empty-username.png"));
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));

        // A user name, no password: both errors' places.
        QLineEdit* username = shownDialog(p)->findChild<QWidget*>(QStringLiteral("elevationUsername"))->findChild<QLineEdit*>();
        QVERIFY(username);
        QVERIFY(click(username));
        QVERIFY(spinUntil([&] { return username->hasFocus(); }));
        QVERIFY(xdotool({"type", "admin"}));
        QVERIFY(spinUntil([&] { return username->text() == QLatin1String("admin"); }));
        QVERIFY(click(buttonOf(shownDialog(p), translate(QStringLiteral("OK")))));
        QVERIFY(spinUntil([&] { return showsLabel(translate(QStringLiteral("Empty Password"))); }));
        bad = check(QStringLiteral("x11-elevation-empty-password.png"));
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
    }

    // The OS login, alone or with the connection password, at the window's
    // new size and at sizes users give it, with the core's own tip (three
    // lines) in the test's locale: every field whole, no scroll bar; the
    // dialog the peer asks for as the session starts and the one that
    // comes into a session that runs alike.
    void loginDialogsWholeAtTheWindowsSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("atStart"); // the peer asks as the session starts
        for (const QSize size : {windowSize(), QSize(1300, 740), QSize(1920, 1080)}) {
            const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            QTest::addRow("OS login and password, %s, in a running session", qPrintable(at))
                << size << "session-login-password" << false;
            QTest::addRow("OS login, %s, in a running session", qPrintable(at)) << size << "session-login" << false;
        }
        QTest::newRow("OS login and password, 1300x740, asked at the start")
            << QSize(1300, 740) << "session-login-password" << true;
        QTest::newRow("OS login, 1920x1080, asked at the start") << QSize(1920, 1080) << "session-login" << true;
    }

    void loginDialogsWholeAtTheWindowsSize()
    {
        QFETCH(QSize, size);
        QFETCH(QString, type);
        QFETCH(bool, atStart);
        const bool password = type == QLatin1String("session-login-password");
        const QString tip = translate(QStringLiteral("login_linux_tip"));
        QCOMPARE(tip.count(QLatin1Char('\n')), 2); // the core's own three lines, not the key
        const QString peer = QStringLiteral("757575757");
        if (atStart) {
            auto configure = STANDIN_HOOK(tessaro_test_sim_configure_peer);
            configure(password ? "pw" : "", 1, "os-pw", 1, 0);
        }
        openWindow(peer, size);
        RemotePage* p = nullptr;
        if (atStart) {
            QVERIFY(spinUntil([&] { return (p = tabs().page(peer)) != nullptr; }));
        } else {
            QVERIFY((p = connectedPage(peer)));
            QVERIFY(injectEvent(p, msgbox(type, "Password Required", "")));
        }
        QWidget* remember = nullptr;
        QVERIFY(spinUntil([&] { return (remember = p->findChild<QWidget*>(QStringLiteral("rememberAccount"))) && remember->isVisible(); }));
        settle();
        CustomAlertDialog* d = shownDialog(p);
        QVERIFY(d && d->isAncestorOf(remember));
        QCOMPARE(d->findChild<QWidget*>(QStringLiteral("connectPasswordBox")) != nullptr, password);
        auto* shownTip = d->findChild<QLabel*>(QStringLiteral("loginTip"));
        QVERIFY(shownTip && shownTip->isVisible());
        QCOMPARE(shownTip->text(), tip);
        // Laid out once the window's style sheet has polished it.
        waitUntil([&] { return testing::notWhole(d, {QStringLiteral("connectPasswordBox")}).isEmpty(); }, 10000);
        saveShot(window_, QStringLiteral("x11-%1-%2x%3%4.png").arg(type).arg(size.width()).arg(size.height()).arg(atStart ? QStringLiteral("-start") : QString()));
        const QStringList bad = testing::notWhole(d, {QStringLiteral("connectPasswordBox")});
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));
    }

    // Reconnect in the "Connection Error" box of a peer that cannot be
    // reached: the box goes, and "Connecting..." alone shows for the whole
    // attempt, not over the old box.
    void reconnectTakesTheErrorBoxAway()
    {
        STANDIN_HOOK(tessaro_test_sim_configure)
        (0, 64, 48, 30);
        STANDIN_HOOK(tessaro_test_connect_clock_manual)
        (1);
        const QString peer = QStringLiteral("767676767");
        openWindow(peer);
        RemotePage* p = nullptr;
        QVERIFY(spinUntil([&] { return (p = tabs().page(peer)) != nullptr; }));
        const QString reconnect = translate(QStringLiteral("Reconnect"));
        QPointer<CustomAlertDialog> error;
        QVERIFY(spinUntil([&] {
            STANDIN_HOOK(tessaro_test_connect_clock_advance)
            (60000);
            return buttonOf(p, reconnect) != nullptr;
        }));
        settle();
        error = shownDialog(p);
        QVERIFY(error && error->isAncestorOf(buttonOf(p, reconnect)));
        QVERIFY(click(buttonOf(error, reconnect)));
        const auto connecting = [&]() -> CustomAlertDialog* {
            CustomAlertDialog* d = shownDialog(p);
            return d && d != error && d->findChild<BusySpinner*>() ? d : nullptr;
        };
        QVERIFY(spinUntil([&] { return connecting() != nullptr; }));
        QVERIFY2(spinUntil([&] { return !error || !error->isVisible(); }), "the error box stays behind \"Connecting...\"");
        settle();
        saveShot(window_, QStringLiteral("x11-reconnecting.png"));
        // The attempt still runs: "Connecting..." stays, alone.
        QVERIFY(connecting());
        QCOMPARE(p->findChildren<CustomAlertDialog*>().size(), 1);
    }
};

// The test's own X server, so the window is real; none without Xvfb.
int main(int argc, char** argv)
{
    return testing::runOnOwnXServer<TestRemoteWindowX11>(argc, argv, QSize(1920, 1080), [](QTemporaryDir& root) {
        gRoot = &root;
    });
}

#include "test_remote_window_x11.moc"
