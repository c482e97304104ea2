// The session dialogs as shown, offscreen, over a recording core port.
#include "await_task.h"
#include "custom_alert_dialog.h"
#include "dialog_text_field.h"
#include "fake_dialog_port.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "password_widget.h"
#include "session_dialog_views.h"
#include "shared_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorosignal.h>

namespace {

// Opens when the test says so; a remember read waits for it.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// Stands in for the session core: every call is appended to calls as a short text, so a test
// compares the exact sequence and arguments the dialogs sent; remember is what getRemember
// answers, and a non-null gate holds that answer back until the test opens it.
class RecordingCore : public SessionDialogCore {
public:
    QStringList calls;
    std::optional<bool> remember;
    Gate* gate = nullptr;

    QCoro::Task<std::optional<bool>> getRemember(QUuid) override
    {
        calls << "getRemember";
        // Without a gate the coroutine returns at once; with one it suspends until Gate::opened
        // fires, letting a test act while a dialog is still waiting for the answer.
        if (gate)
            co_await qCoro(gate, &Gate::opened);
        co_return remember;
    }
    void peerOption(QUuid, const QString& name, const QString& value) override { calls << "peerOption " + name + "=" + value; }
    void login(const QString& osUsername, const QString& osPassword, QUuid, const QString& password, bool remember) override
    {
        // Formats as login osUser|osPassword|password remember=N, the expected rows showing the
        // bool as 0 or 1.
        calls << QStringLiteral("login %1|%2|%3 remember=%4").arg(osUsername, osPassword, password).arg(remember);
    }
    void restartRemoteDevice(QUuid) override { calls << "restart"; }
    void elevateDirect(QUuid) override { calls << "elevateDirect"; }
    void elevateWithLogon(QUuid, const QString& username, const QString& password) override
    {
        calls << "elevateWithLogon " + username + "|" + password;
    }
};

// A fixed session id keeps tags predictable; sid() gives the braceless form that every tag checked
// here starts with.
const QUuid kSession("{6f1c7a52-3a3e-4f44-9a51-0d2b7b7b0a01}");

QString sid()
{
    return kSession.toString(QUuid::WithoutBraces);
}

// Sends one key click and then runs pending events, so the work the key triggers has happened
// before the test checks the result.
void press(QWidget* target, Qt::Key key)
{
    QTest::keyClick(target, key);
    QCoreApplication::processEvents();
}

} // namespace

class TestSessionDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loginDialogs_data();
    void loginDialogs();
    void loginCancelClosesThePeersConnection();
    void wrongPasswordRetryAsksAgain();
    void loginDialogOfAClosedSessionNeverShows();
    void onBlockDialogLineBreaks_data();
    void onBlockDialogLineBreaks();
    void onBlockDialogWaitsForARunningElevation_data();
    void onBlockDialogWaitsForARunningElevation();
    void elevationRequest_data();
    void elevationRequest();
    void restartAsksFirst();
    void recordFinishedOpensOnlyAnExistingFolder();
    void recordFinishedShowsALongFolderWhole();
    void dialogsShowTheirWholeContent_data();
    void dialogsShowTheirWholeContent();
    void loginTipShowsAtMostThreeLines_data();
    void loginTipShowsAtMostThreeLines();
    void oneButtonBoxKeepsAShortTextOnOneLine();
    void relayHintButtons_data();
    void relayHintButtons();
    void messageBoxOkClosesThePeersConnection();
    void peerTextsAreNeverMarkup();

