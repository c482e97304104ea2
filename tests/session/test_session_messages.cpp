// The session's peer info, displays and message boxes: FfiModel over the
// stand-in core, with the dialogs recorded instead of shown.
#include "await_task.h"
#include "bridge_session_core_port.h"
#include "fake_timers.h"
#include "ffi.h"
#include "outside_text.h"
#include "peer_state.h"
#include "peer_string_option.h"
#include "platform_ffi.h"
#include "quality_monitor_model.h"
#include "session_fakes.h"
#include "shared_registry.h"
#include "standin_core.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every dialog the model asks for, as one line each; the last reconnect
// action handed over is kept so that a test can press its button.
class FakeDialogFactory : public SessionDialogs {
public:
    // Each override appends one line naming the request and its arguments, and tests compare this
    // list whole, so the order and exact formatting of every entry matter.
    QStringList calls;
    // Only msgBox and showRelayHintDialog overwrite this, so it holds the button action of the
    // latest such box; tests call it to stand for a press on that box's reconnect button.
    Reconnect lastReconnect;
    // existing() answers from this list alone, so a tag counts as open only if a test puts it
    // here.
    QStringList openTags;

    // Joins type, title, text and link with bars; for type "error", title "Title", text "Text" and
    // an empty link it gives "error|Title|Text|", which is why the expected rows end in a bar.
    static QString texts(const MsgBoxTexts& b) { return b.type + "|" + b.title + "|" + b.text + "|" + b.link; }

    void dismissByTag(const QString& tag) override { calls << "dismissByTag " + tag; }
    void dismissAll() override { calls << "dismissAll"; }
    bool existing(const QString& tag) const override { return openTags.contains(tag); }
    // An absent hasCancel is written as "none"; a present one goes through QString::number, so
    // false reads "0", as the restarting row expects with "cancel=0".
    void msgBox(QUuid, const MsgBoxTexts& box, std::optional<bool> hasCancel, Reconnect reconnect) override
    {
        lastReconnect = reconnect;
        calls << QStringLiteral("msgBox %1 cancel=%2").arg(texts(box), hasCancel ? QString::number(*hasCancel) : "none");
    }
    // Every loading box gets the same handle "0" and its close callback is dropped, so only the
    // recorded line shows that it was asked for.
    QString showLoading(const QString& text, std::function<void()>) override
    {
        calls << "showLoading " + text;
        return "0";
    }
    void enterPasswordDialog(QUuid) override { calls << "enterPasswordDialog"; }
    void enterUserLoginDialog(QUuid) override { calls << "enterUserLoginDialog"; }
    void enterUserLoginAndPasswordDialog(QUuid) override { calls << "enterUserLoginAndPasswordDialog"; }
    void wrongPasswordDialog(QUuid, const MsgBoxTexts& box) override { calls << "wrongPasswordDialog " + texts(box); }
    void showWaitAcceptDialog(const MsgBoxTexts& box) override { calls << "showWaitAcceptDialog " + texts(box); }
    void showOnBlockDialog(QUuid, const MsgBoxTexts& box) override { calls << "showOnBlockDialog " + texts(box); }
    // Only the box type is recorded for the elevation wait, since the call carries no texts.
    void showWaitUacDialog(QUuid, const QString& type) override { calls << "showWaitUacDialog " + type; }
    void showElevationError(QUuid, const MsgBoxTexts& box) override { calls << "showElevationError " + texts(box); }
    // The two flags go through arg as integers, so they read "1" or "0", as in "tip=1 relay=1".
    void showRelayHintDialog(QUuid, const MsgBoxTexts& box, bool relayTip, bool offerRelay, Reconnect reconnect) override
    {
        lastReconnect = reconnect;
        calls << QStringLiteral("showRelayHintDialog %1 tip=%2 relay=%3").arg(texts(box)).arg(relayTip).arg(offerRelay);
    }
    void showWaitingForImage(QUuid, const MsgBoxTexts& box) override { calls << "showWaitingForImage " + texts(box); }
    // Records whether the weak pointer still locks, so a test can tell an overlay asked for a live
    // session from one whose session is gone.
    void showMobileActionsOverlay(std::weak_ptr<FFI> session) override
    {
        calls << (session.lock() ? "showMobileActionsOverlay" : "showMobileActionsOverlay without session");
    }
};

// The window shell, with the display count it was told.
class CountingShell : public RecordingShell {
public:
    using RecordingShell::RecordingShell;
    // Keeps the last count the model reported; the -1 start value means the shell was never told.
    void setDisplaysCount(int count) override { displaysCount = count; }
    // The line format is what peerInfoFillsTheSession looks for in the shared log.
    void resetLastResolutionGroupValues(const QString& peerId) override { log_->append("shell.resetResolutions " + peerId); }
    int displaysCount = -1;
};

// Keeps only "session_" operations and the two "main_" ones in journal order, so exact comparisons
// such as a list of one "session_reconnect" ignore every other call the core records.
QStringList ops()
{
    QStringList out;
    for (const QJsonValue& call : StandinCore::instance().calls()) {
        const QString op = call.toObject().value(QStringLiteral("op")).toString();
        if (op.startsWith("session_") || op == "main_load_recent_peers" || op == "main_get_peer_option_sync")
            out << op;
    }
    return out;
}

// The last call of `op`.
QJsonArray argsOf(const QString& op)
{
    // The loop overwrites on each match, so the arguments of the last call win; with no such call
    // the array stays empty.
    QJsonArray args;
    for (const QJsonValue& call : StandinCore::instance().calls())
        if (call.toObject().value(QStringLiteral("op")).toString() == op)
            args = call.toObject().value(QStringLiteral("args")).toArray();
    return args;
}

