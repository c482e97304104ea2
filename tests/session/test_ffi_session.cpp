// A session end to end: FFI over the bridge, the stand-in core and its
// simulated peer.
#include "await_task.h"
#include "bridge_session_core_port.h"
#include "brisko_platform.h"
#include "cpu_texture_renderer.h"
#include "fake_timers.h"
#include "ffi.h"
#include "frame_copy.h"
#include "image_paint.h"
#include "peer_state.h"
#include "platform_ffi_access.h"
#include "predefined_cursor.h"
#include "qt_custom_cursors.h"
#include "render_texture.h"
#include "session_fakes.h"
#include "shared_registry.h"
#include "standin_core.h"
#include "widget_canvas_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cstring>

namespace {

// Turns the simulated peer on or off through a hook of the core and sets the picture size and
// frame rate it sends at. The defaults of 64 x 48 at 100 are the sizes most tests below check
// pixels against.
void configureSim(bool enabled, int width = 64, int height = 48, int fps = 100)
{
    auto fn = STANDIN_HOOK(tessaro_test_sim_configure);
    fn(enabled ? 1 : 0, width, height, fps);
}

// Gives the session's id without braces as UTF-8 bytes, the form the simulated peer's hooks take
// as a C string. Callers pass constData() of the returned array within the same full expression,
// so the bytes outlive the hook call.
QByteArray sessionKey(const QUuid& session)
{
    return session.toString(QUuid::WithoutBraces).toUtf8();
}

// Asks the simulated peer how many frames it has sent this session. The key is held in a local so
// its bytes stay valid for the whole call.
qint64 simFramesSent(const QUuid& session)
{
    const QByteArray key = session.toString(QUuid::WithoutBraces).toUtf8();
    return STANDIN_HOOK(tessaro_test_sim_frames_sent)(key.constData());
}

// Lists the op names of the calls the core journalled, in the order they came. init and several
// tests clear the journal, so the list holds only the calls made since then.
QStringList ops()
{
    QStringList out;
    for (const QJsonValue& call : StandinCore::instance().calls())
        out << call.toObject().value(QStringLiteral("op")).toString();
    return out;
}

// Returns the arguments of the first journalled call with this op, or an empty array if there is
// none. Because it takes the first call and not the last, tests clear the journal just before the
// call they read.
QJsonArray argsOf(const QString& op)
{
    for (const QJsonValue& call : StandinCore::instance().calls()) {
        if (call.toObject().value(QStringLiteral("op")).toString() == op)
            return call.toObject().value(QStringLiteral("args")).toArray();
    }
    return {};
}

// Gives the session's id without braces as text, which is how the core looks up a session's stream
// and port.
QString key(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

// Hands raw event text to the session's stream as if the core had sent it. Tests that check the
// result compare it with 1.
int inject(const QUuid& session, const QByteArray& json)
{
    return StandinCore::instance().injectSessionEvent(key(session), json);
}

// Builds a minimal peer_info event with one display at the origin, of the given size. The display
// list is itself compact JSON nested as a string value, because every field of the event is text.
QByteArray peerInfo(int w, int h)
{
    const QJsonArray displays {QJsonObject {{"x", 0}, {"y", 0}, {"width", w}, {"height", h}}};
    return QJsonDocument(QJsonObject {{"name", "peer_info"},
                                      {"platform", "Linux"},
                                      {"current_display", "0"},
                                      {"displays", QString::fromUtf8(QJsonDocument(displays).toJson(QJsonDocument::Compact))}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Drives whole sessions from end to end: FFI over the bridge to the core, with the core's
// simulated peer or injected events supplying what a real peer would send. Each test reads back
// what the core journalled and what the models ended up holding.
class TestFfiSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sessionWithASimulatedPeer();
    void simulatedPeerFramesAreWholePictures();
    void simulatedPeerSaysCloseLast();
    void closeItemStopsLaterItems();
    void frameNoticeWithoutAFrameIsNoFirstFrame();
    void wrongSizeFrameIsDroppedAndHandedBack();
    void framesDuringTheFirstPlacementDoNotRepeatIt();
    void laterFramesAreCopiedOverTheShownImage();
    void largeFramesAreCopiedExactly_data();
    void largeFramesAreCopiedExactly();
    void closeBeforeAnyFrameWritesNoCanvas();
    void closeKeepsTheCoreSessionWhenAsked();
    void goneSessionLeavesNoPortOpen_data();
    void goneSessionLeavesNoPortOpen();
    void viewStyles_data();
    void viewStyles();
    void canvasFollowsThePointerOnlyWhereThePictureOverflows_data();
    void canvasFollowsThePointerOnlyWhereThePictureOverflows();
    void movedTabReplaysTheCachedRecord_data();
    void movedTabReplaysTheCachedRecord();
    void switchBackClosesTheConnection();
    void lateAnswerForAGoneSessionDoesNothing();
    void malformedEventsAreDropped();
    void framesThroughATexture();
    void windowFallbackGoesToTheLastBoundDispatcher();
    void viewPaintsTheFrame();
    void pictureCursorFollowsItsStates_data();
    void pictureCursorFollowsItsStates();
    void scrollBarModeCentresAndScrolls();
    void wheelTurnsScrollTheirOwnAmount_data();
    void wheelTurnsScrollTheirOwnAmount();

private:
    // Holds the state directory for the window core. initTestCase starts the core over it once,
    // and it lives until the test case ends.
    QTemporaryDir m_state;
    // The log shared by the recording shell and the recording dialogs. init replaces it, so each
    // test reads only its own entries.
    CallLog m_log;
    // The recording shell placed into every session's ports. Some tests set the answer it gives to
    // window calls.
    std::shared_ptr<RecordingShell> m_shell;
    // A session's ports over the bridge, with the recording shell.
    SessionPorts sessionPorts() const
    {
        // Takes the bridge's ports and swaps in the recording shell, so calls to other windows
        // land in m_log and no real shell is called.
        SessionPorts ports = bridgeSessionPorts();
        ports.shell = m_shell;
        return ports;
    }
};

// Starts the remote window core once for all the tests. The run stops here if the temporary
// directory could not be made.
void TestFfiSession::initTestCase()
{
    QVERIFY(m_state.isValid());
    startRemoteWindowCore(m_state.path());
}

// Switches the simulated peer off, so only the tests that configure it get frames. It also empties
// the journal and gives each test a fresh log and shell.
void TestFfiSession::init()
{
    configureSim(false);
    StandinCore::instance().clearJournal();
    m_log = std::make_shared<QStringList>();
    auto shell = std::make_shared<RecordingShell>(m_log);
    m_shell = shell;
}

// Drains the core so items still in flight from this test are handled now and do not reach the
// next one.
void TestFfiSession::cleanup()
{
    // The core keeps its streams: the window's global one serves every test.
    drainCore();
    // Clears the shared rx registry, so shared per-peer state, such as RemoteCursorMovedState,
    // starts empty in every test.
    rx::SharedRegistry::instance().clear();
}

// Runs one session against the simulated peer from start to close, checking the order of core
// calls, the models built from the peer's events, the pixels of the frame, and what closing writes
// back.
void TestFfiSession::sessionWithASimulatedPeer()
{
    configureSim(true, 64, 48, 100);
    SessionPorts ports = sessionPorts();
    ports.sessionDialogs = std::make_shared<RecordingDialogs>(m_log);
    auto ffi = FFI::create(std::move(ports));
    // Gives the canvas a fixed 640 x 480 view at pixel ratio 1, so placing the first frame needs
    // no widget.
    ffi->canvasModel->setViewPort(std::make_shared<FixedView>(QSizeF(640, 480), 1.0));
    QStringList firstImages;
    // The callback pushes a second callback while the list is being walked. Only one first frame
    // ever comes, so firstImages must end up holding just the id, with no "late" entry.
    ffi->imageModel->firstImageCallbacks.push_back([&](const QString& id) {
        firstImages << id;
        // One added while the list is walked waits for the next first frame.
        ffi->imageModel->firstImageCallbacks.push_back([&](const QString& id) { firstImages << "late " + id; });
    });
    // The peer information closes the session's dialogs too: what the
    // first frame closes is told apart by a mark set as it arrives.
    rx::Subscription<bool> mark(ffi->ffiModel->pi.received, [&](bool in) {
        // Logs a mark when the peer information arrives, so the dialog dismissals logged later can
        // be ordered against it.
        if (in)
            m_log->append("peer info in");
    });
    // start sets the id, the connection type and the Connecting phase before it returns, and the
    // three checks below rely on that.
    ffi->start(QStringLiteral("111111111"));
    QCOMPARE(ffi->id, QStringLiteral("111111111"));
    QCOMPARE(ffi->connType, ConnType::defaultConn);
    QCOMPARE(ffi->ffiModel->phase(), SessionPhase::Connecting);

    // The image comes first and the Showing phase follows it, so each is waited for in turn.
    QVERIFY(spinUntil([&] { return ffi->imageModel->hasImage(); }));
    QVERIFY(spinUntil([&] { return ffi->ffiModel->phase() == SessionPhase::Showing; }));
    const QStringList calls = ops();
    // The core must have the session added before it is started.
    QVERIFY(calls.indexOf("session_add_sync") < calls.indexOf("session_start"));
    // The core is told whether to render to a texture exactly once per session.
    QCOMPARE(calls.count("main_use_texture_render"), 1);
    QVERIFY(ffi->ffiModel->pi.received());
    // These values come from the simulated peer's events: a display 64 wide, two cursor_data
    // items, and a cursor_id of 1 whose image is 16 x 16.
    QCOMPARE(ffi->ffiModel->activeDisplay.width, 64);
    QVERIFY(ffi->ffiModel->cachedData.secure);
    QVERIFY(!ffi->ffiModel->cachedData.direct);
    QCOMPARE(ffi->ffiModel->cachedData.cursorDataList.size(), 2);
    QVERIFY(ffi->cursorModel->currentData());
    QCOMPARE(ffi->cursorModel->currentData()->id, 1);
    QCOMPARE(ffi->cursorModel->image().size(), QSize(16, 16));

    // The frame is the peer's bytes as they are: blue ramp, the green of
    // the frame's shift, red 0x40. The first frame moves the peer's mouse
    // to the display's corner, whose red cross later frames carry there:
    // the left column is read below it.
    const QImage& image = ffi->imageModel->image();
    // At (0, 47), x = 0, so the blue ramp x * 255 / 63 gives 0 and red is the field's 0x40. At
    // (63, 0), the same ramp gives 63 * 255 / 63 = 255.
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(64, 48));
    QCOMPARE(qRed(image.pixel(0, 47)), 0x40);
    QCOMPARE(qBlue(image.pixel(0, 47)), 0);
    QCOMPARE(qBlue(image.pixel(63, 0)), 255);
    QCOMPARE(firstImages, QStringList {"111111111"});
    // The waiting dialog is dismissed by a tag made of the session key and "-waiting-for-image".
    // dismissAll must come after the peer information mark.
    QVERIFY(m_log->contains("dialogs.dismissByTag " + key(ffi->sessionId) + "-waiting-for-image"));
    QVERIFY(m_log->contains("peer info in"));
    QVERIFY(m_log->lastIndexOf("dialogs.dismissAll") > m_log->indexOf("peer info in"));
    // The cursor starts one pixel inside the display's corner.
    QCOMPARE(ffi->cursorModel->displayOriginX(), 0.0);

    // Frames keep coming, each only once the last one was handed back.
    const quint64 first = ffi->imageModel->frameNumber();
    // Waits until five more frames have arrived, proving the stream keeps running after the first
    // frame.
    QVERIFY(spinUntil([&] { return ffi->imageModel->frameNumber() >= first + 5; }));
    // The peer sends a frame only after the last one is handed back, so the frames it has sent can
    // be at most one more than the journalled session_next_rgba calls.
    QVERIFY(simFramesSent(ffi->sessionId) <= ops().count("session_next_rgba") + 1);

    // Hostile input from the peer changes nothing.
    QCOMPARE(STANDIN_HOOK(tessaro_test_sim_mismatched_frame)(sessionKey(ffi->sessionId).constData()), 1);
    // Sends the kinds 0 to 5 of hostile cursor input, one after another.
    for (int kind = 0; kind <= 5; ++kind)
        QCOMPARE(STANDIN_HOOK(tessaro_test_sim_hostile_cursor)(sessionKey(ffi->sessionId).constData(), kind), 1);
    // Waits for three more frames, so the hostile items have been handled before the checks below.
    const quint64 before = ffi->imageModel->frameNumber();
    QVERIFY(spinUntil([&] { return ffi->imageModel->frameNumber() >= before + 3; }));
    QCOMPARE(ffi->imageModel->image().size(), QSize(64, 48));
    QCOMPARE(ffi->cursorModel->currentData()->id, 1);
    QCOMPARE(firstImages.size(), 1);

    // Clears the journal so the checks after close see only the calls that closing made.
    StandinCore::instance().clearJournal();
    testing::await(ffi->close());
    // close clears the id and drops the image before it returns.
    QCOMPARE(ffi->id, QString());
    QVERIFY(!ffi->imageModel->hasImage());
    const QStringList closing = ops();
    // The canvas record must be written before session_close, while the core still has the
    // session.
    QVERIFY(closing.contains("session_set_ui_option"));
    QVERIFY(closing.indexOf("session_set_ui_option") < closing.indexOf("session_close"));
    // The third argument of session_set_ui_option carries the canvas record as hex-encoded JSON.
    // It is decoded here so its keys can be checked.
    const QJsonObject canvas = QJsonDocument::fromJson(QByteArray::fromHex(argsOf("session_set_ui_option").at(2).toObject().value("hex").toString().toLatin1())).object();
    QCOMPARE(canvas.keys(), (QStringList {"currentDisplay", "scale", "xCanvas", "xCursor", "yCanvas", "yCursor"}));
    // The FFI reports closed and the Closed phase only once the core's closing items have been
    // drained.
    drainCore();
    QVERIFY(ffi->isClosed());
    QCOMPARE(ffi->ffiModel->phase(), SessionPhase::Closed);
}

// The peer paints only what changed into the buffer it gets back; every
// frame must still be the whole picture: the colour field of its shift,
// one white square and the pointer's red cross, nothing left over from the
// frames before.
void TestFfiSession::simulatedPeerFramesAreWholePictures()
{
    // Passes 0 as the rate, which this test uses with the simulated peer. It then counts 40 frames
    // with no other timing.
    configureSim(true, 64, 48, 0);
    auto ffi = FFI::create(sessionPorts());
    ffi->canvasModel->setViewPort(std::make_shared<FixedView>(QSizeF(640, 480), 1.0));
    QStringList faults;
    QSet<int> shifts;
    QSet<int> squares;
    int frames = 0;
    // Keeps at most five faults, each tagged with its frame number, so one broken frame cannot
    // flood the failure message.
    auto fault = [&](const QString& text) {
        if (faults.size() < 5)
            faults << QStringLiteral("frame %1: ").arg(frames) + text;
    };
    // Checks every change of the image while the frame is 64 x 48, up to 40 frames. Later changes
    // return at once.
    QObject::connect(ffi->imageModel.get(), &ImageModel::changed, [&] {
        const QImage& image = ffi->imageModel->image();
        if (image.size() != QSize(64, 48) || frames >= 40)
            return;
        ++frames;
        // The last column lies right of the square and of a pointer at the
        // display's corner: its green is the field's shift.
        const int shift = qGreen(image.pixel(63, 0));
        shifts.insert(shift);
        QRect white;
        QMap<int, int> redX;
        QMap<int, int> redY;
        QList<QPoint> red;
        // Sorts each pixel into the white square, the red of the cross, or the field. A field
        // pixel must have red 0x40, green (y * 255 / 47 + shift) & 0xFF, and blue x * 255 / 63.
        // For example, at y = 47 with shift 10, green is 265 & 0xFF = 9.
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                const QRgb px = image.pixel(x, y);
                if (px == qRgb(255, 255, 255)) {
                    white |= QRect(x, y, 1, 1);
                } else if (px == qRgb(255, 0, 0)) {
                    red << QPoint(x, y);
                    ++redX[x];
                    ++redY[y];
                } else if (px != qRgb(0x40, (y * 255 / 47 + shift) & 0xFF, x * 255 / 63)) {
                    fault(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(px, 0, 16));
                }
            }
        }
        // The white pixels' bounding rectangle must be exactly 8 x 8. Leftovers from an earlier
        // frame would make it wider.
        if (white.size() != QSize(8, 8))
            fault(QStringLiteral("white %1x%2 at %3").arg(white.width()).arg(white.height()).arg(white.x()));
        // Records where each frame's square sits, to count how far it moves across frames.
        squares.insert(white.x());
        // Red only on the arms of one cross.
        auto most = [](const QMap<int, int>& counts) {
            int best = -1;
            for (auto it = counts.begin(); it != counts.end(); ++it)
                best = best < 0 || it.value() > counts.value(best) ? it.key() : best;
            return best;
        };
        // Takes the row and the column with the most red as the cross's centre. Every red pixel
        // must then lie on one of its two arms, within 7 pixels of the centre.
        const QPoint centre(most(redX), most(redY));
        for (const QPoint& p : red) {
            if (!(p.y() == centre.y() && qAbs(p.x() - centre.x()) <= 7) && !(p.x() == centre.x() && qAbs(p.y() - centre.y()) <= 7))
                fault(QStringLiteral("red at (%1, %2) off the pointer at (%3, %4)").arg(p.x()).arg(p.y()).arg(centre.x()).arg(centre.y()));
        }
    });
    ffi->start(QStringLiteral("111111111"));
    QVERIFY(spinUntil([&] { return frames >= 40; }));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // The field moved on several times and the square went its way.
    QVERIFY(shifts.size() >= 3);
    QVERIFY(squares.size() >= 5);
    testing::await(ffi->close());
}

// Drives the binding directly, without an FFI, to check the order of the events the simulated peer
// sends and that close is the last item of the stream.
void TestFfiSession::simulatedPeerSaysCloseLast()
{
    configureSim(true, 16, 8, 200);
    BriskoImpl& b = platformFFI().ffiBind;
    const QUuid session = QUuid::createUuid();
    // The session must be added before it can be started.
    b.sessionAddSync(session, QStringLiteral("131313131"), false, false, false, {}, false, {});
    QStringList events;
    int frames = 0;
    bool done = false;
    BriskoStream<EventToUI> stream = b.sessionStart(session, QStringLiteral("131313131"));
    // Counts the frames. For every other item it records the event's name, falling back to the
    // whole text when the item has no name field.
    stream.listen(
        [&](EventToUI item) {
            if (item.isRgba())
                ++frames;
            else
                events << QJsonDocument::fromJson(item.field0().toUtf8()).object().value("name").toString(item.field0());
        },
        {}, [&] { done = true; });
    QVERIFY(spinUntil([&] { return frames >= 1; }));
    // The first six events must come in this order before the first frame: readiness, the peer
    // information, permissions, two cursors and the current cursor id.
    QCOMPARE(events.mid(0, 6), (QStringList {"connection_ready", "peer_info", "permission", "cursor_data", "cursor_data", "cursor_id"}));
    // Nothing handed back: no second frame comes.
    QTest::qWait(50);
    drainCore();
    QCOMPARE(frames, 1);
    // Handing the frame back is what lets the peer send the next one.
    b.sessionNextRgba(session);
    QVERIFY(spinUntil([&] { return frames >= 2; }));
    // Closing ends the stream, which sets done, and the last event seen before it is close.
    testing::await(b.sessionClose(session));
    QVERIFY(spinUntil([&] { return done; }));
    QCOMPARE(events.last(), QStringLiteral("close"));
}

// After a close item, a later cursor and a later frame must change nothing, and the frame's size
// must never even be asked for.
void TestFfiSession::closeItemStopsLaterItems()
{
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("222222222"));
    // The peer information alone, with no frame, leaves the session waiting for its image.
    QVERIFY(inject(ffi->sessionId, peerInfo(8, 8)) == 1);
    drainCore();
    QVERIFY(spinUntil([&] { return ffi->ffiModel->pi.received(); }));
    QCOMPARE(ffi->ffiModel->phase(), SessionPhase::WaitingForImage);
    // The close item makes the event loop log this line when it exits.
    QTest::ignoreMessage(QtDebugMsg, "Exit session event loop");
    QCOMPARE(inject(ffi->sessionId, "close"), 1);
    drainCore();
    QVERIFY(ffi->isClosed());
    // Closed for good, while its page keeps the layers of the phase it
    // was closed in.
    QCOMPARE(ffi->ffiModel->phase(), SessionPhase::Closed);
    QCOMPARE(ffi->ffiModel->shownPhase(), SessionPhase::WaitingForImage);
    StandinCore::instance().clearJournal();
    // The test clears the journal, then sends a cursor and a frame after the close. They must not
    // set a cursor, show an image or ask for the frame's size.
    inject(ffi->sessionId, R"({"name":"cursor_data","id":"1","hotx":"0","hoty":"0","width":"1","height":"1","colors":"[1,2,3,4]"})");
    QCOMPARE(StandinCore::instance().pushFrame(key(ffi->sessionId), 8, 8), 1);
    drainCore();
    QTest::qWait(50);
    QVERIFY(!ffi->cursorModel->currentData());
    QVERIFY(!ffi->imageModel->hasImage());
    QVERIFY(!ops().contains("session_get_rgba_size"));
    QVERIFY(ffi->ffiModel->awaitingFirstFrame());
    QCOMPARE(ffi->ffiModel->phase(), SessionPhase::Closed);
}

