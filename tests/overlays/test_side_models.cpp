// The quality monitor's reports and toggle, the recording's calls to the
// core, the floating box's drag and keyboard rules, and the chat model on
// a page's middle layer.
#include "await_task.h"
#include "chat_model.h"
#include "drag_position.h"
#include "middle_layer_state.h"
#include "quality_core_port.h"
#include "quality_monitor_model.h"
#include "recording_core_port.h"
#include "recording_model.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

class FakeQualityCore : public QualityCorePort {
public:
    std::optional<bool> answer;
    bool fail = false;
    // A throw inside the coroutine body goes into the task and surfaces where the task is awaited,
    // not at the call.
    QCoro::Task<std::optional<bool>> showQualityMonitor(QUuid) override
    {
        if (fail)
            throw std::runtime_error("no core");
        co_return answer;
    }
};

// Every call as "name args"; the record status call fails on request.
class FakeRecordingCore : public RecordingCorePort {
public:
    QStringList calls;
    bool failStatus = false;
    QCoro::Task<> sessionRecordStatus(QUuid, bool status) override
    {
        // bool is promoted to int here, so it prints as 1 or 0, as the expected call lists spell
        // it.
        calls << QStringLiteral("sessionRecordStatus %1").arg(status);
        // The call is logged before the throw, so a refused call still shows in calls.
        if (failStatus)
            throw std::runtime_error("refused");
        co_return;
    }
    QCoro::Task<> sessionRefresh(QUuid) override
    {
        calls << QStringLiteral("sessionRefresh");
        co_return;
    }
    QCoro::Task<> sessionRecordScreen(QUuid, bool start, int width, int height) override
    {
        calls << QStringLiteral("sessionRecordScreen %1 %2x%3").arg(start).arg(width).arg(height);
        co_return;
    }
};

EventMap qualityEvent(std::initializer_list<std::pair<QString, QVariant>> values)
{
    EventMap e;
    // Every event carries this name; the test's figures are added to it.
    e.insert(QStringLiteral("name"), QStringLiteral("update_quality_status"));
    for (const auto& [k, v] : values)
        e.insert(k, v);
    return e;
}

QString shown(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("<none>");
}

} // namespace

// Lets the optional serve as a data column for qualityToggle.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestSideModels : public QObject {
    Q_OBJECT
private slots:
    void qualityEvents_data();
    void qualityEvents();
    void qualityToggle_data();
    void qualityToggle();
    void recordingSequences_data();
    void recordingSequences();
    void recordingGoneSession();
    void dragClamp_data();
    void dragClamp();
    void dragKeyboard();
    void chatOnMiddleLayer();
};

// The model starts from an earlier full report, then takes one event.
void TestSideModels::qualityEvents_data()
{
    QTest::addColumn<EventMap>("second");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<bool>("notified");
    const EventMap full = qualityEvent({{"speed", "1.2Mb/s"}, {"fps", "25"}, {"delay", "40"}, {"target_bitrate", "2000"}, {"codec_format", "VP9"}});
    QTest::newRow("every figure") << full << QStringList {"1.2Mb/s", "25", "40", "2000", "VP9"} << true;
    // Empty speed and bitrate keep their old values while fps, delay and codec change.
    QTest::newRow("empty speed keeps the old one")
        << qualityEvent({{"speed", ""}, {"fps", "30"}, {"delay", "41"}, {"target_bitrate", ""}, {"codec_format", "H264"}})
        << QStringList {"1.2Mb/s", "30", "41", "2000", "H264"} << true;
    // Figures are taken in the order speed, fps, delay, target bitrate, codec. Here speed and fps
    // land, the missing delay ends the update, the bitrate and codec after it are dropped, and no
    // change is signalled.
    QTest::newRow("missing delay stops there, silently")
        << qualityEvent({{"speed", "3Mb/s"}, {"fps", "60"}, {"target_bitrate", "9"}, {"codec_format", "AV1"}})
        << QStringList {"3Mb/s", "60", "40", "2000", "VP9"} << false;
    // An int fps, not a string, ends the update right after speed, again without a signal.
    QTest::newRow("a number is no text")
        << qualityEvent({{"speed", "3Mb/s"}, {"fps", 60}, {"delay", "1"}, {"target_bitrate", "9"}, {"codec_format", "AV1"}})
        << QStringList {"3Mb/s", "25", "40", "2000", "VP9"} << false;
    QTest::newRow("nothing but the name") << qualityEvent({}) << QStringList {"1.2Mb/s", "25", "40", "2000", "VP9"} << false;
}

