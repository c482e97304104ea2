// What a session's models ask of the core, seen through a recording core:
// each model reaches the core only through the session's ports.

#include "await_task.h"
#include "cpu_texture_renderer.h"
#include "ffi.h"
#include "peer_state.h"
#include "recording_session_core.h"
#include "render_texture.h"
#include "shared_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Data-driven Qt tests that drive one action on a session's model and compare what the recording
// core logged against the expected call strings. Most tests build an FFI over FakeSessionPorts
// through session(), which drops the calls made while building it. Each test then takes the calls
// its action produced and checks that no session id other than its own reached the core. A message
// handler installed in init collects any NOT_INITIALIZED output, and cleanup fails the test if any
// was collected. This declaration lets the canvas rows carry std::optional<QString> columns.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds a peer_info event whose displays field is a compact JSON array holding one 800 x 600
// display at the origin; ffiModelAsksTheCore expects that size in activeDisplay and in the
// sessionSetSize 800 600 call.
EventMap peerInfo(const QString& platform, const QString& version)
{
    const QJsonArray displays {QJsonObject {{"x", 0}, {"y", 0}, {"width", 800}, {"height", 600}}};
    return {{"name", "peer_info"},
            {"version", version},
            {"username", "alice"},
            {"hostname", "box"},
            {"platform", platform},
            {"current_display", "0"},
            {"displays", QString::fromUtf8(QJsonDocument(displays).toJson(QJsonDocument::Compact))},
            {"features", "{}"}};
}

// The process's bridge is never bound here: a model that went around its
// ports would fail with NOT_INITIALIZED, which its catch prints.
QStringList* bridgeFailures = nullptr;
// Holds the handler that init replaced, so watchForTheBridge can forward every message and cleanup
// can put it back.
QtMessageHandler previousHandler = nullptr;

// Records a message only while bridgeFailures points at a list, which is between init and cleanup,
// and only if the message names NOT_INITIALIZED; every message is still forwarded.
void watchForTheBridge(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (bridgeFailures && message.contains(QLatin1String("NOT_INITIALIZED")))
        bridgeFailures->append(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// Each test slot has a _data slot whose rows name an action and the exact, ordered core calls it
// must produce.
class TestSessionCoreCalls : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sessionLifeAsksTheCore_data();
    void sessionLifeAsksTheCore();
    void ffiModelAsksTheCore_data();
    void ffiModelAsksTheCore();
    void canvasModelAsksTheCore_data();
    void canvasModelAsksTheCore();
    void imageModelAsksTheCore_data();
    void imageModelAsksTheCore();
    void renderTextureAsksTheCore_data();
    void renderTextureAsksTheCore();

private:
    // The list that bridgeFailures points at during a test; cleanup requires it to be empty.
    QStringList bridgeFailures_;
    // A session over fakes, its peer shown on one 4 x 2 display.
    std::shared_ptr<FFI> session(const FakeSessionPorts& fakes, const QString& platform = QStringLiteral("Windows"));
};

// Clears the list before the global pointer is aimed at it, so failures from an earlier test
// cannot carry over.
void TestSessionCoreCalls::init()
{
    bridgeFailures_.clear();
    bridgeFailures = &bridgeFailures_;
    previousHandler = qInstallMessageHandler(watchForTheBridge);
}

void TestSessionCoreCalls::cleanup()
{
    // What a test queued runs before the bridge is checked.
    QCoreApplication::processEvents();
    // Restored only after processEvents, so output from queued work is still caught; the pointer
    // is then nulled so later messages are not written into this member.
    qInstallMessageHandler(previousHandler);
    bridgeFailures = nullptr;
    rx::SharedRegistry::instance().clear();
    // Compared last, after the shared registry is cleared, so anything logged while clearing is
    // counted too.
    QCOMPARE(bridgeFailures_, QStringList());
}

std::shared_ptr<FFI> TestSessionCoreCalls::session(const FakeSessionPorts& fakes, const QString& platform)
{
    auto ffi = FFI::create(fakes.ports());
    ffi->id = QStringLiteral("123456789");
    ffi->ffiModel->pi.platform = platform;
    // A 4 x 2 display means a matching RGBA frame is 4 * 2 * 4 = 32 bytes; the image tests build
    // frames from this size.
    ffi->ffiModel->activeDisplay = Display {0, 0, 4, 2, false};
    // Drops the calls made by FFI::create, so each test sees only the calls its own action caused.
    fakes.core->take();
    return ffi;
}

void TestSessionCoreCalls::sessionLifeAsksTheCore_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("calls");
    // The password set in the test, "secret", must appear in the add call, which comes before
    // sessionStart.
    QTest::newRow("start") << "start"
                           << QStringList {"sessionAddSync 123456789 0 0 0  1 secret", "sessionStart 123456789",
                                           "mainUseTextureRender"};
    // A session whose tab moved here is registered with the core already.
    QTest::newRow("start of a moved tab") << "moved" << QStringList {"sessionStart 123456789", "mainUseTextureRender"};
    QTest::newRow("close") << "close" << QStringList {"sessionClose"};
    // close(false) must log no core call at all.
    QTest::newRow("close keeping the core's session") << "detach" << QStringList {};
    // A session that showed a frame stores where its canvas was.
    QTest::newRow("close after a frame") << "close shown" << QStringList {"sessionSetUiOption "
                                                                          R"({"currentDisplay":0,"scale":1,"xCanvas":-2,"xCursor":1,"yCanvas":-1,"yCursor":1})",
                                                                          "sessionClose"};
    QTest::newRow("login") << "login" << QStringList {"sessionLogin root toor secret 1"};
}