// A raw item is posted straight to the session's port with no frame in the core behind it. The
// session asks for the frame's size, finds none, hands nothing back, and keeps waiting with its
// dialog up.
void TestFfiSession::frameNoticeWithoutAFrameIsNoFirstFrame()
{
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("333333333"));
    // The session's stream port must exist once start has returned.
    const int64_t port = StandinCore::instance().sessionStreamPort(key(ffi->sessionId));
    QVERIFY(port);
    StandinCore::instance().postRaw(port, R"([0,[1]])");
    drainCore();
    QVERIFY(spinUntil([&] { return ops().contains("session_get_rgba_size"); }));
    // Gives a handback that should not happen time to show up in the journal.
    QTest::qWait(20);
    QVERIFY(!ops().contains("session_next_rgba"));
    QVERIFY(ffi->ffiModel->awaitingFirstFrame());
    QVERIFY(ffi->ffiModel->waitingDialogShown());
    QVERIFY(!ffi->imageModel->hasImage());
}

// A frame whose byte count does not fit the display is logged, dropped and handed back, and no
// image is made from it. The next frame of the right size becomes the first frame.
void TestFfiSession::wrongSizeFrameIsDroppedAndHandedBack()
{
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("444444444"));
    inject(ffi->sessionId, peerInfo(16, 8));
    drainCore();
    QVERIFY(spinUntil([&] { return ffi->ffiModel->activeDisplay.width == 16; }));
    StandinCore::instance().clearJournal();
    // 32 x 16 x 4 = 2048 bytes, against the 16 x 8 x 4 = 512 that the display needs.
    QTest::ignoreMessage(QtDebugMsg, "frame of 2048 bytes dropped: the display is 16x8");
    QCOMPARE(StandinCore::instance().pushFrame(key(ffi->sessionId), 32, 16), 1);
    QVERIFY(spinUntil([&] { return ops().contains("session_next_rgba"); }));
    QVERIFY(!ffi->imageModel->hasImage());
    QVERIFY(ffi->ffiModel->awaitingFirstFrame());
    // After the drop the core reports no frame waiting.
    QCOMPARE(platformFFI().getRgbaSize(ffi->sessionId), 0ULL);

    QCOMPARE(StandinCore::instance().pushFrame(key(ffi->sessionId), 16, 8), 1);
    QVERIFY(spinUntil([&] { return ffi->imageModel->hasImage(); }));
    QVERIFY(!ffi->ffiModel->awaitingFirstFrame());
    QCOMPARE(ffi->imageModel->image().size(), QSize(16, 8));
}

