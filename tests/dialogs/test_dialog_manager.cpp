/*
 * Exercises the overlay dialog manager and the widgets it shows: the tags it gives dialogs,
 * completion and dismissal, mask clicks and the back key, rebuilding, which dialog holds the keys
 * and where the focus goes back to, message boxes and password rules. Before each test, init shows
 * a fresh host widget and installs a FakeDialogPort whose overlay is that host, so dialogs appear
 * as children of the host, where findChildren sees them. The port also records the connections
 * closed and the links opened, which the message box tests read. Handles from open report
 * completion and a result; show returns a task that testing::await drives to its value or
 * exception.
 */
#include <QTest>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "await_task.h"

#include "back_interceptors.h"
#include "custom_alert_dialog.h"
#include "dialog_focus.h"
#include "dialog_port.h"
#include "dialog_text_field.h"
#include "fake_dialog_port.h"
#include "msg_box.h"
#include "overlay_dialog_manager.h"
#include "password_widget.h"
#include "validation_rule.h"
#include "window_show_spy.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QWidget* label(const QString& text)
{
    return new QLabel(text);
}

// The builder ignores the rebuild and close handles and the parent it is given. It captures the
// text by value, so it stays valid after the caller's string is gone.
OverlayDialogManager::Builder plain(const QString& text)
{
    return [text](auto, auto, QWidget*) { return label(text); };
}

// Only buttons that carry the msgBoxButton property count, so any other push button inside the
// entry is left out. Sorting by x gives the buttons left to right; that is why msgBoxReconnect
// expects Reconnect before OK.
QList<QPushButton*> buttonsOf(QWidget* entry)
{
    QList<QPushButton*> out;
    for (auto* b : entry->findChildren<QPushButton*>())
        if (b->property("msgBoxButton").isValid())
            out << b;
    std::sort(out.begin(), out.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    return out;
}

QStringList texts(const QList<QPushButton*>& bs)
{
    QStringList out;
    for (auto* b : bs)
        out << b->text();
    return out;
}

} // namespace

class TestDialogManager : public QObject {
    Q_OBJECT
    QWidget* host = nullptr;
    // A new port comes from FakeDialogPort::install in every init. Tests change its overlay and
    // portForward and read its closed and opened lists.
    std::shared_ptr<FakeDialogPort> port;

private slots:
    // The host must be exposed before any dialog is put on it, or the focus and key tests would
    // run against a window that is not on screen yet.
    void init()
    {
        host = new QWidget;
        host->resize(800, 600);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        port = FakeDialogPort::install();
        port->overlay = host;
    }

    // Deleting the host also deletes every dialog still parented to it, so a test that leaves
    // dialogs open does not leak them into the next.
    void cleanup()
    {
        delete host;
        host = nullptr;
    }

    // Untagged opens and showLoading draw on one counter in call order, giving "0", "1" and "2".
    // dismissAll empties the tags at once, but the labels may leave the host only on a later turn
    // of the loop, hence QTRY.
    void untaggedDialogsCountUp()
    {
        OverlayDialogManager m;
        QString t1, t2;
        QVERIFY(m.open(plain("a"), {}, &t1));
        const QString loading = m.showLoading("Connecting...");
        QVERIFY(m.open(plain("b"), {}, &t2));
        QCOMPARE(t1, QString("0"));
        QCOMPARE(loading, QString("1"));
        QCOMPARE(t2, QString("2"));
        QCOMPARE(m.tags().size(), 3);
        m.dismissAll();
        QVERIFY(m.tags().isEmpty());
        QTRY_VERIFY(host->findChildren<QLabel*>().isEmpty());
    }