private:
    // Looks up a descendant of the overlay by object name, or one of type T when the name is
    // empty; returns null when none exists, which several checks compare against.
    template <class T>
    T* find(const QString& name = {}) const
    {
        return m_overlay->findChild<T*>(name);
    }
    QPushButton* button(const QString& text) const;
    // A label of the dialog in front shows the text.
    bool hasLabel(const QString& text) const;
    CustomAlertDialog* topDialog() const;

    // Top-level widget the dialogs are placed in; the port is pointed at it and every lookup
    // starts from it.
    std::unique_ptr<QWidget> m_overlay;
    // Fake port installed for each test; it records closed peers and opened URLs and supplies
    // translations.
    std::shared_ptr<FakeDialogPort> m_port;
    std::shared_ptr<RecordingCore> m_core;
    // Dialogs for the peer named peer-1 over m_core; resetting it plays a session that has closed.
    std::unique_ptr<OverlaySessionDialogs> m_dialogs;
};

// Each test starts with a shown 900 by 700 overlay, a freshly installed port pointed at it, a new
// recording core and dialogs bound to peer-1; the overlay is shown so that isVisible checks on its
// dialogs can be true.
void TestSessionDialogs::init()
{
    m_overlay = std::make_unique<QWidget>();
    m_overlay->resize(900, 700);
    m_overlay->show();
    m_port = FakeDialogPort::install();
    m_port->overlay = m_overlay.get();
    m_core = std::make_shared<RecordingCore>();
    m_dialogs = std::make_unique<OverlaySessionDialogs>(QStringLiteral("peer-1"), m_core);
}

// The dialogs go before the overlay, with events run in between so queued work from the dialogs
// finishes while their widgets still exist; the shared registry is cleared last so no state
// carries into the next test.
void TestSessionDialogs::cleanup()
{
    m_dialogs.reset();
    QCoreApplication::processEvents();
    m_overlay.reset();
    rx::SharedRegistry::instance().clear();
}

// Finds a button on the dialog in front by its exact text, skipping buttons hidden inside it;
// returns null when no dialog is visible or none matches, so absence can be asserted against
// nullptr.
QPushButton* TestSessionDialogs::button(const QString& text) const
{
    CustomAlertDialog* top = topDialog();
    if (!top)
        return nullptr;
    for (QPushButton* b : top->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(top))
            return b;
    return nullptr;
}

bool TestSessionDialogs::hasLabel(const QString& text) const
{
    CustomAlertDialog* top = topDialog();
    if (!top)
        return false;
    for (QLabel* l : top->findChildren<QLabel*>())
        if (l->text() == text)
            return true;
    return false;
}

// Takes the last visible dialog in findChildren order as the one in front, relying on later
// dialogs being listed later; returns null when none is visible.
CustomAlertDialog* TestSessionDialogs::topDialog() const
{
    CustomAlertDialog* top = nullptr;
    for (CustomAlertDialog* d : m_overlay->findChildren<CustomAlertDialog*>())
        if (d->isVisible())
            top = d;
    return top;
}

// remember uses -1 to leave the core's answer unset and 0 or 1 for false or true. The calls column
// shows one getRemember per form part: an OS account with a password reads it twice.
void TestSessionDialogs::loginDialogs_data()
{
    QTest::addColumn<bool>("osAccount");
    QTest::addColumn<bool>("password");
    QTest::addColumn<int>("remember"); // -1: the core does not know
    QTest::addColumn<QStringList>("typed"); // OS user, OS password, connection password
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("loggingIn");

    QTest::newRow("blanks-only password sends nothing")
        << false << true << -1 << QStringList {"", "", "   "} << QStringList {"getRemember"} << false;
    // The connection password is trimmed before it is sent; a blanks-only one trims to empty,
    // sends no login and leaves the form shown.
    QTest::newRow("password, trimmed")
        << false << true << 0 << QStringList {"", "", " s3cret "}
        << QStringList {"getRemember", "login ||s3cret remember=0"} << true;
    QTest::newRow("password, remembered by the core")
        << false << true << 1 << QStringList {"", "", "s3cret"}
        << QStringList {"getRemember", "login ||s3cret remember=1"} << true;
    // The OS user name is trimmed before sending, and with no remembered answer no peer option is
    // written.
    QTest::newRow("OS login without remember writes no peer option")
        << true << false << -1 << QStringList {" admin ", "pw", ""}
        << QStringList {"getRemember", "login admin|pw| remember=0"} << true;
    // When the core answers remember, the account is stored as two peer options before the login,
    // which itself still carries remember=0.
    QTest::newRow("OS login remembered keeps the account with the peer")
        << true << false << 1 << QStringList {"admin", "pw", ""}
        << QStringList {"getRemember", "peerOption os-username=admin", "peerOption os-password=pw", "login admin|pw| remember=0"}
        << true;
    QTest::newRow("both, blanks-only password sends nothing")
        << true << true << -1 << QStringList {"admin", "pw", " "} << QStringList {"getRemember", "getRemember"}
        << false;
    QTest::newRow("both") << true << true << -1 << QStringList {"admin", "pw", "s3cret"}
                          << QStringList {"getRemember", "getRemember", "login admin|pw|s3cret remember=0"} << true;
}