// Three frames are copied and placed while the first placement is still waiting on the core. The
// view style and scroll style must still be asked for only once, and the newest frame must be the
// one shown.
void TestFfiSession::framesDuringTheFirstPlacementDoNotRepeatIt()
{
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("454545454"));
    // Sets the display size by hand, so an 8 x 4 frame of 128 bytes fits it without any peer
    // information.
    ffi->ffiModel->activeDisplay.width = 8;
    ffi->ffiModel->activeDisplay.height = 4;
    drainCore();
    StandinCore::instance().clearJournal();
    const QByteArray grey(8 * 4 * 4, char(0x80));
    const QByteArray white(8 * 4 * 4, char(0xFF));
    int copied = 0;
    // Copies the bytes and starts placing them without awaiting, so the placements overlap.
    // copyFrame returns true for each frame that fits, which is why copied sums to 3.
    auto frame = [&](const QByteArray& bytes) {
        copied += ffi->imageModel->copyFrame(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
        return ffi->imageModel->update(ffi->id, ffi->imageModel->frameNumber());
    };
    // The first frame's placement waits for the core; two more frames come
    // meanwhile.
    auto first = frame(grey);
    auto second = frame(grey);
    auto third = frame(white);
    QCOMPARE(copied, 3);
    QVERIFY(spinUntil([&] { return ffi->imageModel->hasImage(); }));
    drainCore();
    QTest::qWait(20);
    QCOMPARE(ops().count("session_get_view_style"), 1);
    QCOMPARE(ops().count("session_get_scroll_style"), 1);
    // The newest frame is the one shown.
    QCOMPARE(ffi->imageModel->image().pixel(3, 2), qRgb(255, 255, 255));
}