// Builds a message box event in the core's shape with every value as text; "hasRetry" is added as
// the text "true" only when retry is asked for, and otherwise the key is absent.
EventMap msgbox(const QString& type, const QString& title = "Title", const QString& text = "Text", bool retry = false)
{
    EventMap e {{"name", "msgbox"}, {"type", type}, {"title", title}, {"text", text}, {"link", ""}};
    // Without retry the key is left out instead of set to "false", so a test sees how the model
    // treats its absence.
    if (retry)
        e.insert("hasRetry", "true");
    return e;
}

// Peer info carries its display list as JSON text, not as an array, so the list is serialised
// compactly before it goes into an event.
QString displaysText(const QJsonArray& displays)
{
    return QString::fromUtf8(QJsonDocument(displays).toJson(QJsonDocument::Compact));
}

// Display 0 is 800x600 at x 0 and display 1 is 1024x768 at x 800; tests check the active display
// against exactly these numbers.
QJsonArray twoDisplays()
{
    return {QJsonObject {{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}},
            QJsonObject {{"x", 800}, {"y", 0}, {"width", 1024}, {"height", 768}}};
}

// Every field is text, the current display index and the display list included, as a peer's event
// carries them; version defaults to one the view-only rows treat as new enough.
EventMap peerInfo(const QString& current, const QString& displays, const QString& version = "1.2.0")
{
    return {{"name", "peer_info"}, {"version", version}, {"username", "alice"}, {"hostname", "box"}, {"platform", "Windows"}, {"current_display", current}, {"displays", displays}, {"features", "{}"}};
}

// Numbers go in as text, y is always "0" and the original size equals the shown size, so a test
// varies only index, x and size.
EventMap switchDisplay(int index, int x, int w, int h)
{
    return {{"name", "switch_display"}, {"display", QString::number(index)}, {"x", QString::number(x)}, {"y", "0"}, {"width", QString::number(w)}, {"height", QString::number(h)}, {"cursor_embedded", "0"}, {"original_width", QString::number(w)}, {"original_height", QString::number(h)}};
}

} // namespace

// init builds a fresh session for every test and cleanup closes it, so no dialog record, timer or
// journal entry carries from one test to the next.
class TestSessionMessages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void messageBoxTypeOpensItsDialog_data();
    void messageBoxTypeOpensItsDialog();
    void cancelMsgBoxClosesTheSessionsTaggedDialog();
    void peersAnswerEndsTheElevationWait_data();
    void peersAnswerEndsTheElevationWait();
    void retryDelayDoublesAndResets();
    void retryDelayStopsAtOneHour();
    void reconnectButtonReconnects();
    void relayHintVariants_data();
    void relayHintVariants();
    void waitingForImageAsksForTheOsPasswordOnce();
    void waitingForImageAfterTheFirstFrameShowsNothing();

    void peerInfoFillsTheSession();
    void currentDisplayBeyondTheListKeepsTheDisplay();
    void viewOnlyNeedsAPeerOfOneTwo_data();
    void viewOnlyNeedsAPeerOfOneTwo();
    void malformedPeerInfoChangesNothing_data();
    void malformedPeerInfoChangesNothing();
    void switchDisplayMovesToTheDisplay_data();
    void switchDisplayMovesToTheDisplay();
    void incompleteSwitchDisplayChangesNothing();
    void syncPeerInfoReplacesTheDisplays();
    void blockInputAndPrivacyReachThePeersStates();
    void androidActionsOverlay_data();
    void androidActionsOverlay();
    void peerAndCoreTextsAreBoundedAndVisible_data();
    void peerAndCoreTextsAreBoundedAndVisible();

private:
    // Feeds one event through the same handler the core's dispatcher would use and waits for it,
    // then drains the core, so everything the event caused is recorded before the test checks.
    EventMap handled(const EventMap& e);
    QTemporaryDir m_state;
    CallLog m_log;
    std::shared_ptr<CountingShell> m_shell;
    std::shared_ptr<FFI> m_ffi;
    std::shared_ptr<FakeDialogFactory> m_dialogs;
    std::shared_ptr<FakeTimers> m_timers;
};

// The core is started once for the whole class, with its state in the temporary directory, which
// must exist first.
void TestSessionMessages::initTestCase()
{
    QVERIFY(m_state.isValid());
    startRemoteWindowCore(m_state.path());
}

void TestSessionMessages::init()
{
    // Runs before every test, so each session starts against the same simulation setting.
    STANDIN_HOOK(tessaro_test_sim_configure)
    (0, 64, 48, 100);
    m_log = std::make_shared<QStringList>();
    auto shell = std::make_shared<CountingShell>(m_log);
    m_shell = shell;
    m_timers = std::make_shared<FakeTimers>();
    SessionPorts ports = bridgeSessionPorts();
    ports.timers = m_timers;
    ports.shell = m_shell;
    // The fake timers go in through the ports, so every delayed step in the model runs only when a
    // test advances them.
    m_ffi = FFI::create(std::move(ports));
    m_dialogs = std::make_shared<FakeDialogFactory>();
    // The fake factory is installed before start, so any dialog the start itself asks for is
    // recorded too.
    m_ffi->setDialogManager(m_dialogs);
    m_ffi->start(QStringLiteral("peer-1"));
    // The core is drained and its journal cleared after start, so ops() in a test counts only
    // calls made by the events that test sends.
    drainCore();
    StandinCore::instance().clearJournal();
}

