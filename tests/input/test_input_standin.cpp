// A session's input through the bridge to the stand-in core's simulated
// peer: what the peer journals, the keyboard mode it reports, and the
// pointer it draws into its next frame.
#include "await_task.h"
#include "bridge_session_core_port.h"
#include "ffi.h"
#include "platform_ffi_access.h"
#include "shared_registry.h"
#include "standin_core.h"

#include "input_fakes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray keyOf(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUtf8();
}

// Reads the peer's input journal as a JSON array. A null text from the hook gives an empty array,
// so a later .first() or index on it fails the test.
QJsonArray peerInput(const QUuid& session)
{
    auto journal = STANDIN_HOOK(tessaro_test_sim_input_journal);
    auto release = STANDIN_HOOK(tessaro_test_free);
    char* text = journal(keyOf(session).constData());
    if (!text)
        return {};
    // The text is parsed before it is handed back to tessaro_test_free, so the returned array does
    // not depend on that buffer.
    const QJsonArray entries = QJsonDocument::fromJson(text).array();
    release(text);
    return entries;
}

// Forgets what the peer got so far (the cursor placed at the display's
// origin with the first frame).
void clearPeerInput(const QUuid& session)
{
    auto fn = STANDIN_HOOK(tessaro_test_sim_input_journal_clear);
    fn(keyOf(session).constData());
}

// Returns the hook's result as is. The first test expects 1 when it asks for "map" and 0 for a
// following "qwerty".
int setPeerKeyboardMode(const QUuid& session, const char* mode)
{
    auto fn = STANDIN_HOOK(tessaro_test_sim_set_keyboard_mode);
    return fn(keyOf(session).constData(), mode);
}

// A window just the picture's size: the canvas shows it at 0, 0, scale 1.
class PictureSizedView : public CanvasViewPort {
public:
    // 64 x 48 is the picture size passed to tessaro_test_sim_configure in initTestCase. With ratio
    // 1 and no tab bar or border, image coordinates equal window coordinates.
    QSizeF windowSize() const override { return QSizeF(64, 48); }
    double devicePixelRatio() const override { return 1; }
    double tabBarHeight() const override { return 0; }
    double windowBorderWidth() const override { return 0; }
};

} // namespace