// Once the picture is shown, a frame is copied over it in place: the
// session keeps one image, and a copy of the picture that someone holds
// keeps what it showed.
void TestFfiSession::laterFramesAreCopiedOverTheShownImage()
{
    // After the first placement, each later frame writes into the same image buffer. A QImage copy
    // taken by someone else detaches, so it keeps the older pixels.
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("464646464"));
    ffi->ffiModel->activeDisplay.width = 8;
    ffi->ffiModel->activeDisplay.height = 4;
    drainCore();
    auto frame = [&](char byte) {
        const QByteArray bytes(8 * 4 * 4, byte);
        QVERIFY(ffi->imageModel->copyFrame(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()))));
        testing::await(ffi->imageModel->update(ffi->id, ffi->imageModel->frameNumber()));
    };
    frame(char(0x10));
    QVERIFY(ffi->imageModel->hasImage());
    // Remembers the buffer's address, so the test can check that later frames reuse it.
    const uchar* shown = ffi->imageModel->image().constBits();
    frame(char(0x20));
    frame(char(0x30));
    // The buffer is unchanged after two frames, and its last pixel shows the newest bytes, 0x30 in
    // each channel.
    QCOMPARE(ffi->imageModel->image().constBits(), shown);
    QCOMPARE(ffi->imageModel->image().pixel(7, 3), qRgb(0x30, 0x30, 0x30));

    // Holds a shared copy. The next frame must detach the session's image from it rather than
    // overwrite the held pixels.
    const QImage held = ffi->imageModel->image();
    frame(char(0x40));
    QCOMPARE(held.pixel(7, 3), qRgb(0x30, 0x30, 0x30));
    QCOMPARE(ffi->imageModel->image().pixel(7, 3), qRgb(0x40, 0x40, 0x40));
    QVERIFY(ffi->imageModel->image().constBits() != held.constBits());
}

// Large frames are written past the caches in whole lines with a head and a
// tail; whatever the alignment, every byte arrives and none beside them.
void TestFfiSession::largeFramesAreCopiedExactly_data()
{
    // The rows set a size around the streaming threshold and offsets into the destination and
    // source, so both aligned and unaligned heads and tails get copied.
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<int>("dstOffset");
    QTest::addColumn<int>("srcOffset");
    // The first three rows use at least frame_copy::kStreamingBytes bytes. The last row stays 5
    // below it.
    const auto big = qsizetype(frame_copy::kStreamingBytes);
    QTest::newRow("aligned, whole lines") << big << 0 << 0;
    QTest::newRow("odd destination and length") << big + 13 << 1 << 3;
    QTest::newRow("head of 1 byte") << big + 63 << 63 << 0;
    QTest::newRow("below the streaming size") << big - 5 << 7 << 2;
}

void TestFfiSession::largeFramesAreCopiedExactly()
{
    QFETCH(qsizetype, bytes);
    QFETCH(int, dstOffset);
    QFETCH(int, srcOffset);
    // Leaves 128 guard bytes after the copy and dstOffset bytes before it, all filled with 0x5A,
    // to catch any byte written outside the range.
    constexpr int kGuard = 128;
    QByteArray src(int(bytes) + srcOffset, Qt::Uninitialized);
    // The pattern changes from one byte to the next, so a copy shifted by even one byte fails the
    // memcmp.
    for (int i = 0; i < src.size(); ++i)
        src[i] = char((unsigned(i) * 131u) >> 3);
    QByteArray dst(int(bytes) + dstOffset + kGuard, char(0x5A));
    frame_copy::copy(reinterpret_cast<uchar*>(dst.data()) + dstOffset,
                     reinterpret_cast<const uint8_t*>(src.constData()) + srcOffset, size_t(bytes));
    // Every byte must match, and both guard areas must still hold 0x5A afterwards.
    QVERIFY(std::memcmp(dst.constData() + dstOffset, src.constData() + srcOffset, size_t(bytes)) == 0);
    for (int i = 0; i < dstOffset; ++i)
        QCOMPARE(dst.at(i), char(0x5A));
    for (int i = 0; i < kGuard; ++i)
        QCOMPARE(dst.at(dstOffset + int(bytes) + i), char(0x5A));
}