    void dialogsShowNoWindowOfTheirOwn_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("loading with Cancel") << 0;
        QTest::newRow("loading without Cancel") << 1;
        QTest::newRow("text field with title, helper and error") << 2;
    }

    // WindowShowSpy records every window that is shown. The list must stay empty, so the loading
    // box, with or without Cancel (row 0 passes true), and the text field all appear inside the
    // host, never as top-level windows.
    void dialogsShowNoWindowOfTheirOwn()
    {
        QFETCH(int, which);
        WindowShowSpy spy;
        OverlayDialogManager m;
        if (which < 2) {
            m.showLoading("Connecting...", {}, which == 0);
            QTRY_VERIFY(!host->findChildren<QLabel*>().isEmpty());
        } else {
            DialogTextField::Options o;
            o.helperText = QStringLiteral("helper");
            auto* field = new DialogTextField(QStringLiteral("Title"), QStringLiteral("wrong"), o);
            field->setParent(host);
            field->show();
        }
        QCoreApplication::processEvents();
        QCOMPARE(spy.shown, QStringList());
        m.dismissAll();
    }

    // With no overlay, the task from show fails with noOverlayError and no tag is registered. The
    // later showLoading still gets "0", so the failed show took nothing from the counter.
    void showWithoutOverlayFails()
    {
        port->overlay = nullptr;
        OverlayDialogManager m;
        auto task = m.show(plain("x"));
        bool failed = false;
        try {
            testing::await(std::move(task));
        } catch (const std::exception& e) {
            failed = true;
            QCOMPARE(QString::fromUtf8(e.what()), OverlayDialogManager::noOverlayError());
        }
        QVERIFY(failed);
        QVERIFY(m.tags().isEmpty());
        QCOMPARE(m.showLoading("x"), QString("0")); // still answers its tag
    }

    // The options are click-mask-dismiss, back-dismiss and the tag. The first close, 42, completes
    // the task and the second is dropped. Once the dialog completes, its tag and the back
    // interceptor registered under it are gone. The zero timer fires only after await has started
    // running the loop.
    void resultReachesTheCaller()
    {
        OverlayDialogManager m;
        OverlayDialogManager::Close close;
        auto task = m.show([&](auto, OverlayDialogManager::Close c, QWidget*) {
            close = c;
            return label("q");
        },
                           {false, false, "ask"});
        QVERIFY(m.existing("ask"));
        QTimer::singleShot(0, [&] { close(QVariant(42)); close(QVariant(7)); });
        QCOMPARE(testing::await(std::move(task)).toInt(), 42); // a second completion is ignored
        QVERIFY(!m.existing("ask"));
        QVERIFY(!backInterceptors().contains("ask"));
    }

    // A second open with the same tag completes the first dialog with an invalid result and leaves
    // only the new label on the host. A close of the old dialog that comes later must leave the
    // entry for "t", now owned by the replacement, in place, so dismissByTag still finds and
    // completes it.
    void reusedTagLeavesNoOrphan()
    {
        OverlayDialogManager m;
        OverlayDialogManager::Close closeOld;
        auto old = m.open([&](auto, OverlayDialogManager::Close c, QWidget*) {
            closeOld = c;
            return label("old");
        },
                          {false, false, "t"});
        auto replacement = m.open(plain("new"), {false, false, "t"});
        // The first dialog is closed, not left on screen out of reach.
        QVERIFY(old->isCompleted());
        QVERIFY(!old->result().isValid());
        QTRY_COMPARE(host->findChildren<QLabel*>().size(), 1);
        QCOMPARE(host->findChildren<QLabel*>().first()->text(), QString("new"));
        // A late close of the old one must not drop the new one's entry.
        closeOld(QVariant(1));
        QVERIFY(m.existing("t"));
        m.dismissByTag("t");
        QVERIFY(replacement->isCompleted());
        QTRY_VERIFY(host->findChildren<QLabel*>().isEmpty());
    }

    // A tag that no open dialog carries only loses its back interceptor; the dialog tagged "kept"
    // stays registered and open.
    void dismissByTagOfUnknownTagOnlyDropsInterceptor()
    {
        OverlayDialogManager m;
        auto d = m.open(plain("x"), {false, false, "kept"});
        backInterceptors().add("ghost", [] { return true; });
        m.dismissByTag("ghost");
        QVERIFY(!backInterceptors().contains("ghost"));
        QVERIFY(m.existing("kept"));
        QVERIFY(!d->isCompleted());
    }

    void maskClickAndBack_data()
    {
        QTest::addColumn<bool>("clickMaskDismiss");
        QTest::addColumn<bool>("backDismiss");
        QTest::newRow("neither") << false << false;
        QTest::newRow("mask") << true << false;
        QTest::newRow("back") << false << true;
    }

    // Each row sets whether a click on the mask, at (5,5) of the entry and outside the view, and a
    // back dispatch close the dialog. dispatch reports true even when backDismiss is false,
    // because the open dialog consumes the back key either way. The mask row closes on the click
    // and skips the back step.
    void maskClickAndBack()
    {
        QFETCH(bool, clickMaskDismiss);
        QFETCH(bool, backDismiss);
        OverlayDialogManager m;
        QLabel* view = nullptr;
        auto d = m.open([&](auto, auto, QWidget*) { return view = new QLabel("centre"); },
                        {clickMaskDismiss, backDismiss, "m"});
        QWidget* entry = d->entry();
        QVERIFY(entry && view);
        QTest::mouseClick(view, Qt::LeftButton); // inside: never closes
        QVERIFY(!d->isCompleted());
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(d->isCompleted(), clickMaskDismiss);
        if (!d->isCompleted()) {
            QVERIFY(backInterceptors().dispatch()); // always consumed while open
            QCOMPARE(d->isCompleted(), backDismiss);
        }
        m.dismissAll();
    }

    // Calling the rebuild handle runs the builder again, so builds becomes 2. The same dialog
    // stays open with its content swapped: exactly one label is left, and it reads "2".
    void rebuildKeepsTheDialog()
    {
        OverlayDialogManager m;
        int builds = 0;
        std::function<void()> rebuild;
        auto d = m.open([&](std::function<void()> r, auto, QWidget*) {
            rebuild = r;
            return label(QString::number(++builds));
        });
        rebuild();
        QCOMPARE(builds, 2);
        QVERIFY(!d->isCompleted());
        QTRY_COMPARE(d->entry()->findChildren<QLabel*>().size(), 1);
        QCOMPARE(d->entry()->findChildren<QLabel*>().first()->text(), QString("2"));
    }

    // While the focus is inside the dialog, Return calls onSubmit and Escape calls onCancel. Tab
    // moves the focus onto OK, and tabPressed then reports true. After that, Return clicks OK
    // instead of submitting, while Escape still cancels, bringing cancels to 2.
    void alertDialogKeys()
    {
        OverlayDialogManager m;
        int submits = 0, cancels = 0;
        CustomAlertDialog* dlg = nullptr;
        QPushButton* ok = nullptr;
        int okPressed = 0;
        m.open([&](auto, auto, QWidget*) {
            CustomAlertDialog::Config c;
            c.content = label("body");
            ok = new QPushButton("OK");
            ok->setAutoDefault(true);
            QObject::connect(ok, &QPushButton::clicked, [&] { ++okPressed; });
            c.actions = {ok};
            c.onSubmit = [&] { ++submits; };
            c.onCancel = [&] { ++cancels; };
            return dlg = new CustomAlertDialog(c);
        });
        QTRY_VERIFY(dlg->hasFocus() || dlg->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(submits, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(cancels, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(dlg->tabPressed());
        QCOMPARE(QApplication::focusWidget(), ok);
        QTest::keyClick(ok, Qt::Key_Return);
        QCOMPARE(submits, 1); // Enter now reaches the focused button
        QCOMPARE(okPressed, 1);
        QTest::keyClick(ok, Qt::Key_Escape);
        QCOMPARE(cancels, 2);
    }

    // A window's question over a page that carries a session's dialogs:
    // the dialog the user sees on top has the keys. A box that comes up on
    // the page beneath the question leaves them to it; a dialog that comes
    // over it takes them; when the question goes, the box under it has
    // them.
    void topDialogHasTheKeys_data()
    {
        QTest::addColumn<bool>("boxOnThePage"); // else the next dialog comes over the question
        QTest::newRow("a box beneath the question") << true;
        QTest::newRow("a dialog over the question") << false;
    }

    // The session manager puts its dialogs on the page through the page's key state. The window
    // manager has no state set and places them over everything on the host. topDialog(host) must
    // name the question when the box went onto the page beneath it, and the new dialog when it
    // came over the question.
    void topDialogHasTheKeys()
    {
        QFETCH(bool, boxOnThePage);
        auto* page = new QWidget(host);
        page->setGeometry(host->rect());
        page->show();
        auto pageOverlay = std::make_shared<OverlayKeyState>();
        pageOverlay->attach(page);
        OverlayDialogManager session;
        session.setOverlayState(pageOverlay);
        OverlayDialogManager window; // the window's own, over everything
        QVERIFY(QTest::qWaitForWindowActive(host));

        // Makes a builder that stores the dialog it creates through out and counts that dialog's
        // cancels, so the test can tell which dialog the Escape reached.
        const auto alert = [](CustomAlertDialog** out, int* cancels) {
            return [out, cancels](auto, auto, QWidget*) -> QWidget* {
                CustomAlertDialog::Config c;
                c.content = label("body");
                c.actions = {new QPushButton("OK")};
                c.onCancel = [cancels] { ++*cancels; };
                return *out = new CustomAlertDialog(c);
            };
        };
        // A dialog holds the keys when the focus widget is the dialog itself or lies inside it; a
        // null dialog or no focus counts as not holding them.
        const auto holds = [](CustomAlertDialog* d) {
            QWidget* f = QApplication::focusWidget();
            return d && f && (f == d || d->isAncestorOf(f));
        };
        CustomAlertDialog* question = nullptr;
        int questionCancels = 0;
        window.open(alert(&question, &questionCancels));
        QTRY_VERIFY(holds(question));

        CustomAlertDialog* next = nullptr;
        int nextCancels = 0;
        (boxOnThePage ? session : window).open(alert(&next, &nextCancels));
        QVERIFY(next && next->isVisible());
        CustomAlertDialog* top = boxOnThePage ? question : next;
        QCOMPARE(dialogFocus::topDialog(host), top);
        // Whatever the turns of the loop bring, the top one keeps the keys.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Only one Escape is sent, and exactly one cancel counter goes up, the one belonging to
        // the dialog on top.
        QTRY_VERIFY(holds(top));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(questionCancels + nextCancels, 1);
        QCOMPARE(boxOnThePage ? questionCancels : nextCancels, 1);

        // When the question goes, the box on the page must take the keys without any further
        // click, and Escape then cancels the box.
        if (boxOnThePage) {
            window.dismissAll();
            QTRY_VERIFY(holds(next));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCOMPARE(nextCancels, 1);
        }
        session.dismissAll();
        window.dismissAll();
    }

    // The user types in a control, and a dialog comes over it: once that
    // is gone (or the page that holds the control was away and is shown
    // again) the focus is on that very control, the second field of a form
    // or an entry outside the dialogs, not on the form's frame or on
    // whatever the toolkit chose next.
    void focusGoesBackWhereItWas_data()
    {
        QTest::addColumn<bool>("inAForm"); // else an entry on the page itself
        QTest::addColumn<QString>("cover");
        for (bool form : {true, false}) {
            const char* where = form ? "a form's second field" : "an entry on the page";
            QTest::addRow("%s, the window's question", where) << form << "question";
            QTest::addRow("%s, a box of the page", where) << form << "box";
            QTest::addRow("%s, a question over a box of the page", where) << form << "box and question";
        }
        QTest::addRow("a form's second field, its page away") << true << "page hidden";
    }

    void focusGoesBackWhereItWas()
    {
        QFETCH(bool, inAForm);
        QFETCH(QString, cover);
        auto* page = new QWidget(host);
        page->setGeometry(host->rect());
        auto* entry = new QLineEdit(page);
        // Where the toolkit would take the focus on by itself, the next in
        // the window, on the page and beside it.
        (new QLineEdit(page))->move(0, 40);
        (new QLineEdit(host))->show();
        page->show();
        auto pageOverlay = std::make_shared<OverlayKeyState>();
        pageOverlay->attach(page);
        OverlayDialogManager session;
        session.setOverlayState(pageOverlay);
        OverlayDialogManager window;
        QVERIFY(QTest::qWaitForWindowActive(host));

        // typing starts as the entry on the page. In the form rows the builder replaces it with
        // the form's second field once the dialog is built.
        QLineEdit* typing = entry;
        if (inAForm) {
            session.open([&typing](auto, auto, QWidget*) -> QWidget* {
                auto* content = new QWidget;
                auto* col = new QVBoxLayout(content);
                col->addWidget(new QLineEdit);
                col->addWidget(typing = new QLineEdit);
                CustomAlertDialog::Config c;
                c.content = content;
                c.actions = {new QPushButton("OK")};
                return new CustomAlertDialog(c);
            });
        }
        // This waits until the form's builder has run; for the rows with an entry on the page, the
        // condition holds at once.
        QTRY_VERIFY(typing != entry || !inAForm);
        typing->setFocus();
        QTRY_VERIFY(typing->hasFocus());
        QTest::keyClicks(typing, "ab");

        const auto alert = [](CustomAlertDialog** out) {
            return [out](auto, auto, QWidget*) -> QWidget* {
                CustomAlertDialog::Config c;
                c.content = label("body");
                c.actions = {new QPushButton("Cancel")};
                return *out = new CustomAlertDialog(c);
            };
        };
        const auto holds = [](CustomAlertDialog* d) {
            QWidget* f = QApplication::focusWidget();
            return d && f && (f == d || d->isAncestorOf(f));
        };
        CustomAlertDialog* box = nullptr;
        CustomAlertDialog* question = nullptr;
        // The hidden row takes the focus away by hiding the page, then brings the page back; the
        // focus must return to the field, not to whatever came next in the window.
        if (cover == QLatin1String("page hidden")) {
            page->hide();
            QTRY_VERIFY(!typing->hasFocus());
            page->show();
        } else {
            // The box rows open a dialog on the page and wait until it has the keys before any
            // question comes over it.
            if (cover.startsWith(QLatin1String("box"))) {
                session.open(alert(&box), {false, false, "box"});
                QTRY_VERIFY(holds(box));
            }
            // The question rows open the window's question, wait until it holds the keys, and
            // close it again at once.
            if (cover.endsWith(QLatin1String("question"))) {
                window.open(alert(&question), {false, false, "question"});
                QTRY_VERIFY(holds(question));
                window.dismissAll();
            }
            if (box) {
                // The box has the keys back, then gives them on in turn.
                QTRY_VERIFY(holds(box));
                session.dismissByTag("box");
            }
        }
        // The message names the class of whatever has the focus instead, or says no focus, so a
        // failure shows where the keys went.
        QTRY_VERIFY2(typing->hasFocus(), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
        // And it stays there once the turns of the loop are over.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY(typing->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "cd");
        // "abcd" holds only if both rounds of typing reached the same control and nothing cleared
        // it in between.
        QCOMPARE(typing->text(), QStringLiteral("abcd"));
        session.dismissAll();
        window.dismissAll();
    }

    // The tag joins session id, type, title, text and link with dashes, so an empty link leaves a
    // trailing dash. A connecting box has only Cancel: Return leaves it open, Escape closes it,
    // and neither closes the connection on the port.
    void msgBoxConnecting()
    {
        OverlayDialogManager m;
        auto d = msgBox("s1", "connecting", "Connecting...", "Connecting to peer", "", m);
        QVERIFY(m.existing("s1-connecting-Connecting...-Connecting to peer-"));
        QCOMPARE(texts(buttonsOf(d->entry())), QStringList {"Cancel"});
        auto* dlg = d->entry()->findChild<CustomAlertDialog*>();
        QTRY_VERIFY(dlg->hasFocus() || dlg->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!d->isCompleted());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(d->isCompleted());
        QVERIFY(port->closed.isEmpty());
    }

    void msgBoxOkClosesConnection_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("portForwardWindow");
        QTest::addColumn<int>("closes");
        QTest::newRow("error") << "error" << false << 1;
        QTest::newRow("custom error") << "custom-error" << false << 0;
        QTest::newRow("port-forward window") << "error" << true << 0;
    }

    // Opening a message box completes any other open dialog first. OK on an "error" box closes the
    // connection once through the port. A "custom-error" box, or any box in a port-forward window,
    // closes none.
    void msgBoxOkClosesConnection()
    {
        QFETCH(QString, type);
        QFETCH(bool, portForwardWindow);
        QFETCH(int, closes);
        port->portForward = portForwardWindow;
        OverlayDialogManager m;
        auto other = m.open(plain("other"));
        auto d = msgBox("s1", type, "Error", "Failed to connect: timeout", "", m);
        QVERIFY(other->isCompleted()); // a message box replaces every open dialog
        const auto bs = buttonsOf(d->entry());
        QCOMPARE(texts(bs), QStringList {"OK"});
        bs.first()->click();
        QVERIFY(d->isCompleted());
        QCOMPARE(port->closed.size(), closes);
    }

    // The link button comes first. A link with the httpx: scheme is never handed to the port,
    // while an https link is recorded in opened. Neither click closes the box.
    void msgBoxJumpLinkOpensOnlyWebLinks()
    {
        OverlayDialogManager m;
        auto d = msgBox("s", "info", "Info", "t", "httpx:evil", m);
        auto bs = buttonsOf(d->entry());
        QCOMPARE(texts(bs).first(), QString("JumpLink"));
        bs.first()->click();
        QVERIFY(port->opened.isEmpty());
        QVERIFY(!d->isCompleted()); // the box stays open
        d = msgBox("s", "info", "Info", "t", "https://example.com/help", m);
        buttonsOf(d->entry()).first()->click();
        QCOMPARE(port->opened, QList<QUrl> {QUrl("https://example.com/help")});
        QVERIFY(!d->isCompleted());
    }

    // The eye button toggles the echo mode between Password and Normal. The field starts hidden,
    // so the first click shows the text and the second hides it again.
    void passwordFieldHidesUntilAsked()
    {
        PasswordWidget w;
        QCOMPARE(w.edit()->echoMode(), QLineEdit::Password);
        w.eyeButton()->click();
        QVERIFY(w.passwordVisible());
        QCOMPARE(w.edit()->echoMode(), QLineEdit::Normal);
        w.eyeButton()->click();
        QCOMPARE(w.edit()->echoMode(), QLineEdit::Password);
    }

    void passwordRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("met"); // digit, lowercase, length>=6 as 0/1
        QTest::newRow("empty") << ""
                               << "000";
        QTest::newRow("digits only") << "123456"
                                     << "101";
        QTest::newRow("upper and digit") << "ABC1"
                                         << "100";
        QTest::newRow("all") << "abc123"
                             << "111";
        QTest::newRow("non-latin letters") << "äöüßéè"
                                           << "001";
    }

    // Each rule gives 0 or 1, joined in the order digit, lowercase, length. "ABC1" meets only the
    // digit rule, and "äöüßéè" has six characters but fails the lowercase rule. The name passes
    // the whole "length>=6" through the given function, so the result is "<length>=6>".
    void passwordRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, met);
        DigitValidationRule d;
        LowercaseValidationRule l;
        MinCharactersValidationRule n(6);
        QCOMPARE(QString("%1%2%3").arg(d.validate(text)).arg(l.validate(text)).arg(n.validate(text)), met);
        QCOMPARE(n.name({}), QString("length>=6"));
        QCOMPARE(n.name([](const QString& k) { return "<" + k + ">"; }), QString("<length>=6>"));
    }

    // Giving a reconnect callback adds a Reconnect button to the left of OK. Its click passes the
    // session id and a false relay flag, which arg prints as 0. The box itself stays open.
    void msgBoxReconnect()
    {
        OverlayDialogManager m;
        QStringList calls;
        auto d = msgBox("s9", "error", "Connection Error", "reset", "", m, std::nullopt,
                        [&](OverlayDialogManager&, const QString& sid, bool relay) {
                            calls << QString("%1 %2").arg(sid).arg(relay);
                        });
        auto bs = buttonsOf(d->entry());
        QCOMPARE(texts(bs), QStringList({"Reconnect", "OK"}));
        bs.first()->click();
        QCOMPARE(calls, QStringList {"s9 0"});
        QVERIFY(!d->isCompleted()); // reconnect closes nothing itself
    }
};

QTEST_MAIN(TestDialogManager)
#include "test_dialog_manager.moc"