void TestSessionDialogs::loginDialogs()
{
    QFETCH(bool, osAccount);
    QFETCH(bool, password);
    QFETCH(int, remember);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, calls);
    QFETCH(bool, loggingIn);
    // Only rows with 0 or 1 set an answer; -1 leaves remember empty so the core returns no value.
    if (remember >= 0)
        m_core->remember = remember == 1;
    // A box shown meanwhile is closed by the login dialog.
    m_dialogs->msgBox(kSession, {"error", "Connection Error", "Reset", ""}, std::nullopt, {});
    // testing::await runs the returned task to its end, so the fields exist before the checks
    // below.
    testing::await(sessionDialogViews::connectDialog({kSession, "peer-1", m_core}, m_dialogs->sharedManager(),
                                                     LoginForm::Fields {osAccount, password}));
    // A single tag left shows the login dialog took the place of the earlier error box.
    QCOMPARE(m_dialogs->manager().tags().size(), 1);

    QCOMPARE(find<DialogTextField>("osUsername") != nullptr, osAccount);
    QCOMPARE(find<QLineEdit>("connectPassword") != nullptr, password);
    if (osAccount) {
        QCOMPARE(find<QCheckBox>("rememberAccount")->isChecked(), remember == 1);
        QTest::keyClicks(find<DialogTextField>("osUsername")->edit(), typed[0]);
        QTest::keyClicks(find<PasswordWidget>("osPassword")->edit(), typed[1]);
    }
    // Enter goes to the last field typed into: the connection password when shown, else the OS
    // user name field.
    QLineEdit* target = find<DialogTextField>("osUsername") ? find<DialogTextField>("osUsername")->edit() : nullptr;
    if (password) {
        QLineEdit* field = find<QLineEdit>("connectPassword");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, typed[2]);
        target = field;
    }
    press(target, Qt::Key_Return);
    QCOMPARE(m_core->calls, calls);
    CustomAlertDialog* top = topDialog();
    QVERIFY(top);
    // A login field still in the front dialog means nothing was sent; after a sent login the front
    // dialog shows Logging in... instead.
    const bool loginShown = top->findChild<QLineEdit*>("connectPassword") || top->findChild<DialogTextField*>("osUsername");
    QCOMPARE(loginShown, !loggingIn);
    QCOMPARE(hasLabel("Logging in..."), loggingIn);
    // No row closes the peer's connection, whether or not a login was sent.
    QVERIFY(m_port->closed.isEmpty());
}