// With no frame ever shown there is no canvas to keep, so closing writes no UI option. It still
// closes the core's session.
void TestFfiSession::closeBeforeAnyFrameWritesNoCanvas()
{
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("555555555"));
    testing::await(ffi->close());
    const QStringList calls = ops();
    QVERIFY(!calls.contains("session_set_ui_option"));
    QVERIFY(calls.contains("session_close"));
}

// close(false) leaves the core's session open. No session_close is sent and the core still knows
// the session's stream port.
void TestFfiSession::closeKeepsTheCoreSessionWhenAsked()
{
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("666666666"));
    testing::await(ffi->close(false));
    QVERIFY(!ops().contains("session_close"));
    QVERIFY(StandinCore::instance().sessionStreamPort(key(ffi->sessionId)) != 0);
}

// The rows cover a session that is only dropped, one closed with the core keeping it, and one
// fully closed.
void TestFfiSession::goneSessionLeavesNoPortOpen_data()
{
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("closeSession");
    QTest::newRow("never closed") << false << false;
    QTest::newRow("closed, the core keeps it") << true << false;
    QTest::newRow("closed") << true << true;
}

void TestFfiSession::goneSessionLeavesNoPortOpen()
{
    QFETCH(bool, close);
    QFETCH(bool, closeSession);
    // The platform's receive ports. Their open count must end where it began.
    const ReceivePorts& ports = platformFFI().ffiBind.platform()->ports();
    const int before = ports.openCount();
    qint64 port = 0;
    {
        auto ffi = FFI::create(sessionPorts());
        ffi->start(QStringLiteral("777777777"));
        port = StandinCore::instance().sessionStreamPort(key(ffi->sessionId));
        QVERIFY(ports.isOpen(port));
        if (close)
            testing::await(ffi->close(closeSession));
    }
    // Draining lets the ports close before they are checked.
    drainCore();
    QVERIFY(!ports.isOpen(port));
    QCOMPARE(ports.openCount(), before);
}

// The expected values trace through the layout. Original at ratio 1.5: 1920 x 1080 is 1280 x 720
// logical at scale 1 / 1.5, centred in 1000 x 600 at ((1000 - 1280) / 2, (600 - 720) / 2) = (-140,
// -60), so it overflows. Adaptive: scale 0.5 fits 2560 x 1440 into 1280 x 800 as 1280 x 720,
// centred at y (800 - 720) / 2 = 40.
void TestFfiSession::viewStyles_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("display");
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("exceeds");
    QTest::addColumn<double>("tabBar");
    QTest::addColumn<double>("border");
    QTest::newRow("original at 1.5") << "original" << 1.5 << QSize(1920, 1080) << QSizeF(1000, 600) << 1 / 1.5 << -140.0 << -60.0 << true << 0.0 << 0.0;
    QTest::newRow("adaptive") << "adaptive" << 1.0 << QSize(2560, 1440) << QSizeF(1280, 800) << 0.5 << 0.0 << 40.0 << false << 0.0 << 0.0;
    // The tab bar and the border leave the same 1280 x 800.
    QTest::newRow("adaptive, tab bar and border") << "adaptive" << 1.0 << QSize(2560, 1440) << QSizeF(1282, 830) << 0.5 << 0.0 << 40.0 << false << 28.0 << 1.0;
    // The style "stretch" at ratio 2 is expected to stay at scale 1, centred at ((1000 - 800) / 2,
    // 0) = (100, 0). With no style stored, the expectation is scale 1 at the origin.
    QTest::newRow("unknown style") << "stretch" << 2.0 << QSize(800, 600) << QSizeF(1000, 600) << 1.0 << 100.0 << 0.0 << false << 0.0 << 0.0;
    QTest::newRow("no style stored") << "" << 1.0 << QSize(2560, 1440) << QSizeF(1280, 800) << 1.0 << 0.0 << 0.0 << false << 0.0 << 0.0;
}

// Stores the style in the core, sets the display and the view, and then lets the canvas model work
// out its scale and position from them.
void TestFfiSession::viewStyles()
{
    QFETCH(QString, style);
    QFETCH(double, ratio);
    QFETCH(QSize, display);
    QFETCH(QSizeF, view);
    QFETCH(double, scale);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, exceeds);
    QFETCH(double, tabBar);
    QFETCH(double, border);
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("777777777"));
    testing::await(platformFFI().ffiBind.sessionSetViewStyle(ffi->sessionId, style));
    ffi->ffiModel->activeDisplay.width = display.width();
    ffi->ffiModel->activeDisplay.height = display.height();
    ffi->canvasModel->setViewPort(std::make_shared<FixedView>(view, ratio, tabBar, border));
    testing::await(ffi->canvasModel->updateViewStyle());
    QCOMPARE(ffi->canvasModel->scale(), scale);
    QCOMPARE(ffi->canvasModel->x(), x);
    QCOMPARE(ffi->canvasModel->y(), y);
    QCOMPARE(ffi->canvasModel->imageExceedsView(), exceeds);
}

void TestFfiSession::canvasFollowsThePointerOnlyWhereThePictureOverflows_data()
{
    // A 2000 x 500 picture in a 1000 x 600 view: centred at (-500, 50), it
    // overflows only horizontally.
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPointF>("canvas");
    // Only x follows the pointer, as -pointer.x, clamped to the 1000 pixels of overflow. So 500
    // gives -500, -40 clamps to 0, and 1300 clamps to -1000. y stays 50 in every row.
    QTest::newRow("left edge") << QPointF(0, 300) << QPointF(0, 50);
    QTest::newRow("right edge") << QPointF(1000, 0) << QPointF(-1000, 50);
    QTest::newRow("middle") << QPointF(500, 100) << QPointF(-500, 50);
    QTest::newRow("past the left edge") << QPointF(-40, 300) << QPointF(0, 50);
    QTest::newRow("past the right edge") << QPointF(1300, 300) << QPointF(-1000, 50);
    QTest::newRow("above the view, over the tab bar") << QPointF(200, -30) << QPointF(-200, 50);
}

// Places the picture, marks the peer's cursor as moved, and grants keyboard permission. Moving the
// local pointer must then move the canvas and clear the moved mark.
void TestFfiSession::canvasFollowsThePointerOnlyWhereThePictureOverflows()
{
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, canvas);
    const QString peer = QStringLiteral("888888888");
    // Creates the shared moved state for this peer. It is removed at the end, so the next test
    // does not find it.
    auto moved = RemoteCursorMovedState::init(peer);
    auto ffi = FFI::create(sessionPorts());
    ffi->start(peer);
    testing::await(platformFFI().ffiBind.sessionSetViewStyle(ffi->sessionId, QStringLiteral("original")));
    ffi->ffiModel->activeDisplay.width = 2000;
    ffi->ffiModel->activeDisplay.height = 500;
    ffi->canvasModel->setViewPort(std::make_shared<FixedView>(QSizeF(1000, 600), 1.0));
    testing::await(ffi->canvasModel->updateViewStyle());
    QCOMPARE(ffi->canvasModel->x(), -500.0);
    QCOMPARE(ffi->canvasModel->y(), 50.0);
    // The peer moved its cursor; the local pointer takes it back.
    moved->set(true);
    ffi->ffiModel->permissions.insert(QStringLiteral("keyboard"), true);
    ffi->canvasModel->moveDesktopMouse(pointer.x(), pointer.y());
    QCOMPARE(QPointF(ffi->canvasModel->x(), ffi->canvasModel->y()), canvas);
    QVERIFY(!moved->value());
    RemoteCursorMovedState::remove(peer);
    testing::await(ffi->close());
}

