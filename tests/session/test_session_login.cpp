// A password-protected simulated peer end to end, offscreen: the session's
// dialogs over the stand-in core, from the password prompt to the first
// frame.
#include "await_task.h"
#include "bridge_session_core_port.h"
#include "bridge_session_dialog_core.h"
#include "custom_alert_dialog.h"
#include "fake_dialog_port.h"
#include "fake_timers.h"
#include "ffi.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "platform_ffi.h"
#include "session_fakes.h"
#include "shared_registry.h"
#include "standin_core.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList g_messages;

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

QStringList ops()
{
    QStringList out;
    for (const QJsonValue& call : StandinCore::instance().calls())
        out << call.toObject().value(QStringLiteral("op")).toString();
    return out;
}

const char* const kRight = "R1ght-Pa55";
const char* const kWrong = "wr0ng-Pa55";

} // namespace

class TestSessionLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void passwordPromptToFirstFrame();
    void retryingReconnectsUntilThePeerAnswers();
    void anUnreachablePeerEndsInTheConnectionErrorBox();

private:
    CustomAlertDialog* topDialog() const;
    bool topShows(const QString& text) const;
    void configurePeer(const char* password, int failReconnects);
    std::shared_ptr<FFI> startSession(std::shared_ptr<ModelTimers> timers = nullptr);

    QTemporaryDir m_state;
    std::unique_ptr<QWidget> m_overlay;
    std::shared_ptr<FakeDialogPort> m_port;
    std::shared_ptr<OverlaySessionDialogs> m_dialogs;
    CallLog m_log;
    std::shared_ptr<RecordingShell> m_shell;
};

void TestSessionLogin::initTestCase()
{
    QVERIFY(m_state.isValid());
    startRemoteWindowCore(m_state.path());
}

void TestSessionLogin::init()
{
    StandinCore::instance().clearJournal();
    m_overlay = std::make_unique<QWidget>();
    m_overlay->resize(900, 700);
    m_overlay->show();
    m_port = FakeDialogPort::install();
    m_port->overlay = m_overlay.get();
    m_log = std::make_shared<QStringList>();
    m_shell = std::make_shared<RecordingShell>(m_log);
    m_dialogs = std::make_shared<OverlaySessionDialogs>(QStringLiteral("peer-1"), std::make_shared<BridgeSessionDialogCore>());
}

void TestSessionLogin::cleanup()
{
    drainCore();
    m_dialogs.reset();
    QCoreApplication::processEvents();
    m_overlay.reset();
    rx::SharedRegistry::instance().clear();
}

void TestSessionLogin::configurePeer(const char* password, int failReconnects)
{
    STANDIN_HOOK(tessaro_test_sim_configure)
    (1, 64, 48, 30);
    STANDIN_HOOK(tessaro_test_sim_configure_peer)
    (password, 0, "", 1, failReconnects);
}

std::shared_ptr<FFI> TestSessionLogin::startSession(std::shared_ptr<ModelTimers> timers)
{
    SessionPorts ports = bridgeSessionPorts();
    ports.timers = std::move(timers);
    ports.shell = m_shell;
    auto ffi = FFI::create(std::move(ports));
    ffi->setDialogManager(m_dialogs);
    ffi->canvasModel->setViewPort(std::make_shared<FixedView>(QSizeF(640, 480), 1.0));
    ffi->start(QStringLiteral("peer-1"));
    return ffi;
}

CustomAlertDialog* TestSessionLogin::topDialog() const
{
    CustomAlertDialog* top = nullptr;
    for (CustomAlertDialog* d : m_overlay->findChildren<CustomAlertDialog*>())
        if (d->isVisible())
            top = d;
    return top;
}

bool TestSessionLogin::topShows(const QString& text) const
{
    CustomAlertDialog* top = topDialog();
    if (!top)
        return false;
    for (QLabel* l : top->findChildren<QLabel*>())
        if (l->text() == text)
            return true;
    return false;
}

void TestSessionLogin::passwordPromptToFirstFrame()
{
    configurePeer(kRight, 0);
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    auto ffi = startSession();

    // The peer asks for the password before it shows anything.
    QVERIFY(spinUntil([&] { return topDialog() && topDialog()->findChild<QLineEdit*>("connectPassword"); }));
    QVERIFY(topShows("请输入密码"));
    QLineEdit* field = topDialog()->findChild<QLineEdit*>("connectPassword");
    QTest::keyClicks(field, kWrong);
    QTest::keyClick(field, Qt::Key_Return);

    // A wrong one comes back as the wrong-password question.
    QVERIFY(spinUntil([&] { return topShows("Wrong Password"); }));
    QVERIFY(topDialog()->findChild<QPushButton*>("Retry"));
    topDialog()->findChild<QPushButton*>("Retry")->click();
    QVERIFY(spinUntil([&] { return topDialog() && topDialog()->findChild<QLineEdit*>("connectPassword"); }));
    field = topDialog()->findChild<QLineEdit*>("connectPassword");
    // The peer information closes the dialogs as well: one shown as it
    // comes in is left for the first frame to close.
    rx::Subscription<bool> between(ffi->ffiModel->pi.received, [this](bool in) {
        if (in)
            m_dialogs->manager().showLoading(QStringLiteral("between peer information and picture"));
    });
    QTest::keyClicks(field, kRight);
    QTest::keyClick(field, Qt::Key_Return);

    // The right one logs in; the first frame closes every dialog.
    QVERIFY(spinUntil([&] { return ffi->imageModel->hasImage(); }));
    QVERIFY(spinUntil([&] { return !ffi->ffiModel->awaitingFirstFrame(); }));
    QCoreApplication::processEvents();
    QVERIFY(ffi->ffiModel->pi.received());
    QVERIFY(m_dialogs->manager().tags().isEmpty());
    QVERIFY(!topDialog());
    QCOMPARE(ops().count("session_login"), 2);
    QVERIFY(ffi->ffiModel->pi.received());
    QVERIFY(m_port->closed.isEmpty());

    testing::await(ffi->close());
    drainCore();
    qInstallMessageHandler(previous);
    QVERIFY(!g_messages.isEmpty());
    for (const QString& line : std::as_const(g_messages)) {
        QVERIFY2(!line.contains(kRight) && !line.contains(kWrong), qPrintable(line));
    }
}