// Escape on the password field cancels the login: the peer's connection is closed, no tag is left
// and login is never called.
void TestSessionDialogs::loginCancelClosesThePeersConnection()
{
    testing::await(sessionDialogViews::enterPasswordDialog({kSession, "peer-1", m_core}, m_dialogs->sharedManager()));
    press(find<QLineEdit>("connectPassword"), Qt::Key_Escape);
    QCOMPARE(m_port->closed, QStringList {"peer-1"});
    QVERIFY(m_dialogs->manager().tags().isEmpty());
    QVERIFY(!m_core->calls.contains("login"));

    // After the login the loading dialog's Cancel ends the session too.
    testing::await(sessionDialogViews::enterPasswordDialog({kSession, "peer-1", m_core}, m_dialogs->sharedManager()));
    QTest::keyClicks(find<QLineEdit>("connectPassword"), "pw");
    press(find<QLineEdit>("connectPassword"), Qt::Key_Return);
    button("Cancel")->click();
    // closed records each close, so a second peer-1 entry shows the loading dialog's Cancel
    // reached the port.
    QCOMPARE(m_port->closed, (QStringList {"peer-1", "peer-1"}));
}

// Enter on the wrong-password box takes its default, Retry, which swaps it for a password form
// under one tag; Cancel on a second box closes the peer instead.
void TestSessionDialogs::wrongPasswordRetryAsksAgain()
{
    m_dialogs->wrongPasswordDialog(kSession, {"re-input-password", "Password Error", "Wrong Password", ""});
    // The icon label exposes its asset path as the asset property, matching the re-input rule that
    // msgboxIconPath follows.
    QCOMPARE(find<QLabel>("msgboxIcon")->property("asset").toString(), QString("assets/alert_x.png"));
    press(topDialog(), Qt::Key_Return); // Retry
    QVERIFY(topDialog()->findChild<QLineEdit*>("connectPassword"));
    QCOMPARE(m_dialogs->manager().tags().size(), 1);

    m_dialogs->wrongPasswordDialog(kSession, {"re-input-password", "Password Error", "Wrong Password", ""});
    button("Cancel")->click();
    QCOMPARE(m_port->closed, QStringList {"peer-1"});
}

// With the gate shut the dialog waits on getRemember; destroying the dialogs object before the
// gate opens must leave nothing shown once the core answers.
void TestSessionDialogs::loginDialogOfAClosedSessionNeverShows()
{
    Gate gate;
    m_core->gate = &gate;
    m_dialogs->enterPasswordDialog(kSession);
    QCOMPARE(m_core->calls, QStringList {"getRemember"});
    // The session closes while the core has not answered.
    m_dialogs.reset();
    gate.open();
    // Runs the resumed coroutine's follow-up, so a late dialog would already have appeared before
    // the checks.
    QCoreApplication::processEvents();
    QVERIFY(!find<QLineEdit>("connectPassword"));
    QVERIFY(!topDialog());
}

// on-uac joins the text and the elevation tip with one line break, on-foreground-elevated with a
// blank line between them.
void TestSessionDialogs::onBlockDialogLineBreaks_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("body");
    QTest::newRow("on-uac: one") << "on-uac"
                                 << "Input is blocked\nrequest_elevation_tip";
    QTest::newRow("on-foreground-elevated: two") << "on-foreground-elevated"
                                                 << "Input is blocked\n\nrequest_elevation_tip";
}

void TestSessionDialogs::onBlockDialogLineBreaks()
{
    QFETCH(QString, type);
    QFETCH(QString, body);
    m_dialogs->showOnBlockDialog(kSession, {type, "Prompt", "Input is blocked", ""});
    // The box is registered under the session id and type joined by '-', for example the id
    // followed by -on-uac.
    QVERIFY(m_dialogs->existing(sid() + "-" + type));
    QCOMPARE(find<QLabel>("msgboxBody")->text(), body);
    QVERIFY(button("Wait"));
    press(topDialog(), Qt::Key_Return); // Request Elevation
    // The on-block box is replaced by the request-elevation dialog, the only tag left.
    QCOMPARE(m_dialogs->manager().tags(), QStringList {sid() + "-request-elevation"});
}

void TestSessionDialogs::onBlockDialogWaitsForARunningElevation_data()
{
    QTest::addColumn<bool>("waitUac");
    QTest::newRow("wait-uac shown") << true;
    QTest::newRow("request shown") << false;
}

