// The quality monitor and the recording of a session through the bridge,
// the stand-in core and its simulated peer.
#include "await_task.h"
#include "bridge_session_core_port.h"
#include "ffi.h"
#include "platform_ffi_access.h"
#include "session_fakes.h"
#include "shared_registry.h"
#include "standin_core.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

void configureSim(bool enabled)
{
    auto fn = STANDIN_HOOK(tessaro_test_sim_configure);
    fn(enabled ? 1 : 0, 64, 48, 50);
}

// The recording calls of the journal as "op args", in order.
QStringList recordingCalls()
{
    QStringList out;
    for (const QJsonValue& v : StandinCore::instance().calls()) {
        const QJsonObject call = v.toObject();
        const QString op = call.value(QStringLiteral("op")).toString();
        if (op != QLatin1String("session_record_status") && op != QLatin1String("session_record_screen")
            && op != QLatin1String("session_refresh"))
            continue;
        QStringList args;
        const QJsonArray a = call.value(QStringLiteral("args")).toArray();
        // Starts at index 1, so the first argument of each call is left out; for example args [x,
        // true, 64, 48] of session_record_screen give "session_record_screen true 64 48".
        for (int i = 1; i < a.size(); ++i)
            args << a.at(i).toObject().value(QStringLiteral("value")).toVariant().toString();
        // trimmed() drops the trailing space left when no argument follows the first, so a bare
        // refresh reads "session_refresh".
        out << (op + QLatin1Char(' ') + args.join(QLatin1Char(' '))).trimmed();
    }
    return out;
}

} // namespace

class TestSideModelsCore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void qualityReportsWhileTheToggleIsOn();
    void recordingCallsReachTheCore();

private:
    std::shared_ptr<FFI> startSession();
    // Scratch state folder handed to the core in initTestCase; it lives, and is removed, with the
    // test object.
    QTemporaryDir m_state;
};

void TestSideModelsCore::initTestCase()
{
    QVERIFY(m_state.isValid());
    startRemoteWindowCore(m_state.path());
}

void TestSideModelsCore::cleanup()
{
    // Runs after each test so the next one starts with no core work pending and no shared objects
    // left in the registry.
    drainCore();
    rx::SharedRegistry::instance().clear();
}

// Turns the simulated peer on, builds an instance on the bridge ports with a 640 × 480 view, and
// connects; it returns null when no first image arrives, which makes the caller's QVERIFY fail.
std::shared_ptr<FFI> TestSideModelsCore::startSession()
{
    configureSim(true);
    auto ffi = FFI::create(bridgeSessionPorts());
    ffi->setDialogManager(std::make_shared<RecordingDialogs>(std::make_shared<QStringList>()));
    ffi->canvasModel->setViewPort(std::make_shared<FixedView>(QSizeF(640, 480), 1.0));
    ffi->start(QStringLiteral("222333444"));
    if (!spinUntil([&] { return ffi->imageModel->hasImage(); }))
        return nullptr;
    return ffi;
}

void TestSideModelsCore::qualityReportsWhileTheToggleIsOn()
{
    const auto ffi = startSession();
    QVERIFY(ffi);
    QualityMonitorModel& quality = *ffi->qualityMonitorModel;
    testing::await(quality.checkShowQualityMonitor(ffi->sessionId));
    QVERIFY(!quality.show());
    // Off: the peer reports nothing.
    const quint64 frames = ffi->imageModel->frameNumber();
    // Waits for more than 60 new frames, so a peer that did report would have had time to do so
    // before speed is checked as unset.
    QVERIFY(spinUntil([&] { return ffi->imageModel->frameNumber() > frames + 60; }));
    QVERIFY(!quality.data().speed);

    testing::await(platformFFI().ffiBind.sessionToggleOption(ffi->sessionId));
    // Asked again after the toggle, because show() only changes when the check runs.
    testing::await(quality.checkShowQualityMonitor(ffi->sessionId));
    QVERIFY(quality.show());
    // A codec format is the sign that a quality report arrived; only then are speed and bitrate
    // compared.
    QVERIFY(spinUntil([&] { return quality.data().codecFormat.has_value(); }));
    QCOMPARE(*quality.data().speed, QStringLiteral("1.82MB/s"));
    QCOMPARE(*quality.data().targetBitrate, QStringLiteral("4000"));
    testing::await(ffi->close());
}

void TestSideModelsCore::recordingCallsReachTheCore()
{
    const auto ffi = startSession();
    QVERIFY(ffi);
    RecordingModel& recording = *ffi->recordingModel;
    // Emptied here so the journal holds only the calls made by the two toggles and the display
    // switch.
    StandinCore::instance().clearJournal();
    testing::await(recording.toggle());
    QVERIFY(recording.recording());
    ffi->recordingModel->onSwitchDisplay();
    testing::await(recording.toggle());
    QVERIFY(!recording.recording());
    drainCore();
    // Start, the refresh and 64 × 48 screen caused by the display switch while recording, then the
    // stop and a 0 × 0 screen.
    QCOMPARE(recordingCalls(), (QStringList {"session_record_status true", "session_refresh", "session_record_screen true 64 48", "session_record_status false", "session_record_screen false 0 0"}));

    // The core refuses: the toggle goes back and nothing else is sent.
    StandinCore::instance().clearJournal();
    // The next session_record_status call fails with this error, so the start is refused.
    StandinCore::instance().failNext("session_record_status", "RECORD", "no encoder");
    testing::await(recording.toggle());
    QVERIFY(!recording.recording());
    drainCore();
    QCOMPARE(recordingCalls(), QStringList {"session_record_status true"});

    // A closing page stops the recording at 0 × 0 in any case.
    StandinCore::instance().clearJournal();
    // Sent while nothing is recording, yet the expected journal still has the stop at 0 × 0.
    recording.onClose();
    drainCore();
    QCOMPARE(recordingCalls(), QStringList {"session_record_screen false 0 0"});
    testing::await(ffi->close());
}

QTEST_MAIN(TestSideModelsCore)
#include "test_side_models_core.moc"
