// Touches on a real remote page over the stand-in core: they pass the
// page's gesture region and reach the simulated peer's input journal.
#include "../bridge/standin_core.h"
#include "../windows/fakes.h"
#include "bridge_core_bindings.h"
#include "connection_tab_page.h"
#include "fake_timers.h"
#include "ffi.h"
#include "ffi_remote_core_port.h"
#include "image_paint.h"
#include "platform_ffi_access.h"
#include "raw_touch_gesture_detector_region.h"
#include "remote_page.h"
#include "shared_registry.h"
#include "windows_runtime.h"

#include "await_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTouchDevice>

namespace {

QByteArray keyOf(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUtf8();
}

QJsonArray peerInput(const QUuid& session)
{
    // The journal hook returns JSON text the caller owns; it is parsed first and only then given
    // back through the free hook.
    auto journal = STANDIN_HOOK(tessaro_test_sim_input_journal);
    auto release = STANDIN_HOOK(tessaro_test_free);
    char* text = journal(keyOf(session).constData());
    // A null answer counts as no input at all.
    if (!text)
        return {};
    // Text that is not a JSON array yields an empty array, so callers see no entries rather than
    // an error.
    const QJsonArray entries = QJsonDocument::fromJson(text).array();
    release(text);
    return entries;
}

void clearPeerInput(const QUuid& session)
{
    auto fn = STANDIN_HOOK(tessaro_test_sim_input_journal_clear);
    fn(keyOf(session).constData());
}

// The mouse messages the peer got, as "down left", "up left", "move".
QStringList mouseMessages(const QUuid& session)
{
    QStringList out;
    for (const QJsonValue& v : peerInput(session)) {
        const QJsonObject e = v.toObject();
        if (e["kind"].toString() != "mouse")
            continue;
        // Entries with a "type" are button events such as "down left"; entries without one are
        // counted as plain moves.
        out << (e.contains("type") ? e["type"].toString() + " " + e["buttons"].toString() : QStringLiteral("move"));
    }
    return out;
}

} // namespace

class TestTouchRemotePage : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::shared_ptr<FakeTimers> timers_;
    std::shared_ptr<RemoteCorePort> remoteCore_;

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(dir_.path() + "/state"));
        // The simulated profile for peer 555555555 turns touch_mode on, which the test later reads
        // back as the touch-mode option "Y".
        qputenv("TESSARO_SIM_PROFILES", R"({"555555555":{"touch_mode":true}})");
        testing::await(platformFFI().init(QStringLiteral("remote"), 7));
        QVERIFY(platformFFI().ffiBind.isBound());
        remoteCore_ = std::make_shared<FfiRemoteCorePort>();
        auto configure = STANDIN_HOOK(tessaro_test_sim_configure);
        configure(1, 640, 480, 30);
        windowServices().kit = std::make_shared<FakeKit>();
        windowServices().core = std::make_shared<FakeCore>();
        windowServices().bindings = std::make_shared<BridgeCoreBindings>();
        // The gesture times run on this clock; the page's other timers wait.
        timers_ = std::make_shared<FakeTimers>();
        windowServices().timers = timers_;
    }

    void tapAndTwoFingerTapReachThePeer()
    {
        ConnectionTabPage page({{"id", "555555555"}, {"windowId", 7}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        RemotePage* p = page.page("555555555");
        QVERIFY(p);
        const std::shared_ptr<FFI> ffi = p->ffi();
        // No touch is sent until the peer info has arrived, a frame is shown and the keyboard
        // permission is granted.
        QVERIFY(spinUntil([&] { return ffi->ffiModel->pi.received() && ffi->imageModel->hasImage() && ffi->ffiModel->permissions.contains("keyboard"); }));
        // The peer reports touch mode.
        QCOMPARE(testing::await(platformFFI().ffiBind.sessionGetOption(ffi->sessionId, QStringLiteral("touch-mode"))), std::optional<QString>("Y"));

        auto* region = p->findChild<RawTouchGestureDetectorRegion*>("touchGestureRegion");
        QVERIFY(region);
        // The gesture region wraps the page's image view, so touches on it are the ones the page
        // turns into peer input.
        QCOMPARE(region->child(), static_cast<QWidget*>(p->imageView()));
        QTouchDevice* screen = QTest::createTouchDevice(QTouchDevice::TouchScreen);
        // Draining the core and clearing the journal drops what the connection sent on its own, so
        // the journal holds only the touches that follow.
        drainCore();
        clearPeerInput(ffi->sessionId);

        QTest::touchEvent(region, screen).press(0, {200, 150}, region);
        QTest::touchEvent(region, screen).release(0, {200, 150}, region);
        // Advancing 400 ms lets the tap deadlines fire on the fake clock; the journal is then
        // polled until all five messages have arrived, since they reach the peer only after the
        // core is drained.
        timers_->advance(400);
        drainCore();
        QVERIFY(spinUntil([&] { return mouseMessages(ffi->sessionId).size() >= 5; }));
        // The long press's down and the tap's down each place the cursor.
        QCOMPARE(mouseMessages(ffi->sessionId), (QStringList {"move", "move", "down left", "move", "up left"}));

        clearPeerInput(ffi->sessionId);
        QTest::touchEvent(region, screen).press(0, {200, 150}, region).press(1, {260, 150}, region);
        QTest::touchEvent(region, screen).release(0, {200, 150}, region).release(1, {260, 150}, region);
        timers_->advance(400);
        drainCore();
        QVERIFY(spinUntil([&] { return mouseMessages(ffi->sessionId).size() >= 3; }));
        // The two-finger tap reaches the peer as one move followed by a right down and up pair.
        QCOMPARE(mouseMessages(ffi->sessionId), (QStringList {"move", "down right", "up right"}));
    }
};

QTEST_MAIN(TestTouchRemotePage)
#include "test_touch_remote_page.moc"