// Whether a wait-uac box or a request-elevation dialog is already up, a new on-block box adds
// nothing: the tag list stays exactly as before.
void TestSessionDialogs::onBlockDialogWaitsForARunningElevation()
{
    QFETCH(bool, waitUac);
    if (waitUac)
        m_dialogs->showWaitUacDialog(kSession, "wait-uac");
    else
        sessionDialogViews::showRequestElevationDialog({kSession, "peer-1", m_core}, m_dialogs->manager());
    const QStringList before = m_dialogs->manager().tags();
    m_dialogs->showOnBlockDialog(kSession, {"on-uac", "Prompt", "Input is blocked", ""});
    QCOMPARE(m_dialogs->manager().tags(), before);
}

// With ask-remote-user the typed credentials are ignored and elevateDirect is called; with logon
// each empty field shows its own Empty message and nothing is sent.
void TestSessionDialogs::elevationRequest_data()
{
    QTest::addColumn<bool>("logon");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("usernameError");
    QTest::addColumn<QString>("passwordError");
    QTest::newRow("ask the remote user, typed fields ignored")
        << false << "admin"
        << "pw" << QStringList {"elevateDirect"} << ""
        << "";
    QTest::newRow("logon without user name") << true << ""
                                             << "pw" << QStringList {} << "Empty Username"
                                             << "";
    QTest::newRow("logon without password") << true << "admin"
                                            << "" << QStringList {} << ""
                                            << "Empty Password";
    QTest::newRow("logon") << true << "admin"
                           << "pw" << QStringList {"elevateWithLogon admin|pw"} << ""
                           << "";
}

void TestSessionDialogs::elevationRequest()
{
    QFETCH(bool, logon);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QStringList, calls);
    QFETCH(QString, usernameError);
    QFETCH(QString, passwordError);
    sessionDialogViews::showRequestElevationDialog({kSession, "peer-1", m_core}, m_dialogs->manager());
    QWidget* credentials = find<QWidget>("credentials");
    // The credentials panel starts hidden and appears only once logon is chosen.
    QVERIFY(!credentials->isVisibleTo(m_overlay.get()));
    // Typed first, then the choice: text kept in fields of the other
    // choice is not sent.
    find<QRadioButton>("logon")->click();
    QVERIFY(credentials->isVisibleTo(m_overlay.get()));
    QTest::keyClicks(find<DialogTextField>("elevationUsername")->edit(), username);
    QTest::keyClicks(find<PasswordWidget>("elevationPassword")->edit(), password);
    if (!logon)
        find<QRadioButton>("askRemoteUser")->click();
    button("OK")->click();
    QCoreApplication::processEvents();
    QCOMPARE(m_core->calls, calls);
    // No call means validation stopped the request: the dialog stays the only tag and exactly the
    // expected error label is visible; joining the two error columns works because each row leaves
    // at least one of them empty.
    if (calls.isEmpty()) {
        QCOMPARE(m_dialogs->manager().tags(), QStringList {sid() + "-request-elevation"});
        QStringList errors;
        for (QLabel* l : credentials->findChildren<QLabel*>())
            if (l->isVisibleTo(credentials) && l->text().startsWith("Empty"))
                errors << l->text();
        QCOMPARE(errors, QStringList {usernameError + passwordError});
    } else {
        // A sent request replaces the dialog with the wait-uac box.
        QCOMPARE(m_dialogs->manager().tags(), QStringList {sid() + "-wait-uac"});
    }
}

