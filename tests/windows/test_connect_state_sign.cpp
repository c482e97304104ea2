// The server-connection light on a fake clock with a scripted core: when
// the reconnect panel comes (at once within 15 s, else after 300 s, at
// most once each), what cancels the countdown, the colours and texts, the
// API-server user's refresh and the main window's events.
#include "connect_state_port.h"
#include "connect_state_sign_model.h"
#include "fake_timers.h"

#include <QTest>

#include <memory>

namespace {

using Changes = QList<QPair<int, QString>>; // from this second on, this answer

// Plays a timed script in place of the core: every status call reads the fake clock, and every
// side effect is appended to calls so that tests can check both counts and order.
class ScriptedCore : public ConnectStatePort {
public:
    FakeTimers* clock = nullptr;
    // Clock time the script's seconds count from; init sets it before any model exists, so a
    // script entry at second 0 answers from the very first poll.
    qint64 startMs = 0;
    Changes script;
    QStringList calls;
    // Whole seconds since startMs at each panel, cut down by integer division: a panel at 301.4 s
    // records 301.
    QList<int> panelSeconds;
    // Holds only the latest panel's onRetry, which tests call to act as the user pressing retry;
    // the second callback is dropped.
    std::function<void()> retry;

    // Returns the text of the last entry whose second has been reached, so the script must be
    // sorted by second. For example, with {0, status(1)} and {16, status(-1)}, at 20 s both
    // qualify and the later -1 wins. Before the first entry, or with an empty script, it returns a
    // default-constructed QString.
    QString answerNow() const
    {
        QString answer;
        for (const auto& [second, text] : script)
            if (startMs + second * 1000 <= clock->nowMs())
                answer = text;
        return answer;
    }
    QCoro::Task<QString> mainGetConnectStatus() override
    {
        const QString a = answerNow();
        // The script text "throw" makes the call fail with an exception, so that a test can feed
        // the model a failing poll.
        if (a == "throw")
            throw std::runtime_error("core gone");
        co_return a;
    }
    void stopService() override { calls << "stopService"; }
    void refreshCurrentUser() override { calls << "refreshCurrentUser"; }
    void setupNetwork() override { calls << "setupNetwork"; }
    void showReconnectPanel(std::function<void()> onRetry, std::function<void()>) override
    {
        calls << "panel";
        panelSeconds << int((clock->nowMs() - startMs) / 1000);
        retry = std::move(onRetry);
    }
    QCoro::Task<> allowService() override
    {
        calls << "allowService";
        co_return;
    }
    void dismissAllDialogs() override { calls << "dismissAll"; }
    void exitProgram() override { calls << "exit"; }
    void mainWindowClosing() override { calls << "closing"; }
    void rebuildWindow() override { calls << "rebuild"; }
};

// Builds a status answer as JSON: status(-1) gives {"status_num":-1}.
QString status(int n)
{
    return QStringLiteral(R"({"status_num":%1})").arg(n);
}

} // namespace

class TestConnectStateSign : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeTimers> timers_;
    std::shared_ptr<ScriptedCore> core_;
    std::unique_ptr<StateGlobal> state_;
    std::shared_ptr<rx::RxBool> stopped_;
    std::unique_ptr<ConnectStateSignModel> light_;

    // Installs the script before building and starting the model, since the model's first poll may
    // read the script at once; each test calls this at most once, after init.
    void startLight(Changes script)
    {
        core_->script = std::move(script);
        light_ = std::make_unique<ConnectStateSignModel>(ConnectStateSignModel::Services {core_, timers_, state_.get(), stopped_});
        light_->start();
    }
    // The seconds are widened to qint64 before multiplying, so a large s cannot overflow int
    // milliseconds.
    void runSeconds(int s) { timers_->advance(qint64(s) * 1000); }