void TestSessionMessages::cleanup()
{
    // The session is closed and awaited before it is released, then the core is drained and the
    // shared registry emptied, so per-peer state does not reach the next test.
    testing::await(m_ffi->close());
    m_ffi.reset();
    drainCore();
    rx::SharedRegistry::instance().clear();
}

EventMap TestSessionMessages::handled(const EventMap& e)
{
    // The dispatcher starts the peer-info handlers without waiting for them.
    const QString name = e.value("name").toString();
    // Peer info and sync peer info are awaited through their handlers directly; any other event
    // goes through the listener that startEventListener returns, which is called with the event
    // and awaited.
    FfiModel& m = *m_ffi->ffiModel;
    if (name == QLatin1String("peer_info"))
        testing::await(m.handlePeerInfo(e, QStringLiteral("peer-1")));
    else if (name == QLatin1String("sync_peer_info"))
        testing::await(m.handleSyncPeerInfo(e, m_ffi->sessionId));
    else
        testing::await(m.startEventListener(m_ffi->sessionId, QStringLiteral("peer-1"))(e));
    // Draining after the handler makes core calls that the event started appear in the journal
    // before the test reads it.
    drainCore();
    return e;
}

// Each row gives a box type and text and the single dialog line expected for it, in
// FakeDialogFactory's format.
void TestSessionMessages::messageBoxTypeOpensItsDialog_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dialog");
    // The bar-joined title, text and empty link that follow the type in recorded box texts.
    const QString t = "|Title|Text|";
    QTest::newRow("re-input-password") << "re-input-password"
                                       << "Text"
                                       << "wrongPasswordDialog re-input-password" + t;
    QTest::newRow("input-password") << "input-password"
                                    << "Text"
                                    << "enterPasswordDialog";
    QTest::newRow("session-login") << "session-login"
                                   << "Text"
                                   << "enterUserLoginDialog";
    QTest::newRow("session-re-login") << "session-re-login"
                                      << "Text"
                                      << "enterUserLoginDialog";
    QTest::newRow("session-login-password") << "session-login-password"
                                            << "Text"
                                            << "enterUserLoginAndPasswordDialog";
    // The restarting box is asked for with hasCancel false, so it is recorded as "cancel=0", not
    // "none".
    QTest::newRow("restarting: no Cancel") << "restarting"
                                           << "Text"
                                           << "msgBox restarting" + t + " cancel=0";
    QTest::newRow("wait-remote-accept-nook") << "wait-remote-accept-nook"
                                             << "Text"
                                             << "showWaitAcceptDialog wait-remote-accept-nook" + t;
    QTest::newRow("on-uac") << "on-uac"
                            << "Text"
                            << "showOnBlockDialog on-uac" + t;
    QTest::newRow("on-foreground-elevated") << "on-foreground-elevated"
                                            << "Text"
                                            << "showOnBlockDialog on-foreground-elevated" + t;
    QTest::newRow("wait-uac") << "wait-uac"
                              << "Text"
                              << "showWaitUacDialog wait-uac";
    QTest::newRow("relay-hint") << "relay-hint"
                                << "Text"
                                << "showRelayHintDialog relay-hint" + t + " tip=1 relay=1";
    // The type here is "success", yet the text alone picks the waiting-for-image dialog.
    QTest::newRow("waiting for image, whatever the type") << "success"
                                                          << "Connected, waiting for image..."
                                                          << "showWaitingForImage success|Title|Connected, waiting for image...|";
    // An error box without retry is asked for with no cancel choice at all, hence "cancel=none".
    QTest::newRow("error: the generic box") << "error"
                                            << "Text"
                                            << "msgBox error" + t + " cancel=none";
    // A type the model does not know falls back to the generic box, with the same texts and no
    // cancel choice.
    QTest::newRow("unknown type: the generic box") << "no-such-type"
                                                   << "Text"
                                                   << "msgBox no-such-type" + t + " cancel=none";
}

void TestSessionMessages::messageBoxTypeOpensItsDialog()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, dialog);
    handled(msgbox(type, "Title", text));
    // Exactly one dialog is expected per event; a second recorded call, such as an extra dismiss,
    // fails the row.
    QCOMPARE(m_dialogs->calls, QStringList {dialog});
}

void TestSessionMessages::cancelMsgBoxClosesTheSessionsTaggedDialog()
{
    // The core cancels a dialog by its type; the session's dialogs carry
    // the session ID before it.
    handled({{"name", "cancel_msgbox"}, {"tag", "wait-uac"}});
    // For tag "wait-uac" the factory is told the session ID without braces, a hyphen, then
    // "wait-uac".
    QCOMPARE(m_dialogs->calls, QStringList {"dismissByTag " + m_ffi->sessionId.toString(QUuid::WithoutBraces) + "-wait-uac"});
}