// Escape closes the confirmation without calling the core; only Enter on a second confirmation
// sends restart, and closes it as well.
void TestSessionDialogs::restartAsksFirst()
{
    m_dialogs->showRestartRemoteDevice(kSession, "alice", "box", "123 456");
    // The question puts a line break before the user@host(id) part built from the three arguments.
    QVERIFY(hasLabel("Are you sure you want to restart \nalice@box(123 456) ?"));
    press(topDialog(), Qt::Key_Escape);
    QVERIFY(!topDialog());
    QVERIFY(m_core->calls.isEmpty());
    m_dialogs->showRestartRemoteDevice(kSession, "alice", "box", "123 456");
    press(topDialog(), Qt::Key_Return);
    QCOMPARE(m_core->calls, QStringList {"restart"});
    QVERIFY(!topDialog());
}

// Enter opens the folder through the port and keeps the dialog open; for a folder that does not
// exist the open button does nothing, so opened keeps its one entry, and the other button closes
// the dialog.
void TestSessionDialogs::recordFinishedOpensOnlyAnExistingFolder()
{
    // A real directory that exists until dir goes out of scope.
    QTemporaryDir dir;
    OverlayDialogManager& dm = m_dialogs->manager();
    sessionDialogViews::showRecordFinishedDialog(dir.path(), dm);
    QCOMPARE(find<QLabel>("recordPath")->text(), dir.path());
    press(topDialog(), Qt::Key_Return); // 打开目录
    QCOMPARE(m_port->opened, QList<QUrl> {QUrl::fromLocalFile(dir.path())});
    QVERIFY(topDialog()); // stays open
    press(topDialog(), Qt::Key_Escape);
    QVERIFY(!topDialog());

    // This subfolder is never created, so it exercises the missing-folder case.
    sessionDialogViews::showRecordFinishedDialog(dir.path() + "/gone", dm);
    button("打开目录")->click();
    QCOMPARE(m_port->opened.size(), 1);
    button("关闭")->click();
    QVERIFY(!topDialog());
}

// The 708-character path (11 + 30 × 23 + 7) must be shortened in the label to at most 600 pixels,
// with an ellipsis between its kept first and last parts.
void TestSessionDialogs::recordFinishedShowsALongFolderWhole()
{
    QString path = QStringLiteral("/home/alice");
    for (int i = 0; i < 30; ++i)
        path += QStringLiteral("/recordings-of-the-week");
    path += QStringLiteral("/<last>");
    sessionDialogViews::showRecordFinishedDialog(path, m_dialogs->manager());
    QLabel* where = find<QLabel>("recordPath");
    // Its start and end, and the whole path as plain text in the tooltip.
    QVERIFY(where->text().startsWith("/home/alice/"));
    QVERIFY(where->text().endsWith("/<last>"));
    QVERIFY(where->text().contains(QChar(0x2026)));
    QVERIFY(where->width() <= 600);
    // The tooltip holds the path HTML-escaped, so its angle brackets are not read as markup and
    // the raw <last> never appears.
    QVERIFY(where->toolTip().contains(path.toHtmlEscaped()));
    QVERIFY(!where->toolTip().contains("<last>"));
}

void TestSessionDialogs::dialogsShowTheirWholeContent_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("OS login and password") << "login";
    QTest::newRow("elevation with an administrator's account") << "elevation";
}

// For the OS login with a password and for the logon variant of the elevation dialog, the content
// widget must fit the scroll area's viewport with no vertical scroll bar.
void TestSessionDialogs::dialogsShowTheirWholeContent()
{
    QFETCH(QString, dialog);
    if (dialog == "login") {
        testing::await(sessionDialogViews::connectDialog({kSession, "peer-1", m_core}, m_dialogs->sharedManager(),
                                                         LoginForm::Fields {true, true}));
    } else {
        sessionDialogViews::showRequestElevationDialog({kSession, "peer-1", m_core}, m_dialogs->manager());
        find<QRadioButton>("logon")->click();
    }
    // Layout happens once events run; QTRY_VERIFY below retries while further resizes arrive.
    QCoreApplication::processEvents();
    CustomAlertDialog* top = topDialog();
    QVERIFY(top);
    auto* scroll = top->findChild<QScrollArea*>();
    QVERIFY(scroll && scroll->widget());
    // The window has room: nothing of the content lies outside the area.
    QTRY_VERIFY(scroll->widget()->height() <= scroll->viewport()->height());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
}