void TestSessionCoreCalls::sessionLifeAsksTheCore()
{
    QFETCH(QString, action);
    QFETCH(QStringList, calls);
    FakeSessionPorts fakes;
    auto ffi = session(fakes);
    FFI::StartArgs args;
    args.forceRelay = true;
    args.password = QStringLiteral("secret");
    if (action == QLatin1String("start")) {
        ffi->start(QStringLiteral("123456789"), args);
    } else if (action == QLatin1String("moved")) {
        args.tabWindowId = 3;
        ffi->start(QStringLiteral("123456789"), args);
    } else if (action == QLatin1String("close")) {
        testing::await(ffi->close());
    } else if (action == QLatin1String("close shown")) {
        const std::vector<uint8_t> frame(4 * 2 * 4, 0x7f);
        // A 32-byte frame matches the 4 x 2 display, so the image is kept; the take that follows
        // drops the calls the frame caused, leaving only the option store and the close.
        testing::await(ffi->imageModel->onRgba(frame));
        QVERIFY(ffi->imageModel->hasImage());
        fakes.core->take();
        testing::await(ffi->close());
    } else if (action == QLatin1String("detach")) {
        testing::await(ffi->close(false));
    } else {
        ffi->login(QStringLiteral("root"), QStringLiteral("toor"), ffi->sessionId, QStringLiteral("secret"), true);
    }
    QCOMPARE(fakes.core->take(), calls);
    // The set difference is also empty when the core saw no session, as in the detach row.
    QVERIFY((fakes.core->sessions - QSet<QUuid> {ffi->sessionId}).isEmpty());
}

void TestSessionCoreCalls::ffiModelAsksTheCore_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QStringList>("calls");
    // The expected order when a peer_info event is handled; the rows below reuse it with one entry
    // blanked or its tail replaced.
    const QStringList peerInfoCalls {"mainLoadRecentPeers",
                                     "sessionGetOption touch-mode",
                                     "sessionGetViewStyle",
                                     "sessionSetSize 800 600",
                                     "sessionGetToggleOptionSync view-only",
                                     "versionToNumber 1.2.0",
                                     "versionToNumber 1.2.0"};
    QTest::newRow("peer info") << "peer_info"
                               << "Windows"
                               << "1.2.0" << peerInfoCalls;
    // An Android peer is always touched; an older peer has no view-only mode.
    QTest::newRow("peer info of an Android peer")
        << "peer_info"
        << "Android"
        << "1.2.0" << QStringList(peerInfoCalls).replaceInStrings("sessionGetOption touch-mode", "");
    QTest::newRow("peer info of an older peer")
        << "peer_info"
        << "Windows"
        << "1.1.9"
        << (peerInfoCalls.mid(0, 5) + QStringList {"versionToNumber 1.1.9", "versionToNumber 1.2.0"});
    QTest::newRow("reconnect") << "reconnect"
                               << "Windows"
                               << "" << QStringList {"sessionReconnect 1"};
    QTest::newRow("switch back") << "switch_back"
                                 << "Windows"
                                 << "" << QStringList {"sessionSwitchSides"};
    QTest::newRow("privacy mode") << "privacy"
                                  << "Windows"
                                  << ""
                                  << QStringList {"sessionGetToggleOptionSync privacy-mode"};
    QTest::newRow("window's event fallback") << "fallback"
                                             << "Windows"
                                             << "" << QStringList {"setEventCallback"};
}