// The first row answers with a real cached record: peer information for 24 x 12, cursor 4 as
// current, and secure. The second row answers with JSON that cannot be decoded as a record.
void TestFfiSession::movedTabReplaysTheCachedRecord_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replayed");
    CachedPeerData d;
    d.peerInfo = QJsonDocument::fromJson(peerInfo(24, 12)).object();
    d.addCursorData(QJsonObject {{"name", "cursor_data"}, {"id", "4"}, {"hotx", "0"}, {"hoty", "0"}, {"width", "1"}, {"height", "1"}, {"colors", "[1,2,3,4]"}});
    d.lastCursorId = QJsonObject {{"name", "cursor_id"}, {"id", "4"}};
    d.secure = true;
    QTest::newRow("a record") << d.toString() << true;
    QTest::newRow("not a record") << "{\"peerInfo\":1}" << false;
}

// A tab moved from window 3 asks that window for its cached record instead of adding the session
// to the core. A record that decodes is replayed into the models, followed by a refresh. One that
// does not is logged, and nothing is replayed.
void TestFfiSession::movedTabReplaysTheCachedRecord()
{
    QFETCH(QString, answer);
    QFETCH(bool, replayed);
    const QString peer = QStringLiteral("999999999");
    auto ffi = FFI::create(sessionPorts());
    // The window the tab comes from opened the session.
    platformFFI().ffiBind.sessionAddSync(ffi->sessionId, peer, false, false, false, {}, false, {});
    StandinCore::instance().clearJournal();
    // The recording shell gives this text as window 3's answer to the call.
    m_shell->windowAnswer = answer;
    FFI::StartArgs args;
    args.tabWindowId = 3;
    if (!replayed)
        QTest::ignoreMessage(QtDebugMsg, "Unreachable, the cached data cannot be decoded.");
    ffi->start(peer, args);
    inject(ffi->sessionId, R"({"name":"permission","keyboard":"true"})");
    drainCore();
    // Start asks window 3, through the shell, for the peer's cached session data.
    QVERIFY(spinUntil([&] { return m_log->contains("shell.invokeWindowMethod 3 get_cached_session_data " + peer); }));
    QTest::qWait(50);
    drainCore();
    // The session already exists in the core, so start must not add it again.
    QVERIFY(!ops().contains("session_add_sync"));
    QCOMPARE(ffi->ffiModel->pi.received(), replayed);
    QCOMPARE(ops().contains("session_refresh"), replayed);
    if (replayed) {
        QCOMPARE(ffi->ffiModel->activeDisplay.width, 24);
        QCOMPARE(ffi->cursorModel->currentData()->id, 4);
        QVERIFY(ffi->ffiModel->cachedData.secure);
    }
}

// A switch_back event closes the connection to the peer it names, through the shell, and asks the
// core to switch sides.
void TestFfiSession::switchBackClosesTheConnection()
{
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("121212121"));
    inject(ffi->sessionId, R"({"name":"switch_back","peer_id":"343434343"})");
    drainCore();
    QVERIFY(spinUntil([&] { return m_log->contains("shell.closeConnection 343434343"); }));
    QVERIFY(ops().contains("session_switch_sides"));
}

// The FFI is moved into the coroutine and released after the view-style request has been sent but
// before its answer arrives. The coroutine must still finish and set done.
void TestFfiSession::lateAnswerForAGoneSessionDoesNothing()
{
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("565656565"));
    testing::await(platformFFI().ffiBind.sessionSetViewStyle(ffi->sessionId, QStringLiteral("adaptive")));
    bool done = false;
    auto pending = [](std::shared_ptr<FFI> f, bool* d) -> QCoro::Task<> {
        // The session goes while the core answers, not before the call.
        auto answer = f->canvasModel->updateViewStyle();
        f.reset();
        co_await std::move(answer);
        *d = true;
    };
    pending(std::move(ffi), &done);
    QVERIFY(spinUntil([&] { return done; }));
}

// Text that is not JSON, a bare array, an object without a name, and events with fields that do
// not parse are all dropped. A valid peer_info sent after them must still be handled.
void TestFfiSession::malformedEventsAreDropped()
{
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("787878787"));
    // Each of the first two items is expected to log a decode failure that ends with its text. The
    // empty object is expected to log an unknown event with an empty name.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^json.decode fail1\\(\\): .*, \\{nope$"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^json.decode fail1\\(\\): .*, \\[1\\]$"));
    QTest::ignoreMessage(QtDebugMsg, "Unknown event name: ");
    inject(ffi->sessionId, "{nope");
    inject(ffi->sessionId, "[1]");
    inject(ffi->sessionId, "{}");
    inject(ffi->sessionId, R"({"name":"peer_info","current_display":"zero"})");
    inject(ffi->sessionId, R"({"name":"cursor_position","x":"a","y":"1"})");
    inject(ffi->sessionId, peerInfo(10, 10));
    drainCore();
    QVERIFY(spinUntil([&] { return ffi->ffiModel->pi.received(); }));
    // A width of 10 shows the last event was handled even after the bad ones before it.
    QCOMPARE(ffi->ffiModel->activeDisplay.width, 10);
}

// A global event with no target goes to the dispatcher bound last. Once that FFI is gone, the
// event reaches nobody, not even the one bound earlier.
void TestFfiSession::windowFallbackGoesToTheLastBoundDispatcher()
{
    auto first = FFI::create(sessionPorts());
    auto second = FFI::create(sessionPorts());
    testing::await(first->ffiModel->updateEventListener(first->sessionId, QStringLiteral("1")));
    testing::await(second->ffiModel->updateEventListener(second->sessionId, QStringLiteral("2")));
    // The second session was bound last, so its cursor takes x = 12.
    QVERIFY(StandinCore::instance().injectGlobalEvent(nullptr, R"({"name":"cursor_position","x":"12","y":"34"})") > 0);
    drainCore();
    QVERIFY(spinUntil([&] { return second->cursorModel->x() == 12.0; }));
    // The first session's cursor is never moved and keeps its starting x of -10000.
    QCOMPARE(first->cursorModel->x(), -10000.0);
    // A fallback whose FFI is gone does nothing.
    second.reset();
    StandinCore::instance().injectGlobalEvent(nullptr, R"({"name":"cursor_position","x":"1","y":"1"})");
    drainCore();
    QTest::qWait(20);
    QCOMPARE(first->cursorModel->x(), -10000.0);
    // Clears the global callback, so later tests do not route global events to these sessions.
    testing::await(platformFFI().setEventCallback({}));
}