void TestSideModels::qualityEvents()
{
    QFETCH(EventMap, second);
    QFETCH(QStringList, figures);
    QFETCH(bool, notified);
    QualityMonitorModel model;
    model.updateQualityStatus(qualityEvent({{"speed", "1.2Mb/s"}, {"fps", "25"}, {"delay", "40"}, {"target_bitrate", "2000"}, {"codec_format", "VP9"}}));
    // The spy starts after the first report, so only the second update's signal is counted.
    QSignalSpy changed(&model, &QualityMonitorModel::changed);
    model.updateQualityStatus(second);
    const QualityMonitorData& d = model.data();
    QCOMPARE((QStringList {shown(d.speed), shown(d.fps), shown(d.delay), shown(d.targetBitrate), shown(d.codecFormat)}), figures);
    QCOMPARE(changed.count(), notified ? 1 : 0);
}

void TestSideModels::qualityToggle_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("notified");
    QTest::newRow("switched on") << false << std::optional<bool>(true) << false << true << 1;
    QTest::newRow("still on: no notice") << true << std::optional<bool>(true) << false << true << 0;
    // Starting from on, an empty answer turns the panel off, and the change is signalled once.
    QTest::newRow("never set counts as off") << true << std::optional<bool>() << false << false << 1;
    QTest::newRow("off and off") << false << std::optional<bool>(false) << false << false << 0;
    // A throwing core also leaves the panel off, signalled as a change from on.
    QTest::newRow("a failed read counts as off") << true << std::optional<bool>(true) << true << false << 1;
}

void TestSideModels::qualityToggle()
{
    QFETCH(bool, before);
    QFETCH(std::optional<bool>, answer);
    QFETCH(bool, fails);
    QFETCH(bool, show);
    QFETCH(int, notified);
    auto core = std::make_shared<FakeQualityCore>();
    QualityMonitorModel model(core);
    const QUuid id = QUuid::createUuid();
    // For the rows that start on, the first check runs before the spy exists, so its signal is not
    // counted.
    if (before) {
        core->answer = true;
        testing::await(model.checkShowQualityMonitor(id));
        QVERIFY(model.show());
    }
    core->answer = answer;
    core->fail = fails;
    QSignalSpy changed(&model, &QualityMonitorModel::changed);
    testing::await(model.checkShowQualityMonitor(id));
    QCOMPARE(model.show(), show);
    QCOMPARE(changed.count(), notified);
}

void TestSideModels::recordingSequences_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("failStatus");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<int>("notified");
    QTest::newRow("start") << QStringList {"toggle"} << false
                           << QStringList {"sessionRecordStatus 1", "sessionRefresh"} << true << 1;
    QTest::newRow("start and stop") << QStringList {"toggle", "toggle"} << false
                                    << QStringList {"sessionRecordStatus 1", "sessionRefresh", "sessionRecordStatus 0",
                                                    "sessionRecordScreen 0 0x0"}
                                    << false << 2;
    // The status call is logged, then throws; recording goes on and back off, which makes two
    // notices.
    QTest::newRow("a refused start goes back") << QStringList {"toggle"} << true << QStringList {"sessionRecordStatus 1"}
                                               << false << 2;
    // The new size comes from the session provider, 1280 × 720.
    QTest::newRow("display switch while recording restarts at the new size")
        << QStringList {"toggle", "switch"} << false
        << QStringList {"sessionRecordStatus 1", "sessionRefresh", "sessionRecordScreen 1 1280x720"} << true << 1;
    QTest::newRow("display switch while not recording sends nothing") << QStringList {"switch"} << false << QStringList {}
                                                                      << false << 0;
    // Closing sends a stop screen call whether or not recording was on.
    QTest::newRow("close stops even when not recording") << QStringList {"close"} << false
                                                         << QStringList {"sessionRecordScreen 0 0x0"} << false << 0;
    // Recording ends but no second notice is sent, so the count stays at the toggle's one.
    QTest::newRow("close while recording stops without a notice")
        << QStringList {"toggle", "close"} << false
        << QStringList {"sessionRecordStatus 1", "sessionRefresh", "sessionRecordScreen 0 0x0"} << false << 1;
}

void TestSideModels::recordingSequences()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, failStatus);
    QFETCH(QStringList, calls);
    QFETCH(bool, recording);
    QFETCH(int, notified);
    auto core = std::make_shared<FakeRecordingCore>();
    core->failStatus = failStatus;
    // The provider gives a new id each call and always 1280 × 720, which is where the "1280x720"
    // in the expected calls comes from.
    RecordingModel model([] { return std::optional<RecordingModel::Session>({QUuid::createUuid(), 1280, 720}); }, core);
    QSignalSpy changed(&model, &RecordingModel::changed);
    for (const QString& step : steps) {
        // Toggles are awaited; switch and close are plain calls and run in the listed order.
        if (step == QLatin1String("toggle"))
            testing::await(model.toggle());
        else if (step == QLatin1String("switch"))
            model.onSwitchDisplay();
        else
            model.onClose();
    }
    QCOMPARE(core->calls, calls);
    QCOMPARE(model.recording(), recording);
    QCOMPARE(changed.count(), notified);
}