// The box that waits for the peer's answer to an elevation request has no
// button: only the answer closes it. A refusal (or a request that ran out
// of time on the peer) comes as the error box, which then shows alone; a
// grant as the peer's elevated service running. A peer that says nothing
// is waited for two minutes.
void TestSessionMessages::peersAnswerEndsTheElevationWait_data()
{
    // The event that answers the elevation wait, or fails to.
    QTest::addColumn<EventMap>("answer");
    QTest::addColumn<QStringList>("dialogs"); // after "-wait-uac", the session ID left out
    QTest::addColumn<QStringList>("later"); // once the bound on the wait passed
    const QStringList none;
    // The dismissal of the wait box once the session ID is stripped from the recorded line.
    const QStringList waitEnds {"dismissByTag -wait-uac"};
    QTest::newRow("refused") << msgbox("elevation-error", "Elevation Error", "Failed to elevate")
                             << QStringList {"dismissByTag -wait-uac", "showElevationError elevation-error|Elevation Error|Failed to elevate|"}
                             << none;
    // A running elevated service counts as the grant: the wait box goes at once and nothing more
    // follows when the bound passes.
    QTest::newRow("granted") << EventMap {{"name", "portable_service_running"}, {"running", "true"}} << waitEnds << none;
    // A stopped service is no answer, so the wait box stays until the two-minute bound removes it.
    QTest::newRow("the service stopped: no answer")
        << EventMap {{"name", "portable_service_running"}, {"running", "false"}} << none << waitEnds;
    // A block notice that is no answer opens its own box while the wait box stays, and the bound
    // later removes only the wait box.
    QTest::newRow("another block notice: no answer") << msgbox("on-uac") << QStringList {"showOnBlockDialog on-uac|Title|Text|"}
                                                     << waitEnds;
}

// Opens the wait box, sends the answer, then steps the fake clock to one millisecond short of the
// bound and to the bound itself, checking the dialogs after each step.
void TestSessionMessages::peersAnswerEndsTheElevationWait()
{
    QFETCH(EventMap, answer);
    QFETCH(QStringList, dialogs);
    QFETCH(QStringList, later);
    const QString sid = m_ffi->sessionId.toString(QUuid::WithoutBraces);
    handled(msgbox("wait-uac", "", ""));
    QCOMPARE(m_dialogs->calls, QStringList {"showWaitUacDialog wait-uac"});
    m_dialogs->calls.clear();
    handled(answer);
    // replaceInStrings edits the list in place and blanks the session ID, so the rows can name
    // tags without knowing the session.
    QCOMPARE(m_dialogs->calls.replaceInStrings(sid, QString()), dialogs);
    m_dialogs->calls.clear();
    m_timers->advance(FfiModel::elevationWaitMs - 1);
    // One millisecond before the bound nothing new is shown or dismissed, whatever the answer was.
    QCOMPARE(m_dialogs->calls, QStringList {});
    m_timers->advance(1);
    QCOMPARE(m_dialogs->calls.replaceInStrings(sid, QString()), later);
    // In every row, whether answered or timed out, no elevation wait is left pending once the
    // bound has passed.
    QVERIFY(!m_ffi->ffiModel->elevationWaitPending());
}

// Each retrying error box schedules a reconnect after the current delay and then doubles it; a box
// without retry starts the delay over.
void TestSessionMessages::retryDelayDoublesAndResets()
{
    // A connection error whose "hasRetry" is "true", as the core sends for a broken link.
    const EventMap failing = msgbox("error", "Connection Error", "Reset", true);
    // 1 s, then 2 s, then 4 s: each failed reconnect answers with another
    // box that asks for a retry.
    for (int delay : {1000, 2000, 4000}) {
        handled(failing);
        // One millisecond short of the delay no reconnect has reached the core; the last
        // millisecond makes exactly one.
        m_timers->advance(delay - 1);
        drainCore();
        QCOMPARE(ops().count("session_reconnect"), 0);
        m_timers->advance(1);
        drainCore();
        QCOMPARE(ops().count("session_reconnect"), 1);
        // The reconnect shows the "Connecting..." loading box as its last dialog.
        QCOMPARE(m_dialogs->calls.last(), QString("showLoading Connecting..."));
        // The journal is cleared each round, so every round counts its own single reconnect from
        // zero.
        StandinCore::instance().clearJournal();
    }
    // Three scheduled retries double the delay from 1 to 2, 4 and then 8 seconds.
    QCOMPARE(m_ffi->ffiModel->retryDelaySeconds, 8);

    // A box that arrives first replaces the pending reconnect.
    handled(failing);
    m_timers->advance(4000);
    handled(failing);
    QCOMPARE(m_timers->running(), 1);
    m_timers->advance(16000);
    drainCore();
    QCOMPARE(ops().count("session_reconnect"), 1);

    // One without retry cancels nothing new and starts over at 1 s.
    handled(msgbox("error", "Connection Error", "Reset"));
    QCOMPARE(m_ffi->ffiModel->retryDelaySeconds, 1);
    QVERIFY(!m_ffi->ffiModel->retryPending());
    handled(failing);
    QVERIFY(m_ffi->ffiModel->retryPending());
    // Closing the session drops the pending reconnect.
    m_ffi->ffiModel->clear();
    QCOMPARE(m_timers->running(), 0);
}

void TestSessionMessages::retryDelayStopsAtOneHour()
{
    // Starting at 2048 s, doubling would give 4096, which is above the one-hour cap.
    m_ffi->ffiModel->retryDelaySeconds = 2048;
    handled(msgbox("error", "Connection Error", "Reset", true));
    QCOMPARE(m_ffi->ffiModel->retryDelaySeconds, FfiModel::maxRetryDelaySeconds);
    // A second box while one is pending keeps the delay at the cap and replaces the pending
    // reconnect.
    handled(msgbox("error", "Connection Error", "Reset", true));
    QCOMPARE(m_ffi->ffiModel->retryDelaySeconds, 3600);
    // The reconnect fires only at the full hour; the 2048 s timer of the first box would have
    // fired long before, so the count of zero here shows it was replaced.
    m_timers->advance(3600 * 1000 - 1);
    drainCore();
    QCOMPARE(ops().count("session_reconnect"), 0);
    m_timers->advance(1);
    drainCore();
    QCOMPARE(ops().count("session_reconnect"), 1);
}