// With texture rendering switched on by the environment, frames go to the renderer's sink instead
// of through session_get_rgba_size. Destroying the texture unregisters it with 0 and removes the
// sink.
void TestFfiSession::framesThroughATexture()
{
    qputenv("TESSARO_TEXTURE_RENDER", "1");
    configureSim(true, 32, 16, 100);
    auto renderer = std::make_shared<CpuTextureRenderer>();
    auto ffi = FFI::create(sessionPorts());
    RenderTexture texture(ffi->ports().core, renderer);
    QVERIFY(texture.useTexture());
    ffi->start(QStringLiteral("909090909"));
    QVERIFY(ffi->useTextureRender());
    texture.create(ffi->sessionId);
    QVERIFY(texture.textureId() != -1);
    CpuTextureSink* sink = renderer->sink(texture.textureId());
    QVERIFY(sink);
    // The core is given the sink's pointer as decimal text in the second argument.
    QCOMPARE(argsOf("session_register_texture").at(1).toObject().value("value").toString(), QString::number(sink->pointer()));
    // Waits for at least three frames written to the sink, with the first frame also counted by
    // the session.
    QVERIFY(spinUntil([&] { return sink->framesWritten() >= 3 && !ffi->ffiModel->awaitingFirstFrame(); }));
    QSize size;
    sink->withFrame([&](const QImage& frame) { size = frame.size(); });
    QCOMPARE(size, QSize(32, 16));
    QVERIFY(!ops().contains("session_get_rgba_size"));

    StandinCore::instance().clearJournal();
    // Clears the journal first, so the register call read below is the one made by destroy.
    testing::await(texture.destroy(true));
    QCOMPARE(texture.textureKey(), -1);
    QCOMPARE(argsOf("session_register_texture").at(1).toObject().value("value").toString(), QStringLiteral("0"));
    QVERIFY(!renderer->sink(texture.textureId()));
    testing::await(ffi->close());
    // Unsets the variable, so later tests go back to the RGBA path.
    qunsetenv("TESSARO_TEXTURE_RENDER");
}