class TestInputStandin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The temporary state directory must exist before the core is started with its path.
        QVERIFY(m_state.isValid());
        startRemoteWindowCore(m_state.path());
        auto configure = STANDIN_HOOK(tessaro_test_sim_configure);
        configure(1, 64, 48, 100);
        // A peer whose user keeps still: local pointer input is not held back.
        auto input = STANDIN_HOOK(tessaro_test_sim_configure_input);
        input(0, nullptr);
    }

    void peerJournalsWhatTheSessionSends()
    {
        SessionPorts ports = bridgeSessionPorts();
        ports.keyboardGrab = std::make_shared<FixedGrab>();
        auto ffi = FFI::create(std::move(ports));
        ffi->canvasModel->setViewPort(std::make_shared<PictureSizedView>());
        ffi->start(QStringLiteral("111111111"));
        // Input is sent only after the first frame has arrived and the peer has granted the
        // keyboard permission.
        QVERIFY(spinUntil([&] { return ffi->imageModel->hasImage() && ffi->ffiModel->permissions.contains("keyboard"); }));
        testing::await(platformFFI().ffiBind.sessionSetViewStyle(ffi->sessionId, QStringLiteral("original")));
        testing::await(ffi->canvasModel->updateViewStyle());
        QCOMPARE(ffi->canvasModel->x(), 0.0);
        // The drain delivers the cursor the peer placed at the origin with the first frame.
        // Clearing it afterwards means the count of 9 below covers only this test's input.
        drainCore();
        QCOMPARE(peerInput(ffi->sessionId).first().toObject()["text"].toString(), R"({"x":"0","y":"0"})");
        clearPeerInput(ffi->sessionId);
        QCOMPARE(setPeerKeyboardMode(ffi->sessionId, "map"), 1);
        QCOMPARE(setPeerKeyboardMode(ffi->sessionId, "qwerty"), 0);

        InputModel& input = *ffi->inputModel;
        // Shift is sent before the model knows the mode, so it goes out as legacy (entry 0). The
        // model learns "map" only afterwards.
        input.handleRawKeyEvent(linuxKey(RawKeyEvent::Kind::down, 42, Qt::Key_Shift, Qt::ShiftModifier));
        drainCore();
        QVERIFY(spinUntil([&] { return input.keyboardMode() == "map"; }));
        // Evdev code 30 is journaled with position_code 38, the evdev code plus the X server's
        // offset of 8. Caps lock on gives lock_modes 2.
        RawKeyEvent a = linuxKey(RawKeyEvent::Kind::down, 30, Qt::Key_A, Qt::ShiftModifier, "A");
        a.capsLock = true;
        input.handleRawKeyEvent(a);
        // These produce entries 2 to 5 in order. The wheel delta of 120 upward is journaled with y
        // "-1", and pan_start keeps its point (3, 4).
        input.onPointHoverImage(PointerInput {PointerInput::Kind::mouse, 0, QPointF(20, 10)});
        input.onPointDownImage(PointerInput {PointerInput::Kind::mouse, 1, QPointF(20, 10)});
        input.onPointerSignalImage(QPointF(0, 120), QPointF(20, 10));
        input.handlePointerEvent(QStringLiteral("pan_start"), QPointF(3, 4));
        // Leaving journals key releases before the enter entry, which is entry 8 with enter false.
        input.enterOrLeave(false);
        drainCore();

        const QJsonArray entries = peerInput(ffi->sessionId);
        // On a wrong count the whole journal is printed as the failure message.
        QVERIFY2(entries.size() == 9, QJsonDocument(entries).toJson().constData());
        const QJsonObject shift = entries[0].toObject();
        QCOMPARE(shift["mode"].toString(), "legacy");
        QCOMPARE(shift["name"].toString(), "VK_SHIFT");
        QVERIFY(shift["down"].toBool() && shift["shift"].toBool() && !shift["press"].toBool());
        const QJsonObject key = entries[1].toObject();
        QCOMPARE(key["mode"].toString(), "map");
        QCOMPARE(key["name"].toString(), "A");
        QCOMPARE(key["position_code"].toInt(), 38);
        QCOMPARE(key["lock_modes"].toInt(), 2);
        QCOMPARE(entries[2].toObject()["x"].toInt(), 20);
        QCOMPARE(entries[2].toObject()["type"].toString(), "");
        QCOMPARE(entries[3].toObject()["type"].toString(), "down");
        QCOMPARE(entries[3].toObject()["buttons"].toString(), "left");
        // Shift is still held when the button goes down, so the mouse event carries it as a
        // modifier.
        QCOMPARE(entries[3].toObject()["modifiers"].toArray(), QJsonArray {"shift"});
        QCOMPARE(entries[4].toObject()["text"].toString(), R"({"type": "wheel", "x": "0", "y": "-1"})");
        QCOMPARE(entries[5].toObject()["t"].toString(), "pan_start");
        QCOMPARE(entries[5].toObject()["v"].toObject()["x"].toInt(), 3);
        // Leaving releases the keys held, the last pressed first, each in
        // the encoding it went down in.
        QCOMPARE(entries[6].toObject()["mode"].toString(), "map");
        QCOMPARE(entries[6].toObject()["name"].toString(), "A");
        QCOMPARE(entries[6].toObject()["down"].toBool(), false);
        QCOMPARE(entries[7].toObject()["mode"].toString(), "legacy");
        QCOMPARE(entries[7].toObject()["name"].toString(), "VK_SHIFT");
        QCOMPARE(entries[7].toObject()["down"].toBool(), false);
        QCOMPARE(entries[7].toObject()["press"].toBool(), false);
        QCOMPARE(entries[8].toObject()["kind"].toString(), "enter");
        QCOMPARE(entries[8].toObject()["enter"].toBool(), false);

        // The last position (the touch at 3, 4) is drawn as a red cross.
        const quint64 seen = ffi->imageModel->frameNumber();
        // Waiting two frames past the one seen ensures the frame read was drawn after all the
        // input drained above.
        QVERIFY(spinUntil([&] { return ffi->imageModel->frameNumber() > seen + 1; }));
        const QImage& image = ffi->imageModel->image();
        // The cross is centred on (3, 4) and reaches at least to (8, 4). A point off both of its
        // arms, (20, 30), is not red.
        QCOMPARE(image.pixel(3, 4) & 0xFFFFFF, 0xFF0000u);
        QCOMPARE(image.pixel(8, 4) & 0xFFFFFF, 0xFF0000u);
        QVERIFY((image.pixel(20, 30) & 0xFFFFFF) != 0xFF0000u);
        // The session is closed and the core drained, so that no traffic from this session is left
        // for the next test's journal.
        testing::await(ffi->close());
        drainCore();
    }

    // The session's input model reads the window's keyboard through the
    // ports it was made with: a key held as its view takes the keys is not
    // the peer's, and nothing goes while the UI does not pass keys on.
    void sessionKeyboardComesWithItsPorts()
    {
        SessionPorts ports = bridgeSessionPorts();
        auto grab = std::make_shared<FixedGrab>();
        auto held = std::make_shared<FakeHeldKeys>();
        ports.keyboardGrab = grab;
        ports.heldKeys = held;
        auto ffi = FFI::create(std::move(ports));
        ffi->start(QStringLiteral("333333333"));
        QVERIFY(spinUntil([&] { return ffi->ffiModel->permissions.contains("keyboard"); }));
        drainCore();
        clearPeerInput(ffi->sessionId);
        InputModel& input = *ffi->inputModel;
        // The fake reports A as already held when the view is entered. A's down and up are
        // therefore withheld from the peer, while C, pressed afterwards, goes through.
        held->keys << InputModel::heldKeyOf(linuxKey(RawKeyEvent::Kind::down, 30, Qt::Key_A));
        input.enterOrLeave(true);
        for (const quint32 evdev : {30u, 46u}) {
            input.handleRawKeyEvent(linuxKey(RawKeyEvent::Kind::down, evdev, evdev == 30 ? Qt::Key_A : Qt::Key_C));
            input.handleRawKeyEvent(linuxKey(RawKeyEvent::Kind::up, evdev, evdev == 30 ? Qt::Key_A : Qt::Key_C));
        }
        // With the grab off, E is not passed on, so only C's pair remains in the expected list.
        grab->on = false;
        input.handleRawKeyEvent(linuxKey(RawKeyEvent::Kind::down, 18, Qt::Key_E));
        drainCore();
        QStringList keys;
        for (const QJsonValue& v : peerInput(ffi->sessionId))
            if (v.toObject()["kind"] == "key")
                keys << v.toObject()["name"].toString() + (v.toObject()["down"].toBool() ? " down" : " up");
        QCOMPARE(keys, (QStringList {"VK_C down", "VK_C up"}));
        testing::await(ffi->close());
        drainCore();
    }

    // Messages the peer cannot use are still journaled, each marked invalid, instead of being
    // dropped.
    void malformedMessagesAreJournaledAsInvalid()
    {
        auto ffi = FFI::create(bridgeSessionPorts());
        ffi->start(QStringLiteral("222222222"));
        QVERIFY(spinUntil([&] { return ffi->imageModel->hasImage(); }));
        drainCore();
        clearPeerInput(ffi->sessionId);
        // Text that is not JSON at all.
        testing::await(platformFFI().ffiBind.sessionSendMouse(ffi->sessionId, QStringLiteral("{not json")));
        // Well-formed JSON that carries only "k". It is journaled as invalid like the first.
        testing::await(platformFFI().ffiBind.sessionSendPointer(ffi->sessionId, QStringLiteral(R"({"k":"touch"})")));
        drainCore();
        const QJsonArray entries = peerInput(ffi->sessionId);
        QVERIFY2(entries.size() == 2, QJsonDocument(entries).toJson().constData());
        QVERIFY(entries[0].toObject()["invalid"].toBool());
        QVERIFY(entries[1].toObject()["invalid"].toBool());
        testing::await(ffi->close());
        drainCore();
    }

private:
    // The core's state directory. It exists for the whole test object, from initTestCase to the
    // end of the run.
    QTemporaryDir m_state;
};

QTEST_MAIN(TestInputStandin)
#include "test_input_standin.moc"