void TestSideModels::recordingGoneSession()
{
    auto core = std::make_shared<FakeRecordingCore>();
    // With no session, neither toggle nor close reaches the core or changes anything.
    RecordingModel model([] { return std::optional<RecordingModel::Session>(); }, core);
    QSignalSpy changed(&model, &RecordingModel::changed);
    testing::await(model.toggle());
    model.onClose();
    QVERIFY(core->calls.isEmpty());
    QVERIFY(!model.recording());
    QCOMPARE(changed.count(), 0);
}

// A 320 × 400 box at (20, 80) in an 800 × 600 window.
void TestSideModels::dragClamp_data()
{
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<QPointF>("position");
    QTest::newRow("inside") << QPointF(100, 50) << QPointF(120, 130);
    // x can be at most 800 − 320 = 480; y, at most 600 − 400 = 200.
    QTest::newRow("past the right edge") << QPointF(1000, 0) << QPointF(480, 80);
    QTest::newRow("past the left edge") << QPointF(-500, 0) << QPointF(0, 80);
    QTest::newRow("past the bottom") << QPointF(0, 900) << QPointF(20, 200);
    // 20 − 21 = −1 and 80 − 81 = −1 both clamp to 0.
    QTest::newRow("past the top and left") << QPointF(-21, -81) << QPointF(0, 0);
    // 20 + 460 = 480 sits exactly at the limit and is kept.
    QTest::newRow("right edge exactly") << QPointF(460, 0) << QPointF(480, 80);
}

void TestSideModels::dragClamp()
{
    QFETCH(QPointF, delta);
    QFETCH(QPointF, position);
    DragPosition box(QPointF(20, 80), QSizeF(320, 400));
    // pan returns the clamped position and also stores it.
    QCOMPARE(box.pan(delta, QSizeF(800, 600)), position);
    QCOMPARE(box.position(), position);
}

void TestSideModels::dragKeyboard()
{
    // A 400 high box at y 150 in a 600 high window.
    DragPosition box(QPointF(20, 150), QSizeF(320, 400));
    // With no keyboard and none before, there is nothing to move, so the call returns false.
    QVERIFY(!box.checkKeyboard(0, 600));
    // The keyboard rises: noted, the box moves on the next build.
    QVERIFY(!box.checkKeyboard(250, 600));
    QVERIFY(box.keyboardVisible());
    QCOMPARE(box.savedY(), 150.0);
    QVERIFY(box.checkKeyboard(250, 600));
    // 600 − 250 − 400 = −50: the box's bottom meets the keyboard's top.
    QCOMPARE(box.position().y(), 600.0 - 250 - 400);
    // It stays put while the keyboard stays.
    QVERIFY(!box.checkKeyboard(250, 600));
    // The keyboard goes: back where it was.
    QVERIFY(box.checkKeyboard(0, 600));
    // Restored to the saved 150.
    QCOMPARE(box.position().y(), 150.0);
    QVERIFY(!box.keyboardVisible());
}

void TestSideModels::chatOnMiddleLayer()
{
    auto state = std::make_shared<MiddleLayerState>(false);
    ChatModel chat(QUuid::createUuid(), {});
    chat.setOverlayState(state);
    int inserted = 0;
    // The hook counts its calls and answers true only when asked for the default place and size,
    // (20, 80) and 320 × 400.
    chat.insertChatWindow = [&](QPoint position, QSize size) {
        ++inserted;
        return position == QPoint(20, 80) && size == QSize(320, 400);
    };
    chat.showChatWindowOverlay(std::nullopt);
    QCOMPARE(inserted, 1);
    QVERIFY(state->middleBlocked());
    QVERIFY(chat.isWindowFocus());
    // A click on the layer frees it and the chat window turns inactive.
    state->setMiddleBlocked(false);
    QVERIFY(!chat.isWindowFocus());
    // A press on the chat window makes it active and blocks again.
    chat.activateChatWindow();
    QVERIFY(chat.isWindowFocus());
    QVERIFY(state->middleBlocked());
    // Hiding releases the layer and marks the window as not shown.
    chat.hideChatWindowOverlay();
    QVERIFY(!state->middleBlocked());
    QVERIFY(!chat.chatWindowShown());
}

// Only a QCoreApplication is needed; only models are exercised here.
QTEST_GUILESS_MAIN(TestSideModels)
#include "test_side_models.moc"