void TestSessionCoreCalls::ffiModelAsksTheCore()
{
    QFETCH(QString, action);
    QFETCH(QString, platform);
    QFETCH(QString, version);
    QFETCH(QStringList, calls);
    // Drops the blank entries that replaceInStrings left in the Android row.
    calls.removeAll(QString());
    FakeSessionPorts fakes;
    auto ffi = session(fakes);
    const QString peer = ffi->id;
    // The returned dispatch function is how the test feeds events to the model, as the listener
    // would.
    auto dispatch = ffi->ffiModel->startEventListener(ffi->sessionId, peer);
    auto privacy = PrivacyModeState::init(peer);
    // Set before any action so that the privacy row can check that PrivacyModeState reads true.
    fakes.core->toggles.insert(QStringLiteral("privacy-mode"), true);
    if (action == QLatin1String("peer_info")) {
        EventMap info = peerInfo(platform, version);
        testing::await(dispatch(info));
        QVERIFY(ffi->ffiModel->pi.received());
        QCOMPARE(ffi->ffiModel->activeDisplay.width, 800);
    } else if (action == QLatin1String("reconnect")) {
        // Called with nullptr and true; the expected log is "sessionReconnect 1".
        ffi->ffiModel->reconnect(nullptr, ffi->sessionId, true);
    } else if (action == QLatin1String("switch_back")) {
        testing::await(dispatch(EventMap {{"name", "switch_back"}, {"peer_id", peer}}));
    } else if (action == QLatin1String("privacy")) {
        testing::await(ffi->ffiModel->updatePrivacyMode(ffi->sessionId, peer));
        QVERIFY(privacy->value());
    } else {
        testing::await(ffi->ffiModel->updateEventListener(ffi->sessionId, peer));
        // Only that a callback was stored is checked; the row expects a single setEventCallback
        // call.
        QVERIFY(fakes.core->eventCallback);
    }
    QCOMPARE(fakes.core->take(), calls);
    QVERIFY((fakes.core->sessions - QSet<QUuid> {ffi->sessionId}).isEmpty());
}

void TestSessionCoreCalls::canvasModelAsksTheCore_data()
{
    QTest::addColumn<std::optional<QString>>("viewStyle");
    QTest::addColumn<std::optional<QString>>("scrollStyle");
    QTest::addColumn<QString>("shownStyle");
    QTest::addColumn<int>("shownScroll");
    QTest::newRow("adaptive") << std::optional<QString>("adaptive") << std::optional<QString>("scrollauto") << "adaptive"
                              << int(ScrollStyle::scrollauto);
    QTest::newRow("original with scroll bars") << std::optional<QString>("original") << std::optional<QString>("scrollbar")
                                               << "original" << int(ScrollStyle::scrollbar);
    // A session without styles keeps the ones it has.
    QTest::newRow("none") << std::optional<QString>() << std::optional<QString>() << ViewStyle::defaultViewStyle().style
                          << int(ScrollStyle::scrollauto);
}