void TestSessionMessages::reconnectButtonReconnects()
{
    // A permission is set first so the test can see the reconnect clear the session's permissions.
    m_ffi->ffiModel->permissions.insert("keyboard", false);
    handled(msgbox("error", "Connection Error", "Reset"));
    QVERIFY(m_dialogs->lastReconnect);
    // Stands for a press on the box's reconnect button; the argument false is what the core
    // receives, as the relay test shows with true.
    m_dialogs->lastReconnect(false);
    drainCore();
    // The press makes exactly one reconnect call and no other session call.
    QCOMPARE(ops(), QStringList {"session_reconnect"});
    QVERIFY(m_ffi->ffiModel->permissions.isEmpty());
    // The error box goes before "Connecting..." shows: not left behind it.
    QCOMPARE(m_dialogs->calls.mid(m_dialogs->calls.size() - 2), (QStringList {"dismissAll", "showLoading Connecting..."}));
}

void TestSessionMessages::relayHintVariants_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("forced");
    QTest::addColumn<bool>("tip");
    QTest::addColumn<bool>("relay");
    // Each row gives the failure text, the peer's forced-relay option value, and whether the box
    // offers the tip and the relay button.
    QTest::newRow("plain failure") << "Failed to connect"
                                   << "" << true << true;
    // Texts holding "os error 10054" or "os error 104" drop the tip and keep the relay button.
    QTest::newRow("10054: no tip") << "os error 10054"
                                   << "" << false << true;
    QTest::newRow("104: no tip") << "os error 104"
                                 << "" << false << true;
    // An option value of "Y" hides the relay button, while the tip stays for a plain failure.
    QTest::newRow("relay forced: no relay button") << "Failed to connect"
                                                   << "Y" << true << false;
}

void TestSessionMessages::relayHintVariants()
{
    QFETCH(QString, text);
    QFETCH(QString, forced);
    QFETCH(bool, tip);
    QFETCH(bool, relay);
    // A synchronous answer: the value and success.
    const QByteArray raw = QJsonDocument(QJsonArray {forced, true}).toJson(QJsonDocument::Compact);
    // The queued answer is used for the next main_get_peer_option_sync call, which the relay box
    // makes while deciding its buttons.
    StandinCore::instance().answerNextRaw("main_get_peer_option_sync", raw.constData());
    handled(msgbox("relay-hint", "Connection Error", text));
    QCOMPARE(m_dialogs->calls, QStringList {QStringLiteral("showRelayHintDialog relay-hint|Connection Error|%1| tip=%2 relay=%3").arg(text).arg(tip).arg(relay)});
    // Pressing the box's button with true asks for a reconnect with relay.
    m_dialogs->lastReconnect(true);
    drainCore();
    QCOMPARE(ops().last(), QString("session_reconnect"));
    // The second argument of the reconnect call carries that choice as an object whose "value" is
    // true.
    QCOMPARE(argsOf("session_reconnect").at(1).toObject().value("value").toBool(), true);
}

void TestSessionMessages::waitingForImageAsksForTheOsPasswordOnce()
{
    // The waiting-for-image box tells the core it is showing and is marked as shown.
    handled(msgbox("success", "Successful", "Connected, waiting for image..."));
    QVERIFY(m_ffi->ffiModel->waitingDialogShown());
    QCOMPARE(ops(), QStringList {"session_on_waiting_for_image_dialog_show"});
    // The OS password goes to the core only after 1.5 s of waiting: not at 1499 ms, and exactly
    // once at 1500 ms.
    m_timers->advance(1499);
    drainCore();
    QVERIFY(!ops().contains("session_input_os_password"));
    m_timers->advance(1);
    drainCore();
    QCOMPARE(ops().count("session_input_os_password"), 1);
}

void TestSessionMessages::waitingForImageAfterTheFirstFrameShowsNothing()
{
    // With the first frame already received, the same box asks for no dialog and starts no timer.
    m_ffi->ffiModel->awaitingFirstFrame.set(false);
    handled(msgbox("success", "Successful", "Connected, waiting for image..."));
    QVERIFY(m_dialogs->calls.isEmpty());
    QCOMPARE(m_timers->running(), 0);
}

void TestSessionMessages::peerInfoFillsTheSession()
{
    // The page's current-display state for this peer is created so the test can read the value
    // peer info writes into it; it is removed at the end so later tests start without it.
    auto current = CurrentDisplayState::init("peer-1");
    // Both values are moved away from their start values first, so the test can see peer info set
    // them back.
    m_ffi->ffiModel->awaitingFirstFrame.set(false);
    m_ffi->ffiModel->retryDelaySeconds = 8;
    // Current display "1" selects the second display of the list, 1024 wide at x 800.
    handled(peerInfo("1", displaysText(twoDisplays())));
    const FfiModel& m = *m_ffi->ffiModel;
    QVERIFY(m.pi.received());
    QCOMPARE(m.pi.username, QString("alice"));
    QCOMPARE(m.pi.displays.size(), 2);
    QCOMPARE(m.activeDisplay.width, 1024);
    QCOMPARE(m.activeDisplay.x, 800);
    QCOMPARE((*current)(), 1);
    QCOMPARE(m_shell->displaysCount, 2);
    // Peer info makes the session wait for a first frame again and resets the retry delay from 8
    // to 1 s.
    QVERIFY(m.awaitingFirstFrame());
    QCOMPARE(m.retryDelaySeconds, 1);
    // The only dialog call is dismissAll: peer info closes what was open.
    QCOMPARE(m_dialogs->calls, QStringList {"dismissAll"});
    QVERIFY(m_log->contains("shell.resetResolutions peer-1"));
    const QStringList calls = ops();
    QVERIFY(calls.contains("main_load_recent_peers"));
    // The session size is sent to the core exactly once for the new display.
    QCOMPARE(calls.count("session_set_size"), 1);
    CurrentDisplayState::remove("peer-1");
}