void TestSessionLogin::retryingReconnectsUntilThePeerAnswers()
{
    configurePeer("", 1);
    auto timers = std::make_shared<FakeTimers>();
    auto ffi = startSession(timers);
    QVERIFY(spinUntil([&] { return ffi->imageModel->hasImage(); }));
    StandinCore::instance().clearJournal();
    // The connection breaks; the box asks for a retry.
    StandinCore::instance().injectSessionEvent(
        ffi->sessionId.toString(QUuid::WithoutBraces),
        R"({"name":"msgbox","type":"error","title":"Connection Error","text":"Connection reset","link":"","hasRetry":"true"})");
    QVERIFY(spinUntil([&] { return topShows("Connection reset"); }));
    QVERIFY(topDialog()->findChild<QPushButton*>("msgbox_1")); // Reconnect
    // The first reconnect fails with another retrying box, the second one
    // brings the peer back and its peer info closes the dialogs.
    timers->advance(1000);
    QVERIFY(spinUntil([&] { return topShows("Connection reset by peer"); }));
    QCOMPARE(ops().count("session_reconnect"), 1);
    timers->advance(1999);
    QCoreApplication::processEvents();
    QCOMPARE(ops().count("session_reconnect"), 1);
    timers->advance(1);
    QVERIFY(spinUntil([&] { return ops().count("session_reconnect") == 2; }));
    QVERIFY(spinUntil([&] { return m_dialogs->manager().tags().isEmpty(); }));
    // The peer's info that resets the delay may come after the dialogs close.
    QVERIFY(spinUntil([&] { return ffi->ffiModel->retryDelaySeconds == 1; }));
    testing::await(ffi->close());
}

// Nobody answers a session without a simulated peer: the core waits for the
// peer as long as a core does, on its clock, then tells the session with the
// connection-error box; its "Reconnect" makes another attempt as long.
void TestSessionLogin::anUnreachablePeerEndsInTheConnectionErrorBox()
{
    const QString unreachable = QStringLiteral("The remote device is offline or cannot be reached");
    qputenv("TESSARO_SIM_CONNECT_TIMEOUT_MS", "20000");
    STANDIN_HOOK(tessaro_test_sim_configure)
    (0, 64, 48, 30);
    STANDIN_HOOK(tessaro_test_connect_clock_manual)
    (1);
    const auto advanceCore = [](qint64 ms) {
        STANDIN_HOOK(tessaro_test_connect_clock_advance)
        (ms);
        drainCore();
        QCoreApplication::processEvents();
    };
    auto timers = std::make_shared<FakeTimers>();
    auto ffi = startSession(timers);
    drainCore();
    QVERIFY(ops().contains("session_start"));

    advanceCore(19999);
    QVERIFY(!topDialog());
    advanceCore(1);
    QVERIFY(spinUntil([&] { return topShows(unreachable); }));
    QVERIFY(topShows("Connection Error"));
    QPushButton* reconnect = topDialog()->findChild<QPushButton*>("msgbox_1");
    QVERIFY(reconnect);
    QCOMPARE(reconnect->text(), QStringLiteral("Reconnect"));
    // An offline peer stays offline: the box schedules no reconnect of its
    // own.
    timers->advance(120000);
    QCoreApplication::processEvents();
    QCOMPARE(ops().count("session_reconnect"), 0);
    QCOMPARE(ffi->ffiModel->retryDelaySeconds, 1);

    reconnect->click();
    QVERIFY(spinUntil([&] { return ops().count("session_reconnect") == 1; }));
    QVERIFY(spinUntil([&] { return !topShows(unreachable); }));
    advanceCore(19999);
    QVERIFY(!topShows(unreachable));
    advanceCore(1);
    QVERIFY(spinUntil([&] { return topShows(unreachable); }));

    // A session closed while it waits gets nothing more.
    reconnect = topDialog()->findChild<QPushButton*>("msgbox_1");
    QVERIFY(reconnect);
    reconnect->click();
    QVERIFY(spinUntil([&] { return ops().count("session_reconnect") == 2; }));
    testing::await(ffi->close());
    drainCore();
    advanceCore(20000);
    QVERIFY(!topShows(unreachable));

    STANDIN_HOOK(tessaro_test_connect_clock_manual)
    (0);
    qunsetenv("TESSARO_SIM_CONNECT_TIMEOUT_MS");
}

QTEST_MAIN(TestSessionLogin)
#include "test_session_login.moc"