void TestSessionCoreCalls::canvasModelAsksTheCore()
{
    QFETCH(std::optional<QString>, viewStyle);
    QFETCH(std::optional<QString>, scrollStyle);
    QFETCH(QString, shownStyle);
    QFETCH(int, shownScroll);
    FakeSessionPorts fakes;
    auto ffi = session(fakes);
    fakes.core->viewStyle = viewStyle;
    fakes.core->scrollStyle = scrollStyle;
    testing::await(ffi->canvasModel->updateViewStyle());
    testing::await(ffi->canvasModel->updateScrollStyle());
    // Both getters are logged in this order even when the fake returns no value.
    QCOMPARE(fakes.core->take(), (QStringList {"sessionGetViewStyle", "sessionGetScrollStyle"}));
    QCOMPARE(fakes.core->sessions, QSet<QUuid> {ffi->sessionId});
    QCOMPARE(ffi->canvasModel->currentViewStyle().style, shownStyle);
    QCOMPARE(int(ffi->canvasModel->scrollStyle()), shownScroll);
}

void TestSessionCoreCalls::imageModelAsksTheCore_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("calls");
    // A first frame that is kept logs nextRgba and then both style reads.
    const QStringList first {"nextRgba", "sessionGetViewStyle", "sessionGetScrollStyle"};
    QTest::newRow("first frame") << "Windows" << 4 * 2 * 4 << true << first;
    // An Android peer's picture is fitted to the window.
    QTest::newRow("first frame of an Android peer")
        << "Android" << 4 * 2 * 4 << true << (first + QStringList {"sessionSetViewStyle adaptive", "sessionGetViewStyle"});
    // A frame of another size is dropped, but the core gets its buffer back.
    QTest::newRow("frame of another size") << "Windows" << 3 * 2 * 4 << false << QStringList {"nextRgba"};
}

void TestSessionCoreCalls::imageModelAsksTheCore()
{
    QFETCH(QString, platform);
    QFETCH(int, bytes);
    QFETCH(bool, shown);
    QFETCH(QStringList, calls);
    FakeSessionPorts fakes;
    auto ffi = session(fakes, platform);
    const std::vector<uint8_t> frame(size_t(bytes), 0x7f);
    testing::await(ffi->imageModel->onRgba(frame));
    QCoreApplication::processEvents(); // what the first frame queued
    QCOMPARE(ffi->imageModel->hasImage(), shown);
    QCOMPARE(fakes.core->take(), calls);
    QCOMPARE(fakes.core->sessions, QSet<QUuid> {ffi->sessionId});
}

void TestSessionCoreCalls::renderTextureAsksTheCore_data()
{
    QTest::addColumn<bool>("useTexture");
    QTest::addColumn<bool>("unregister");
    QTest::addColumn<QStringList>("calls");
    // The calls texture creation logs; "<pointer>" is the string the recording core writes for
    // that argument. Destroying with unregister adds "registerTexture 0".
    const QStringList made {"mainUseTextureRender", "getNextTextureKey", "registerTexture <pointer>"};
    QTest::newRow("texture") << true << true << (made + QStringList {"registerTexture 0"});
    // A session that moves to another window stays registered for it.
    QTest::newRow("texture of a session that moves") << true << false << made;
    QTest::newRow("frames handed over") << false << true << QStringList {"mainUseTextureRender"};
}

void TestSessionCoreCalls::renderTextureAsksTheCore()
{
    QFETCH(bool, useTexture);
    QFETCH(bool, unregister);
    QFETCH(QStringList, calls);
    // This test builds the core and RenderTexture directly, with no FFI, so nothing is taken
    // beforehand and mainUseTextureRender heads every row.
    auto core = std::make_shared<RecordingSessionCore>();
    core->useTexture = useTexture;
    auto renderer = std::make_shared<CpuTextureRenderer>();
    RenderTexture texture(core, renderer);
    const QUuid sessionId = QUuid::createUuid();
    texture.create(sessionId);
    // A textureId of -1 marks that no texture was made; it must hold exactly when useTexture is
    // false.
    QCOMPARE(texture.textureId() != -1, useTexture);
    testing::await(texture.destroy(unregister));
    QCOMPARE(core->take(), calls);
    QVERIFY((core->sessions - QSet<QUuid> {sessionId}).isEmpty());
}

// Provides a main that runs each private slot, feeding each test the rows of its _data slot.
QTEST_MAIN(TestSessionCoreCalls)
#include "test_session_core_calls.moc"