void TestSessionMessages::currentDisplayBeyondTheListKeepsTheDisplay()
{
    // Index 2 lies past a list of two; the info is still taken, but the active display stays
    // default and no size is sent.
    handled(peerInfo("2", displaysText(twoDisplays())));
    const FfiModel& m = *m_ffi->ffiModel;
    QVERIFY(m.pi.received());
    QCOMPARE(m.pi.currentDisplay, 2);
    QCOMPARE(m.activeDisplay, Display {});
    QVERIFY(!ops().contains("session_set_size"));
}

void TestSessionMessages::viewOnlyNeedsAPeerOfOneTwo_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("viewOnly");
    // A peer older than 1.2.0 gets view-only off even with the toggle on.
    QTest::newRow("1.1.9 knows no view-only") << "1.1.9" << false;
    QTest::newRow("1.2.0") << "1.2.0" << true;
}

void TestSessionMessages::viewOnlyNeedsAPeerOfOneTwo()
{
    QFETCH(QString, version);
    QFETCH(bool, viewOnly);
    auto cursor = ShowRemoteCursorState::init("peer-1");
    // The session's "view-only" toggle is on.
    StandinCore::instance().answerNextRaw("session_get_toggle_option_sync", "[true, true]");
    handled(peerInfo("0", displaysText(twoDisplays()), version));
    QCOMPARE(m_ffi->ffiModel->viewOnly, viewOnly);
    // The remote-cursor state follows view-only; for the old peer it keeps its start value, false.
    QCOMPARE((*cursor)(), viewOnly); // untouched for the old peer
    ShowRemoteCursorState::remove("peer-1");
}

void TestSessionMessages::malformedPeerInfoChangesNothing_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("displays");
    QTest::addColumn<QString>("features");
    const QString good = displaysText(twoDisplays());
    // Each row breaks exactly one field of otherwise good peer info; any one of them makes the
    // whole event count for nothing.
    QTest::newRow("current_display no integer") << "one" << good << "{}";
    QTest::newRow("current_display fractional") << "1.5" << good << "{}";
    QTest::newRow("displays no JSON") << "0"
                                      << "[{"
                                      << "{}";
    QTest::newRow("displays no list") << "0"
                                      << "{}"
                                      << "{}";
    QTest::newRow("a display with a text width") << "0"
                                                 << R"([{"width":"wide"}])"
                                                 << "{}";
    QTest::newRow("features no JSON") << "0" << good << "{";
}

void TestSessionMessages::malformedPeerInfoChangesNothing()
{
    QFETCH(QString, current);
    QFETCH(QString, displays);
    QFETCH(QString, features);
    // Inserting into the map replaces the default "{}" features with the row's value.
    EventMap e = peerInfo(current, displays);
    e.insert("features", features);
    handled(e);
    const FfiModel& m = *m_ffi->ffiModel;
    // Nothing is taken in part: not received, no version, no displays, no cached info, default
    // active display, no dialogs and no core calls.
    QVERIFY(!m.pi.received());
    QVERIFY(m.pi.version.isEmpty());
    QVERIFY(m.pi.displays.isEmpty());
    QVERIFY(m.cachedData.peerInfo.isEmpty());
    QCOMPARE(m.activeDisplay, Display {});
    QVERIFY(m_dialogs->calls.isEmpty());
    QVERIFY(ops().isEmpty());
}

void TestSessionMessages::switchDisplayMovesToTheDisplay_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("moves");
    // Index 1 is inside the two-display list; 250 and -1 fall outside it and are ignored.
    QTest::newRow("second display") << 1 << false << true;
    QTest::newRow("second display while recording: recorded anew") << 1 << true << true;
    QTest::newRow("past the list") << 250 << false << false;
    QTest::newRow("negative") << -1 << false << false;
}

void TestSessionMessages::switchDisplayMovesToTheDisplay()
{
    QFETCH(int, index);
    QFETCH(bool, recording);
    QFETCH(bool, moves);
    auto current = CurrentDisplayState::init("peer-1");
    // Display 0 is made active first, 800x600 at x 0, which is what the rows that do not move must
    // still show.
    handled(peerInfo("0", displaysText(twoDisplays())));
    if (recording)
        testing::await(m_ffi->recordingModel->toggle());
    drainCore();
    StandinCore::instance().clearJournal();
    // The switch event gives x 800 and size 1024x768 whatever the index, so a move shows as these
    // numbers.
    handled(switchDisplay(index, 800, 1024, 768));
    const FfiModel& m = *m_ffi->ffiModel;
    // When the index is refused, index, x, height and cursor origin all keep display 0's values.
    QCOMPARE(m.pi.currentDisplay, moves ? index : 0);
    QCOMPARE(m.activeDisplay.x, moves ? 800 : 0);
    QCOMPARE(m.activeDisplay.height, moves ? 768 : 600);
    QCOMPARE(m_ffi->cursorModel->displayOriginX(), moves ? 800.0 : 0.0);
    QCOMPARE((*current)(), moves ? index : 0);
    // A recording goes on with the new display.
    QCOMPARE(ops().count("session_record_screen"), recording ? 1 : 0);
    QCOMPARE(ops().count("session_set_size"), moves ? 1 : 0);
    if (recording)
        testing::await(m_ffi->recordingModel->toggle());
    CurrentDisplayState::remove("peer-1");
}