// The OS account's description, as a translation words it: its lines as
// they are, each whole, the dialog as wide as the widest; never more than
// three lines, the last of a longer text ending in an ellipsis.
void TestSessionDialogs::loginTipShowsAtMostThreeLines_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QStringList>("shown"); // "…" at the end: cut there
    const QString a = QStringLiteral("You need to log in to the remote Linux account.");
    const QString b = QStringLiteral("Enter the user name and password of an account there;");
    const QString c = QStringLiteral("the desktop then opens in that account's session.");
    QTest::newRow("one line") << a << QStringList {a};
    QTest::newRow("three lines") << a + "\n" + b + "\n" + c << QStringList {a, b, c};
    QTest::newRow("four lines") << a + "\n" + b + "\n" + c + "\nAsk its owner." << QStringList {a, b, c + QChar(0x2026)};
    QTest::newRow("a blank line kept") << a + "\n\n" + c << QStringList {a, QString(), c};
    // Wider than any dialog: wrapped, and cut after the third line.
    QTest::newRow("one line of 400 words") << QString("word ").repeated(400).trimmed() << QStringList {"word", "word", "…"};
}

void TestSessionDialogs::loginTipShowsAtMostThreeLines()
{
    QFETCH(QString, tip);
    QFETCH(QStringList, shown);
    // A 1280 by 720 window gives the dialog a fixed room to grow in.
    m_overlay->resize(1280, 720);
    // Only login_linux_tip is replaced by the row's text, so the label shows exactly that tip
    // while other texts pass through as they are.
    m_port->translation = [tip](const QString& t) { return t == QLatin1String("login_linux_tip") ? tip : t; };
    testing::await(sessionDialogViews::connectDialog({kSession, "peer-1", m_core}, m_dialogs->sharedManager(),
                                                     LoginForm::Fields {true, false}));
    QCoreApplication::processEvents();
    auto* label = find<QLabel>("loginTip");
    QVERIFY(label);
    // The label's text is split at line breaks, so the wrapping and the cut must be in the text
    // itself, not only in how the label lays it out.
    const QStringList lines = label->text().split('\n');
    QCOMPARE(lines.size(), shown.size());
    for (int i = 0; i < lines.size(); ++i) {
        // Wrapped lines of the long text are checked by shape only: each starts with repeated
        // words, and only the third ends in the ellipsis.
        if (shown[i] == QStringLiteral("word")) // a wrapped line of the long text
            QVERIFY2(lines[i].startsWith("word word") && !lines[i].endsWith(QChar(0x2026)), qPrintable(lines[i]));
        else if (shown[i] == QStringLiteral("…"))
            QVERIFY2(lines[i].startsWith("word") && lines[i].endsWith(QChar(0x2026)), qPrintable(lines[i]));
        else
            QCOMPARE(lines[i], shown[i]);
    }
    // Every line whole inside the dialog, which stays within the window.
    QTRY_VERIFY(label->width() >= label->sizeHint().width());
    CustomAlertDialog* top = topDialog();
    QVERIFY(top && top->isAncestorOf(label));
    // The dialog's rectangle, mapped into overlay coordinates, must lie wholly inside the overlay.
    QVERIFY(m_overlay->rect().contains(QRect(top->mapTo(m_overlay.get(), QPoint()), top->size())));
    auto* scroll = top->findChild<QScrollArea*>();
    QTRY_VERIFY(scroll->widget()->height() <= scroll->viewport()->height());
}