private slots:
    // Every test gets a fresh clock, core, state and flag; the core needs its clock and start time
    // before any model polls.
    void init()
    {
        timers_ = std::make_shared<FakeTimers>();
        core_ = std::make_shared<ScriptedCore>();
        core_->clock = timers_.get();
        core_->startMs = timers_->nowMs();
        state_ = std::make_unique<StateGlobal>();
        stopped_ = std::make_shared<rx::RxBool>(false);
    }
    // Releases only the model; the other fixtures are replaced by the next init.
    void cleanup() { light_.reset(); }

    void reconnectPanel_data()
    {
        QTest::addColumn<Changes>("script");
        QTest::addColumn<QList<int>>("panels"); // seconds after the start, within 1000 s

        // In rows where -1 comes before 15 s, a second panel follows 301 s after the first (0 to
        // 301, 2 to 303, 14 to 315). From 15 s on there is only one panel, 300 s after the -1.
        QTest::newRow("first answer -1: at once, then after the countdown")
            << Changes {{0, status(-1)}} << QList<int> {0, 301};
        QTest::newRow("-1 at 2 s: at once") << Changes {{0, status(1)}, {2, status(-1)}} << QList<int> {2, 303};
        QTest::newRow("-1 at 14 s: at once") << Changes {{0, status(1)}, {14, status(-1)}} << QList<int> {14, 315};
        QTest::newRow("-1 at 15 s: after 300 s") << Changes {{0, status(1)}, {15, status(-1)}} << QList<int> {315};
        QTest::newRow("-1 at 16 s: at 316 s") << Changes {{0, status(1)}, {16, status(-1)}} << QList<int> {316};
        QTest::newRow("an unknown status counts as not ready")
            << Changes {{0, status(1)}, {20, status(7)}} << QList<int> {320};
        // Once 0 or 1 has ended a pending countdown, a later -1 brings no panel within the 1000 s,
        // as the empty list expects.
        QTest::newRow("0 cancels the countdown for good")
            << Changes {{0, status(1)}, {16, status(-1)}, {100, status(0)}, {200, status(-1)}} << QList<int> {};
        QTest::newRow("1 cancels the countdown for good")
            << Changes {{16, status(-1)}, {315, status(1)}, {316, status(-1)}} << QList<int> {};
        QTest::newRow("connecting throughout") << Changes {{0, status(0)}} << QList<int> {};
        // Malformed answers: a non-object, a string or fractional status_num, an exception and
        // text that is not JSON; none of them may count as -1.
        QTest::newRow("bad answers change nothing")
            << Changes {{0, status(1)}, {2, "[]"}, {3, R"({"status_num":"-1"})"}, {4, R"({"status_num":-1.5})"}, {5, "throw"}, {6, "garbage"}}
            << QList<int> {};
    }

    void reconnectPanel()
    {
        QFETCH(Changes, script);
        QFETCH(QList<int>, panels);
        startLight(script);
        // 1000 s covers every expected panel, the latest of which comes at 320 s.
        runSeconds(1000);
        QCOMPARE(core_->panelSeconds, panels);
        // Each panel must come with exactly one stopService, so the two counts match.
        QCOMPARE(core_->calls.count("stopService"), panels.size());
        // Every panel follows its stop of the service.
        for (int i = 0; i < core_->calls.size(); ++i)
            if (core_->calls[i] == "panel")
                QCOMPARE(core_->calls.value(i - 1), QStringLiteral("stopService"));
    }

    void badAnswersKeepTheStatus()
    {
        startLight({{0, status(1)}, {2, "[]"}});
        // At 1 s only status 1 has been read, so the status is ready; by 6 s the array answered
        // from 2 s on has been polled and must leave it unchanged.
        runSeconds(1);
        QCOMPARE(state_->svcStatus.value(), SvcStatus::ready);
        runSeconds(5);
        QCOMPARE(state_->svcStatus.value(), SvcStatus::ready);
    }

    void display_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<int>("status");
        QTest::addColumn<uint>("colour");
        QTest::addColumn<QString>("text");
        // The status column holds ints; n turns the enum into one, and display() casts it back.
        const auto n = [](SvcStatus s) { return int(s); };
        QTest::newRow("connecting") << false << n(SvcStatus::connecting) << 0xFFFC9815u << "服务器连接中...";
        QTest::newRow("ready") << false << n(SvcStatus::ready) << 0xFF33DF7Bu << "连接服务器成功";
        QTest::newRow("reconnecting") << false << n(SvcStatus::reConnecting) << 0xFFFC9815u << "服务器连接中...";
        QTest::newRow("not ready") << false << n(SvcStatus::notReady) << 0xFFFF1C1Cu << "服务器连接失败";
        // With the stopped flag set, the colour is orange and the text is the failure text
        // whatever the status, even when ready.
        QTest::newRow("stopped and ready") << true << n(SvcStatus::ready) << 0xFFFC9815u << "服务器连接失败";
        QTest::newRow("stopped and not ready") << true << n(SvcStatus::notReady) << 0xFFFC9815u << "服务器连接失败";
    }

    void display()
    {
        QFETCH(bool, stopped);
        QFETCH(int, status);
        QFETCH(uint, colour);
        QFETCH(QString, text);
        const auto d = ConnectStateSignModel::displayFor(stopped, SvcStatus(status));
        QCOMPARE(uint(d.colour), colour);
        QCOMPARE(d.text, text);
    }

    void displayFollowsTheFlagAndTheStatus()
    {
        startLight({{0, status(1)}});
        int changes = 0;
        connect(light_.get(), &ConnectStateSignModel::changed, this, [&] { ++changes; });
        runSeconds(1);
        QCOMPARE(light_->display().text, QStringLiteral("连接服务器成功"));
        // At least one emission, since the test does not fix how many signals each update sends.
        QVERIFY(changes >= 1);
        // Setting the flag alone must update the display and emit changed, with no poll in
        // between.
        stopped_->set(true);
        QCOMPARE(light_->display(), ConnectStateSignModel::displayFor(true, SvcStatus::ready));
        QVERIFY(changes >= 2);
    }

    void retryMakesFailuresOrange()
    {
        startLight({{0, status(-1)}});
        runSeconds(1);
        QCOMPARE(core_->panelSeconds, QList<int> {0});
        QCOMPARE(light_->display().colour, QRgb(0xFFFF1C1C));
        core_->calls.clear();
        // Acts as pressing retry on the panel: allowService, dismissAll and setupNetwork must run
        // in that order.
        core_->retry();
        QCOMPARE(core_->calls, (QStringList {"allowService", "dismissAll", "setupNetwork"}));
        runSeconds(1);
        QCOMPARE(state_->svcStatus.value(), SvcStatus::reConnecting);
        QCOMPARE(light_->display(), (ConnectStateSignModel::Display {0xFFFC9815, QStringLiteral("服务器连接中...")}));
        // The script still answers -1 for 600 s, and the status must stay reConnecting throughout.
        runSeconds(600);
        QCOMPARE(state_->svcStatus.value(), SvcStatus::reConnecting);
    }

    void countdownPanelStillRetriesAfterTheLightIsGone()
    {
        // The -1 at 20 s starts the countdown; the panel is due at 320 s even though the model is
        // destroyed at 21 s, and its retry must still work.
        startLight({{0, status(1)}, {20, status(-1)}});
        runSeconds(21);
        QVERIFY(light_->countdownPending());
        light_.reset();
        runSeconds(300);
        QCOMPARE(core_->panelSeconds, QList<int> {320});
        core_->calls.clear();
        core_->retry();
        QCOMPARE(core_->calls, (QStringList {"allowService", "dismissAll", "setupNetwork"}));
    }

    void refreshesTheUserOnceOnReady()
    {
        // Trace: 0, then 1 at 2 s (refresh), 1 again at 3 to 4 s (no refresh), -1 at 5 s, and 1 at
        // 7 s (second refresh).
        startLight({{0, status(0)}, {2, status(1)}, {5, status(-1)}, {7, status(1)}});
        runSeconds(3);
        QCOMPARE(core_->calls.count("refreshCurrentUser"), 1);
        runSeconds(1); // ready again: no second refresh
        QCOMPARE(core_->calls.count("refreshCurrentUser"), 1);
        runSeconds(4); // ready after not ready
        QCOMPARE(core_->calls.count("refreshCurrentUser"), 2);
    }

    void windowEvents()
    {
        startLight({{0, status(1)}});
        // A restore with no minimise before it must not rebuild; after one minimise, two restores
        // rebuild only once.
        light_->windowMaximizedOrRestored();
        QVERIFY(!core_->calls.contains("rebuild"));
        light_->windowMinimized();
        light_->windowMaximizedOrRestored();
        light_->windowMaximizedOrRestored();
        QCOMPARE(core_->calls.count("rebuild"), 1);
        light_->windowFullScreen(true);
        // The resize edge is 0 in full screen and 1 otherwise.
        QCOMPARE(state_->resizeEdgeSize.value(), 0.0);
        light_->windowFullScreen(false);
        QCOMPARE(state_->resizeEdgeSize.value(), 1.0);
        light_->windowCloseRequested();
        QCOMPARE(core_->calls.count("closing"), 1);
        light_->quit();
        QCOMPARE(core_->calls.count("exit"), 1);
    }

    void disposalStopsThePoll()
    {
        startLight({{0, status(1)}});
        runSeconds(2);
        light_.reset();
        // Destroying the model must leave no timer running on the fake clock, so no poll outlives
        // it.
        QCOMPARE(timers_->running(), 0);
    }
};

QTEST_GUILESS_MAIN(TestConnectStateSign)
#include "test_connect_state_sign.moc"