void TestSessionMessages::incompleteSwitchDisplayChangesNothing()
{
    EventMap e = switchDisplay(1, 800, 1024, 768);
    // Without "original_height" the event is ignored.
    e.remove("original_height");
    handled(e);
    e = switchDisplay(1, 800, 1024, 768);
    // A display index given as a number instead of text is ignored as well, so both events leave
    // display 0 default.
    e.insert("display", 1); // a number, not the text a peer sends
    handled(e);
    QCOMPARE(m_ffi->ffiModel->pi.currentDisplay, 0);
    QCOMPARE(m_ffi->ffiModel->activeDisplay, Display {});
}

void TestSessionMessages::syncPeerInfoReplacesTheDisplays()
{
    // The second display is made active, so a change to it shows in the active display.
    handled(peerInfo("1", displaysText(twoDisplays())));
    QJsonArray wider = twoDisplays();
    // Only the second display grows, to 1920x1080 at the same place.
    wider[1] = QJsonObject {{"x", 800}, {"y", 0}, {"width", 1920}, {"height", 1080}};
    handled({{"name", "sync_peer_info"}, {"displays", displaysText(wider)}});
    const FfiModel& m = *m_ffi->ffiModel;
    QCOMPARE(m.activeDisplay.width, 1920);
    // The cached peer info keeps the new list text as sent.
    QCOMPARE(m.cachedData.peerInfo.value("displays").toString(), displaysText(wider));
    // A malformed list keeps what there is.
    handled({{"name", "sync_peer_info"}, {"displays", "[1"}});
    QCOMPARE(m.pi.displays.size(), 2);
    QCOMPARE(m.activeDisplay.width, 1920);
}

void TestSessionMessages::blockInputAndPrivacyReachThePeersStates()
{
    auto block = BlockInputState::init("peer-1");
    auto privacy = PrivacyModeState::init("peer-1");
    // "on" sets the page's block-input state and "off" clears it.
    handled({{"name", "update_block_input_state"}, {"input_state", "on"}});
    QVERIFY((*block)());
    handled({{"name", "update_block_input_state"}, {"input_state", "off"}});
    QVERIFY(!(*block)());
    // Privacy mode is read back from the session's toggle, answered here as true with success.
    StandinCore::instance().answerNextRaw("session_get_toggle_option_sync", "[true, true]");
    handled({{"name", "update_privacy_mode"}});
    QVERIFY((*privacy)());
    BlockInputState::remove("peer-1");
    PrivacyModeState::remove("peer-1");
    // Without the page's states these change nothing and fail nothing.
    handled({{"name", "update_block_input_state"}, {"input_state", "on"}});
}

using Permissions = QMap<QString, bool>;

void TestSessionMessages::androidActionsOverlay_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("connType");
    QTest::addColumn<Permissions>("permissions");
    QTest::addColumn<bool>("shown");
    // The default connection type stands for a remote-desktop session.
    const int remote = int(ConnType::defaultConn);
    // Only an Android peer in a remote-desktop session whose keyboard permission is not false gets
    // the overlay; a missing permission counts as allowed.
    QTest::newRow("Android, keyboard not told") << "Android" << remote << Permissions() << true;
    QTest::newRow("Android, keyboard allowed") << "Android" << remote << Permissions {{"keyboard", true}} << true;
    QTest::newRow("Android, keyboard refused") << "Android" << remote << Permissions {{"keyboard", false}} << false;
    QTest::newRow("Android, file transfer") << "Android" << int(ConnType::fileTransfer) << Permissions() << false;
    QTest::newRow("Linux") << "Linux" << remote << Permissions() << false;
}

// The mobile action bar of an Android peer's remote-desktop session, 10 ms
// after the page asks.
void TestSessionMessages::androidActionsOverlay()
{
    QFETCH(QString, platform);
    QFETCH(int, connType);
    QFETCH(Permissions, permissions);
    QFETCH(bool, shown);
    // The platform, permissions and connection type are set directly instead of through peer info,
    // so each row changes one condition.
    m_ffi->ffiModel->pi.platform = platform;
    m_ffi->ffiModel->permissions = permissions;
    m_ffi->connType = ConnType(connType);
    m_ffi->ffiModel->tryShowAndroidActionsOverlay();
    // After 9 ms nothing is shown; at 10 ms the overlay is asked for only if the row's conditions
    // allow it.
    m_timers->advance(9);
    QVERIFY(!m_dialogs->calls.contains("showMobileActionsOverlay"));
    m_timers->advance(1);
    QCOMPARE(m_dialogs->calls.contains("showMobileActionsOverlay"), shown);
    // The delay timer is gone afterwards in every row, shown or not.
    QCOMPARE(m_timers->running(), 0);
}