// With hasCancel false an error box gets no Cancel, and its body stays under two line spacings
// high, so the short text is not wrapped.
void TestSessionDialogs::oneButtonBoxKeepsAShortTextOnOneLine()
{
    const QString text = QStringLiteral("The peer closed the connection after a while");
    m_dialogs->msgBox(kSession, {"error", "Connection Error", text, ""}, false, {});
    QCoreApplication::processEvents();
    QLabel* body = find<QLabel>("msgboxBody");
    QVERIFY(body);
    QCOMPARE(button("Cancel"), nullptr);
    QVERIFY(body->height() < 2 * body->fontMetrics().lineSpacing());
}

// Buttons come as Close, Retry, then Connect via relay, the last only when a relay is offered.
void TestSessionDialogs::relayHintButtons_data()
{
    QTest::addColumn<bool>("offerRelay");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("relay offered") << true << QStringList {"Close", "Retry", "Connect via relay"};
    QTest::newRow("relay forced already") << false << QStringList {"Close", "Retry"};
}

void TestSessionDialogs::relayHintButtons()
{
    QFETCH(bool, offerRelay);
    QFETCH(QStringList, buttons);
    QList<bool> reconnects;
    // Each reconnect records its forceRelay flag: Retry passes false and Connect via relay passes
    // true.
    m_dialogs->showRelayHintDialog(kSession, {"relay-hint", "Connection Error", "Failed", ""}, true, offerRelay,
                                   [&](bool forceRelay) { reconnects << forceRelay; });
    QStringList shown;
    // Every button is listed, hidden ones too, so the exact comparison allows no hidden extra
    // button.
    for (QPushButton* b : topDialog()->findChildren<QPushButton*>())
        shown << b->text();
    QCOMPARE(shown, buttons);
    QCOMPARE(find<QLabel>("msgboxBody")->text(), QString("Failed\n\nrelay_hint_tip"));
    button("Retry")->click();
    if (offerRelay)
        button("Connect via relay")->click();
    QCOMPARE(reconnects, offerRelay ? (QList<bool> {false, true}) : QList<bool> {false});
    // Escape after the reconnects still closes the peer's connection and drops the box's tag.
    press(topDialog(), Qt::Key_Escape);
    QCOMPARE(m_port->closed, QStringList {"peer-1"});
    QVERIFY(!m_dialogs->existing(sid() + "-relay-hint"));
}

// Enter on the box from clientClose, which also shows Cancel, takes the default and closes peer-1.
void TestSessionDialogs::messageBoxOkClosesThePeersConnection()
{
    m_dialogs->clientClose(kSession);
    QVERIFY(button("Cancel"));
    press(topDialog(), Qt::Key_Return);
    QCOMPARE(m_port->closed, QStringList {"peer-1"});
    // A page that did not tell its peer closes the current tab.
    OverlaySessionDialogs anonymous(QString(), m_core);
    anonymous.msgBox(kSession, {"error", "Error", "Failed", ""}, std::nullopt, {});
    press(topDialog(), Qt::Key_Return);
    // closed keeps both entries in order, the first from m_dialogs.
    QCOMPARE(m_port->closed, (QStringList {"peer-1", "<current>"}));
}

// Peer-supplied titles and texts are shown as plain text: each label whose text still holds a
// literal <b> must be in PlainText format, and at least two such labels are required so the loop
// does not pass empty.
void TestSessionDialogs::peerTextsAreNeverMarkup()
{
    const QString hostile = "<img src=x><b>peer</b>";
    m_dialogs->showElevationError(kSession, {"elevation-error", hostile, hostile, ""});
    m_dialogs->showRestartRemoteDevice(kSession, hostile, hostile, "1");
    m_dialogs->showWaitAcceptDialog({"wait-remote-accept-nook", hostile, hostile, ""});
    int seen = 0;
    for (QLabel* l : m_overlay->findChildren<QLabel*>()) {
        if (!l->text().contains("<b>"))
            continue;
        ++seen;
        QCOMPARE(l->textFormat(), Qt::PlainText);
    }
    QVERIFY(seen >= 2);
}

QTEST_MAIN(TestSessionDialogs)
#include "test_session_dialogs.moc"