// A 64 x 48 picture in a 128 x 96 widget with the adaptive style is drawn at scale 2. The grab is
// sampled every 4 pixels.
void TestFfiSession::viewPaintsTheFrame()
{
    configureSim(true, 64, 48, 100);
    auto ffi = FFI::create(sessionPorts());
    ImagePaint view(ffi, {});
    view.resize(128, 96);
    view.show();
    ffi->canvasModel->setViewPort(std::make_shared<WidgetCanvasView>(
        &view, [] { return 0.0; }, [] { return 0.0; }));
    ffi->start(QStringLiteral("919191919"));
    testing::await(platformFFI().ffiBind.sessionSetViewStyle(ffi->sessionId, QStringLiteral("adaptive")));
    // Waits for both the image and the scale of 2, since the style is set after start.
    QVERIFY(spinUntil([&] { return ffi->imageModel->hasImage() && ffi->canvasModel->scale() == 2.0; }));
    const QImage shot = view.grab().toImage();
    QCOMPARE(shot.size(), QSize(128, 96));
    // Red is 0x40 all over the peer's picture but for its white square,
    // whose rows 20 to 27 land on 40 to 55 here, and the cross of the
    // peer's mouse, which the first frame moved to the display's corner:
    // its arms reach 7 pixels from there, 15 here.
    int white = 0;
    for (int y = 0; y < 96; y += 4) {
        for (int x = 0; x < 128; x += 4) {
            const QRgb p = shot.pixel(x, y);
            // Skips the top-left 20 x 20, which holds the cross at the display's corner.
            if (x < 20 && y < 20)
                continue;
            // Rows 38 to 57 hold the white square. The other samples must have red within 1 of
            // 0x40, which leaves room for scaling.
            if (y >= 38 && y < 58)
                white += p == qRgb(255, 255, 255) ? 1 : 0;
            else
                QVERIFY2(qAbs(qRed(p) - 0x40) <= 1, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    }
    QVERIFY(white > 0);
    testing::await(ffi->close());
}

void TestFfiSession::pictureCursorFollowsItsStates_data()
{
    // The local pointer over the picture, as the peer's states were when it
    // came in and as they changed while it stayed.
    QTest::addColumn<bool>("keyboardBefore");
    QTest::addColumn<bool>("movedBefore");
    QTest::addColumn<bool>("keyboardAfter");
    QTest::addColumn<bool>("movedAfter");
    QTest::addColumn<QString>("shown");
    // Each row pairs the peer's states when the pointer entered with their states after it, and
    // the cursor the view should then show.
    QTest::newRow("as it came: the peer's cursor") << true << false << true << false << "default";
    QTest::newRow("the peer moved its cursor: hidden") << true << false << true << true << "blank";
    QTest::newRow("the local pointer took it back") << true << true << true << false << "default";
    QTest::newRow("keyboard taken away: forbidden") << true << false << false << false << "forbidden";
    QTest::newRow("keyboard given back") << false << false << true << false << "default";
}

// Sends an Enter event so the view treats the local pointer as over the picture, and then changes
// both states.
void TestFfiSession::pictureCursorFollowsItsStates()
{
    QFETCH(bool, keyboardBefore);
    QFETCH(bool, movedBefore);
    QFETCH(bool, keyboardAfter);
    QFETCH(bool, movedAfter);
    QFETCH(QString, shown);
    auto cursors = std::make_shared<QtCustomCursors>([] { return 1.0; });
    SessionPorts ports = sessionPorts();
    ports.cursors = cursors;
    auto ffi = FFI::create(std::move(ports));
    ImagePaint::Options options;
    options.keyboardEnabled = std::make_shared<rx::RxBool>(keyboardBefore);
    options.remoteCursorMoved = std::make_shared<rx::RxBool>(movedBefore);
    options.cursors = cursors.get();
    ImagePaint view(ffi, options);
    view.resize(100, 80);
    view.show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&view, &enter);
    options.keyboardEnabled->set(keyboardAfter);
    options.remoteCursorMoved->set(movedAfter);

    // Registering a predefined cursor's data at scale 1 gives the key under which QtCustomCursors
    // holds it.
    const auto keyOf = [&](PredefinedCursor& c) { return ffi->cursorModel->registerCursor(*c.data, 1.0); };
    if (shown == QLatin1String("blank")) {
        QCOMPARE(view.cursor().shape(), Qt::BlankCursor);
    } else {
        const QString key = keyOf(shown == QLatin1String("forbidden") ? PredefinedCursor::preForbiddenCursor() : PredefinedCursor::preDefaultCursor());
        QVERIFY(cursors->cursor(key));
        QCOMPARE(view.cursor().shape(), Qt::BitmapCursor);
        // The same pixmap cache key shows the view uses the registered cursor itself, not just any
        // bitmap cursor.
        QCOMPARE(view.cursor().pixmap().cacheKey(), cursors->cursor(key)->pixmap().cacheKey());
    }
}

// With the original style and the scrollbar option, an 800 x 200 picture in a 400 x 300 view
// overflows only horizontally. It is centred vertically with (300 - 200) / 2 = 50 pixels above it.
void TestFfiSession::scrollBarModeCentresAndScrolls()
{
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("929292929"));
    testing::await(platformFFI().ffiBind.sessionSetViewStyle(ffi->sessionId, QStringLiteral("original")));
    testing::await(platformFFI().ffiBind.sessionPeerOption(ffi->sessionId, QStringLiteral("scroll-style"), QStringLiteral("scrollbar")));
    ffi->ffiModel->activeDisplay.width = 800;
    ffi->ffiModel->activeDisplay.height = 200;
    // The wheel's throttle runs on a clock that moves only when told to.
    auto clock = std::make_shared<FakeTimers>();
    ImagePaint::Options options;
    options.clock = clock;
    ImagePaint view(ffi, options);
    view.resize(400, 300);
    view.show();
    ffi->canvasModel->setViewPort(std::make_shared<FixedView>(QSizeF(400, 300), 1.0));
    // A red picture with a green right half.
    QByteArray bgra(800 * 200 * 4, Qt::Uninitialized);
    // The bytes go blue, green, red, alpha. Columns 0 to 399 are red and columns 400 to 799 are
    // green.
    for (int i = 0; i < 800 * 200; ++i) {
        const bool right = i % 800 >= 400;
        bgra[i * 4] = 0;
        bgra[i * 4 + 1] = char(right ? 0xFF : 0);
        bgra[i * 4 + 2] = char(right ? 0 : 0xFF);
        bgra[i * 4 + 3] = char(0xFF);
    }
    QVERIFY(ffi->imageModel->copyFrame(std::span(reinterpret_cast<const uint8_t*>(bgra.constData()), size_t(bgra.size()))));
    testing::await(ffi->imageModel->update(ffi->id, ffi->imageModel->frameNumber()));
    QVERIFY(view.scrollBarMode());
    QCoreApplication::processEvents();

    QScrollBar* horizontal = nullptr;
    QScrollBar* vertical = nullptr;
    for (QScrollBar* bar : view.findChildren<QScrollBar*>())
        (bar->orientation() == Qt::Horizontal ? horizontal : vertical) = bar;
    QVERIFY(horizontal && vertical);
    QVERIFY(horizontal->isVisible());
    QVERIFY(!vertical->isVisible());
    // Centred vertically: 50 px free above and below.
    QImage shot = view.grab().toImage();
    // Row 45 is in the free band and shows the window's colour. Row 55 is inside the picture's red
    // half.
    QCOMPARE(shot.pixel(10, 45), view.palette().color(QPalette::Window).rgb());
    QCOMPARE(shot.pixel(10, 55), qRgb(255, 0, 0));

    // At value 400 the canvas model reports 0.5, and the left column now shows the green half.
    horizontal->setValue(400);
    QCOMPARE(ffi->canvasModel->scrollX(), 0.5);
    shot = view.grab().toImage();
    QCOMPARE(shot.pixel(10, 55), qRgb(0, 255, 0));

    // The wheel over the band above the picture scrolls it once per 50 ms.
    const auto turn = [&](int delta, QPoint at = QPoint(10, 10)) {
        QWheelEvent wheel(QPointF(at), QPointF(view.mapToGlobal(at)), QPoint(), QPoint(delta, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        return wheel.isAccepted();
    };
    // The first turn at (10, 10), in the band above the picture, is accepted and starts a scroll.
    // The second, 49 ms later, is accepted but must add nothing, so the bar ends at one turn's
    // amount and not 5 more.
    horizontal->setValue(0);
    QVERIFY(turn(-120));
    // As if the first turn's scroll were under way: a second turn that
    // counted would start from here.
    horizontal->setValue(5);
    clock->advance(49);
    QVERIFY(turn(-120));
    const int oneTurn = horizontal->singleStep() * 3 * 5;
    QTRY_COMPARE(horizontal->value(), oneTurn);
    // Over the picture (rows 50 to 249 here) the wheel is the peer's: the
    // view leaves it.
    clock->advance(50);
    // At (10, 150) the pointer is over the picture, so the view does not accept the event and the
    // bar stays where it was.
    QVERIFY(!turn(-120, QPoint(10, 150)));
    QCoreApplication::processEvents();
    QCOMPARE(horizontal->value(), oneTurn);
    // Parts of a notch, as high-resolution wheels and touchpads turn, add
    // up to a scroll.
    horizontal->setValue(0);
    // Each attempt advances the clock 10 ms and turns a quarter notch. QTRY_VERIFY repeats it
    // until the parts add up to a scroll.
    const auto nudge = [&] {
        clock->advance(10);
        return turn(-30) && horizontal->value() > 0;
    };
    QTRY_VERIFY(nudge());
    testing::await(ffi->close());
}

// Each wheel turn over the band beside the picture scrolls by its own
// amount when it comes; a turn inside the throttle's 50 ms scrolls
// nothing, neither then nor with a later turn.
void TestFfiSession::wheelTurnsScrollTheirOwnAmount_data()
{
    QTest::addColumn<QList<int>>("gaps"); // ms on the clock before each notch
    QTest::addColumn<QList<int>>("turns"); // notches (1) scrolled so far, after each
    // Row one: the turn at 0 scrolls, and the next five come 8 to 40 ms after it, so none count.
    // The turn after 1500 ms makes 2. Row three: 0 counts, then 20 does not, then 60 counts, then
    // 80 is 20 after it and does not count, then 180 counts.
    QTest::newRow("six quick notches, one late") << QList<int> {0, 8, 8, 8, 8, 8, 1500} << QList<int> {1, 1, 1, 1, 1, 1, 2};
    QTest::newRow("notches 50 ms apart") << QList<int> {0, 50, 50, 50} << QList<int> {1, 2, 3, 4};
    QTest::newRow("quick ones between") << QList<int> {0, 20, 40, 20, 100} << QList<int> {1, 1, 2, 2, 3};
}

// A 4000-wide picture gives the bar far more range than ten turns need, so no scroll stops at the
// end of the range.
void TestFfiSession::wheelTurnsScrollTheirOwnAmount()
{
    QFETCH(QList<int>, gaps);
    QFETCH(QList<int>, turns);
    auto ffi = FFI::create(sessionPorts());
    ffi->start(QStringLiteral("939393939"));
    testing::await(platformFFI().ffiBind.sessionSetViewStyle(ffi->sessionId, QStringLiteral("original")));
    testing::await(platformFFI().ffiBind.sessionPeerOption(ffi->sessionId, QStringLiteral("scroll-style"), QStringLiteral("scrollbar")));
    ffi->ffiModel->activeDisplay.width = 4000;
    ffi->ffiModel->activeDisplay.height = 200;
    auto clock = std::make_shared<FakeTimers>();
    ImagePaint::Options options;
    options.clock = clock;
    ImagePaint view(ffi, options);
    view.resize(400, 300);
    view.show();
    ffi->canvasModel->setViewPort(std::make_shared<FixedView>(QSizeF(400, 300), 1.0));
    const QByteArray bgra(4000 * 200 * 4, char(0x40));
    QVERIFY(ffi->imageModel->copyFrame(std::span(reinterpret_cast<const uint8_t*>(bgra.constData()), size_t(bgra.size()))));
    testing::await(ffi->imageModel->update(ffi->id, ffi->imageModel->frameNumber()));
    QVERIFY(view.scrollBarMode());
    QCoreApplication::processEvents();
    QScrollBar* horizontal = nullptr;
    for (QScrollBar* bar : view.findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Horizontal)
            horizontal = bar;
    QVERIFY(horizontal && horizontal->isVisible());
    horizontal->setValue(0);
    const int oneTurn = horizontal->singleStep() * 3 * 5;
    QVERIFY(horizontal->maximum() > oneTurn * 10);

    // Notches as they come, without waiting for the last one's scroll to
    // end (a turn may come while it is under way): only the clock moves.
    for (int i = 0; i < gaps.size(); ++i) {
        clock->advance(gaps[i]);
        QWheelEvent wheel(QPointF(10, 10), QPointF(view.mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(-120, 0), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        QVERIFY(wheel.isAccepted());
        // When the next notch comes inside 50 ms, the loop does not wait for the scroll to end, so
        // that notch arrives while the scroll is under way.
        if (i + 1 < gaps.size() && gaps[i + 1] < 50)
            continue;
        // Before a notch that may scroll, the last scroll has ended.
        QTRY_COMPARE(horizontal->value(), turns[i] * oneTurn);
    }
    // The last wait covers the final notch, even when the loop did not wait for it.
    QTRY_COMPARE(horizontal->value(), turns.last() * oneTurn);
    testing::await(ffi->close());
}

QTEST_MAIN(TestFfiSession)
#include "test_ffi_session.moc"