// What the peer says of itself and the texts of a message box are kept
// bounded, with what would turn them round or hide in them shown by its
// code; a message box keeps its lines.
void TestSessionMessages::peerAndCoreTextsAreBoundedAndVisible_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("kept");
    // The mark appended after a text that was cut short.
    const QString mark(kOutsideCutMark);
    const QString huge(10000000, QLatin1Char('x'));
    // A user name is a single-line field, cut to kMaxOutsideLine characters with the mark after
    // them.
    QTest::newRow("a user name of ten million characters") << "username" << huge << QString(kMaxOutsideLine, QLatin1Char('x')) + mark;
    // A character that would turn the text round stays visible as its code in the form "<U+202E>".
    QTest::newRow("a host name turned round") << "hostname" << QString::fromUtf8("box\u202Egnp.exe") << "box<U+202E>gnp.exe";
    // Control characters become codes, and a newline in a single-line field becomes a space.
    QTest::newRow("controls in the user name") << "username" << QString::fromUtf8("al\u0008\u2066ice\nbob") << "al<U+0008><U+2066>ice bob";
    QTest::newRow("a platform of ten million characters") << "platform" << huge << QString(kMaxOutsideLine, QLatin1Char('x')) + mark;
    QTest::newRow("a box's title turned round") << "title" << QString::fromUtf8("Error\u202E") << "Error<U+202E>";
    // A box's text has its own, separate bound, kMaxOutsideText.
    QTest::newRow("a box's text of ten million characters") << "text" << huge << QString(kMaxOutsideText, QLatin1Char('x')) + mark;
    // In a box's text a newline is kept, while the character after it is still shown by its code.
    QTest::newRow("a box's text keeps its lines") << "text" << QString::fromUtf8("one\ntwo\u202E") << "one\ntwo<U+202E>";
    // Read by code point: each half of a tag character looks harmless.
    QTest::newRow("tag characters in the user name") << "username" << QString::fromUcs4(U"Alice\U000E0041\U000E0042") << "Alice<U+E0041><U+E0042>";
    QTest::newRow("a joiner between letters of the user name") << "username" << QString::fromUtf8("Al\u200Dice") << "Al<U+200D>ice";
    QTest::newRow("an alias of ten million characters") << "alias" << huge << QString(kMaxOutsideLine, QLatin1Char('x')) + mark;
    QTest::newRow("an alias turned round") << "alias" << QString::fromUtf8("abc\u202Eexe.txt") << "abc<U+202E>exe.txt";
    QTest::newRow("an alias of two lines") << "alias"
                                           << "first\nsecond"
                                           << "first second";
    QTest::newRow("an alias with joiners and a grapheme joiner") << "alias" << QString::fromUtf8("Al\u200Cic\u034Fe\u200D") << "Al<U+200C>ic<U+034F>e<U+200D>";
    QTest::newRow("an alias with tag characters") << "alias" << QString::fromUcs4(U"Bob\U000E0020\U000E007F") << "Bob<U+E0020><U+E007F>";
    QTest::newRow("a speed of ten million characters") << "speed" << huge << QString(kMaxOutsideLine, QLatin1Char('x')) + mark;
    // The codec field is single-line too, so its trailing newline becomes a space.
    QTest::newRow("a codec turned round") << "codec_format" << QString::fromUtf8("H264\u202E\n") << "H264<U+202E> ";
}

void TestSessionMessages::peerAndCoreTextsAreBoundedAndVisible()
{
    QFETCH(QString, field);
    QFETCH(QString, sent);
    QFETCH(QString, kept);
    const FfiModel& m = *m_ffi->ffiModel;
    // Title and text are checked in the generic error box: exactly one dialog, with the other
    // field at its default.
    if (field == "title" || field == "text") {
        EventMap box = msgbox("error");
        box.insert(field, sent);
        handled(box);
        QCOMPARE(m_dialogs->calls.size(), 1);
        const QString shown = field == "title" ? "msgBox error|" + kept + "|Text| cancel=none" : "msgBox error|Title|" + kept + "| cancel=none";
        QCOMPARE(m_dialogs->calls.front(), shown);
        return;
    }
    // The alias is checked in the peer's string option, which is created with a default value
    // first.
    if (field == "alias") {
        // The peer's tab label and window title show this value.
        PeerStringOption::init(QStringLiteral("peer-1"), [] { return QStringLiteral("peer-1"); });
        handled({{"name", "alias"}, {"id", "peer-1"}, {"alias", sent}});
        QCOMPARE(PeerStringOption::find(QStringLiteral("peer-1"))->value(), kept);
        return;
    }
    // Speed and codec are checked in the quality monitor data; fps, which is sent clean, must stay
    // "30".
    if (field == "speed" || field == "codec_format") {
        EventMap quality {{"name", "update_quality_status"}, {"speed", "1 MB/s"}, {"fps", "30"}, {"delay", "20"}, {"target_bitrate", "2000"}, {"codec_format", "VP9"}};
        quality.insert(field, sent);
        handled(quality);
        const QualityMonitorData& d = m_ffi->qualityMonitorModel->data();
        QCOMPARE(field == "speed" ? d.speed : d.codecFormat, std::optional<QString>(kept));
        QCOMPARE(d.fps, std::optional<QString>("30"));
        return;
    }
    // Every other field is put into good peer info, which must still be taken, and read back from
    // the session's peer information.
    EventMap info = peerInfo("0", displaysText(twoDisplays()));
    info.insert(field, sent);
    handled(info);
    QVERIFY(m.pi.received());
    const QString got = field == "username" ? m.pi.username : field == "hostname" ? m.pi.hostname
                                                                                  : m.pi.platform;
    QCOMPARE(got, kept);
}

QTEST_MAIN(TestSessionMessages)
#include "test_session_messages.moc"
