// The session models without a core: the dispatcher's routes, the cached
// peer record, the view styles, the cursors and the painter.
#include "await_task.h"
#include "bridge_session_core_port.h"
#include "cached_peer_data.h"
#include "cm_file_model.h"
#include "connection_type_state.h"
#include "cursor_data.h"
#include "ffi.h"
#include "image_painter.h"
#include "peer_state.h"
#include "predefined_cursor.h"
#include "qt_custom_cursors.h"
#include "session_fakes.h"
#include "shared_registry.h"
#include "view_style.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// The peer-info side of the dispatcher, watched.
class RecordingFfiModel : public FfiModel {
public:
    // Takes the core, shell and plugin ports from the FFI it belongs to, so the weak pointer must
    // still point to a live FFI while this runs. Each override below only appends a line to the
    // shared log and does none of the real work. The line names the handler plus what firstKey
    // takes from the event, so a table row can tell which handler got which event.
    RecordingFfiModel(std::weak_ptr<FFI> parent, QUuid sessionId, CallLog log) :
        FfiModel(parent, sessionId, parent.lock()->ports().core, nullptr, parent.lock()->ports().shell, parent.lock()->ports().plugins), log_(std::move(log)) { }
    QCoro::Task<> handleMsgBox(EventMap e, QUuid, QString) override
    {
        log_->append("ffi.handleMsgBox " + firstKey(e));
        co_return;
    }
    QCoro::Task<> handlePeerInfo(EventMap e, QString) override
    {
        log_->append("ffi.handlePeerInfo " + firstKey(e));
        co_return;
    }
    QCoro::Task<> handleSyncPeerInfo(EventMap e, QUuid) override
    {
        log_->append("ffi.handleSyncPeerInfo " + firstKey(e));
        co_return;
    }
    QCoro::Task<> handleSwitchDisplay(EventMap e, QUuid, QString) override
    {
        log_->append("ffi.handleSwitchDisplay " + firstKey(e));
        co_return;
    }
    void updatePermission(EventMap e, QString) override { log_->append("ffi.updatePermission " + firstKey(e)); }
    void updateBlockInputState(EventMap e, QString) override { log_->append("ffi.updateBlockInputState " + firstKey(e)); }
    QCoro::Task<> updatePrivacyMode(QUuid, QString) override
    {
        log_->append("ffi.updatePrivacyMode");
        co_return;
    }
    void handleAliasChanged(EventMap e) override { log_->append("ffi.handleAliasChanged " + firstKey(e)); }
    void cancelMsgBox(EventMap e, QUuid) override { log_->append("ffi.cancelMsgBox " + firstKey(e)); }
    // Shared with the test, which reads it after the dispatch to compare against the expected
    // calls.
    CallLog log_;
};

// Parses the JSON text into an event map and then sets "name", so a "name" inside the JSON is
// always overwritten. Empty text is parsed as "{}". Text that is not a JSON object gives an empty
// map with only the name.
EventMap eventOf(const QString& name, const QByteArray& json)
{
    EventMap e = QJsonDocument::fromJson(json.isEmpty() ? QByteArray("{}") : json).object().toVariantMap();
    e.insert(QStringLiteral("name"), name);
    return e;
}

// Builds compact JSON text for a list of count colour values, each written as a string. For
// example, colors(2) gives ["7","7"]. A w x h cursor needs w*h*4 values, so colors(8) fits a 2 x 1
// picture.
QByteArray colors(int count, int value = 7)
{
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(QString::number(value));
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// Gives every cursor event the same hot spot (1, 2). The colours are a QVariant, so a row can pass
// JSON text, any other string or nothing at all.
EventMap cursorEvent(const QString& id, const QString& w, const QString& h, const QVariant& colorsValue)
{
    return EventMap {{"name", "cursor_data"}, {"id", id}, {"hotx", "1"}, {"hoty", "2"}, {"width", w}, {"height", h}, {"colors", colorsValue}};
}

} // namespace

// QtTest runs each private slot as one test. A slot ending in _data supplies the rows for the slot
// of the same name, and cleanup runs after each test, and after each row of a data-driven test.
class TestSessionModels : public QObject {
    Q_OBJECT
private slots:
    // Empties the shared registry so that the FFI and the page states one test puts there are not
    // seen by the next test.
    void cleanup() { rx::SharedRegistry::instance().clear(); }

    void dispatcherRoutesEachEventToItsOwner_data();
    void dispatcherRoutesEachEventToItsOwner();
    void everyRouteIsListedOnce();
    void serverAndChatEventsReachTheirModels();
    void sessionModelsTakeTheirEvents();
    void handlersDoNothingOnceTheirFfiIsGone();

    void cachedPeerDataRoundTrip();
    void cachedPeerDataRejectsMalformedRecords_data();
    void cachedPeerDataRejectsMalformedRecords();
    void cursorDataListKeepsTheLastPicturePerCursor();

    void viewStyleScale_data();
    void viewStyleScale();
    void viewStylesEqualToTwoDecimals();

    void cursorScale_data();
    void cursorScale();
    void cursorIdBeforeItsData();
    void hostileCursorDataIsDropped_data();
    void hostileCursorDataIsDropped();
    void clearForgetsRegisteredCursors();
    void peerMouseTakesControlAfterTwoSeconds();
    void builtInCursors();
    void customCursorsAtTheScreensRatio();

    void painterFilter_data();
    void painterFilter();
    void painterDrawsTheFrameScaledAndPlaced();
    void painterCoveredRect_data();
    void painterCoveredRect();
};

// Each row gives an event name, its JSON body, whether the shell reports the main window, and the
// exact calls expected in order. An empty list means no recorded model is called at all.
void TestSessionModels::dispatcherRoutesEachEventToItsOwner_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<QStringList>("calls");
    // Most rows pass this body, so a handler that was reached logs "a" after its name.
    const QByteArray k = R"({"k":"a"})";
    QTest::newRow("msgbox") << "msgbox" << k << true << QStringList {"ffi.handleMsgBox a"};
    QTest::newRow("peer_info") << "peer_info" << k << true << QStringList {"ffi.handlePeerInfo a"};
    QTest::newRow("sync_peer_info") << "sync_peer_info" << k << true << QStringList {"ffi.handleSyncPeerInfo a"};
    QTest::newRow("switch_display") << "switch_display" << k << true << QStringList {"ffi.handleSwitchDisplay a"};
    QTest::newRow("permission") << "permission" << k << true << QStringList {"ffi.updatePermission a"};
    QTest::newRow("update_quality_status") << "update_quality_status" << k << true << QStringList {"quality.updateQualityStatus a"};
    QTest::newRow("update_block_input_state") << "update_block_input_state" << k << true << QStringList {"ffi.updateBlockInputState a"};
    QTest::newRow("update_privacy_mode") << "update_privacy_mode" << k << true << QStringList {"ffi.updatePrivacyMode"};
    QTest::newRow("alias") << "alias" << k << true << QStringList {"ffi.handleAliasChanged a"};
    QTest::newRow("cancel_msgbox") << "cancel_msgbox" << k << true << QStringList {"ffi.cancelMsgBox a"};
    QTest::newRow("portable_service_running") << "portable_service_running" << k << true << QStringList {"elevation.onPortableServiceRunning a"};
    // The spaces around the link are trimmed before it reaches handleUriLink. "close" closes every
    // window, and any other text only brings the window to the top.
    QTest::newRow("url, a link") << "on_url_scheme_received" << QByteArray(R"({"url":" brisko://connect/1 "})") << true << QStringList {"shell.handleUriLink brisko://connect/1"};
    QTest::newRow("url, close") << "on_url_scheme_received" << QByteArray(R"({"url":"close"})") << true << QStringList {"shell.closeAllWindows"};
    QTest::newRow("url, other") << "on_url_scheme_received" << QByteArray(R"({"url":"hello"})") << true << QStringList {"shell.windowOnTop"};
    QTest::newRow("plugin_manager") << "plugin_manager" << k << true << QStringList {"plugins.handleEvent a"};
    QTest::newRow("plugin_event") << "plugin_event" << k << true << QStringList {"plugins.handlePluginEvent a"};
    QTest::newRow("plugin_reload") << "plugin_reload" << k << true << QStringList {"plugins.handleReloading a"};
    QTest::newRow("plugin_option") << "plugin_option" << k << true << QStringList {"plugins.handleOption a"};
    // The password goes to the registry's FFI address book as a change followed by a push. The
    // rows after it show that nothing happens outside the main window or without a password.
    QTest::newRow("password to the address book") << "sync_peer_password_to_ab" << QByteArray(R"({"id":"1","password":"p"})") << true
                                                  << QStringList {"global ab.changePassword 1 p", "global ab.pushAb 0 0"};
    QTest::newRow("password, not the main window") << "sync_peer_password_to_ab" << QByteArray(R"({"id":"1","password":"p"})") << false << QStringList {};
    QTest::newRow("password missing") << "sync_peer_password_to_ab" << QByteArray(R"({"id":"1"})") << true << QStringList {};
    // The log is itself JSON inside a string. Its connId 3 must create a job table in the registry
    // FFI's file model, not in the session's own one.
    QTest::newRow("transfer log to the window's own model") << "cm_file_transfer_log"
                                                            << QByteArray(R"({"log":"{\"connId\":3,\"id\":1,\"totalSize\":10}"})") << true
                                                            << QStringList {"global cmFile jobs of 3"};
    QTest::newRow("unknown") << "no_such_event" << k << true << QStringList {};
}

// Builds two FFIs that share one recording shell and plugin port. The first is registered as the
// window's own. The second is the session whose listener dispatches the event. Calls made on the
// registered FFI's models are prefixed "global", so a call that reaches the wrong FFI changes the
// list and fails the compare.
void TestSessionModels::dispatcherRoutesEachEventToItsOwner()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, json);
    QFETCH(bool, mainWindow);
    QFETCH(QStringList, calls);

    auto log = std::make_shared<QStringList>();
    auto globalLog = std::make_shared<QStringList>();
    auto& reg = rx::SharedRegistry::instance();
    auto shell = std::make_shared<RecordingShell>(log);
    // The password rows depend on this flag.
    shell->mainWindow = mainWindow;
    const auto plugins = std::make_shared<RecordingPlugins>(log);
    // Builds fresh ports for each FFI, with the recording shell and plugins swapped in.
    const auto ports = [&shell, &plugins] {
        SessionPorts p = bridgeSessionPorts();
        p.shell = shell;
        p.plugins = plugins;
        return p;
    };

    // The window's own FFI, which two events are for.
    auto global = reg.put<FFI>(FFI::create(ports()));
    global->abModel = std::make_unique<RecordingAb>(globalLog, true);

    // The session's dispatcher-side models are replaced by recorders that write to the same log as
    // the shell and plugins.
    auto ffi = FFI::create(ports());
    ffi->ffiModel = std::make_unique<RecordingFfiModel>(ffi, ffi->sessionId, log);
    ffi->qualityMonitorModel = std::make_unique<RecordingQuality>(log);
    ffi->elevationModel = std::make_unique<RecordingElevation>(log);
    // A session's own copies of the window's models must not get them.
    ffi->abModel = std::make_unique<RecordingAb>(log, true);

    // An unknown name is logged at debug level. The test expects that exact message, and QtTest
    // fails if an expected message is never printed.
    if (name == QLatin1String("no_such_event"))
        QTest::ignoreMessage(QtDebugMsg, "Unknown event name: no_such_event");
    // The dispatch function is bound to this session and the peer id. Each call returns a task
    // that the test awaits.
    auto dispatch = ffi->ffiModel->startEventListener(ffi->sessionId, QStringLiteral("123456789"));
    testing::await(dispatch(eventOf(name, json)));
    // Needed because some handlers queue their work instead of running it inline. Without this,
    // their log lines would arrive after the compare.
    QCoreApplication::processEvents(); // what a handler queued
    QStringList all = *log;
    // Job tables are not logged, so their presence is turned into a line here: first the
    // session's, then the global log, then the global job table.
    if (ffi->cmFileModel->jobTable(3))
        all.append("cmFile jobs of 3");
    for (const QString& g : std::as_const(*globalLog))
        all.append("global " + g);
    if (global->cmFileModel->jobTable(3))
        all.append("global cmFile jobs of 3");
    QCOMPARE(all, calls);
}

void TestSessionModels::everyRouteIsListedOnce()
{
    QSet<QString> names;
    for (const auto& route : FfiModel::routes())
        names.insert(QString::fromLatin1(route.name));
    // Asserting both the count and the number of distinct names shows that none of the 43 route
    // names appears twice.
    QCOMPARE(FfiModel::routes().size(), size_t(43));
    QCOMPARE(names.size(), 43);
}

void TestSessionModels::serverAndChatEventsReachTheirModels()
{
    auto ffi = FFI::create(bridgeSessionPorts());
    auto dispatch = ffi->ffiModel->startEventListener(ffi->sessionId, QStringLiteral("123456789"));
    testing::await(dispatch(eventOf("on_voice_call_waiting", {})));
    // The three voice call events move the chat model through waiting, connected and back to not
    // started.
    QCOMPARE(ffi->chatModel->voiceCallStatus.value(), VoiceCallStatus::waitingForResponse);
    testing::await(dispatch(eventOf("on_voice_call_started", {})));
    QCOMPARE(ffi->chatModel->voiceCallStatus.value(), VoiceCallStatus::connected);
    testing::await(dispatch(eventOf("on_voice_call_closed", {})));
    QCOMPARE(ffi->chatModel->voiceCallStatus.value(), VoiceCallStatus::notStarted);
    testing::await(dispatch(eventOf("show_elevation", R"({"show":"true"})")));
    QVERIFY(ffi->serverModel->showElevation);
    // Only the text "true" turns the flag on. "yes" turns it off again.
    testing::await(dispatch(eventOf("show_elevation", R"({"show":"yes"})")));
    QVERIFY(!ffi->serverModel->showElevation);
    // An id that is no integer reaches no conversation.
    QTest::ignoreMessage(QtDebugMsg, "chat_server_mode dropped: id is not an integer: 5.5");
    testing::await(dispatch(eventOf("chat_server_mode", R"({"id":"5.5","text":"yo"})")));
    QVERIFY(ffi->chatModel->conversations().empty());
    // Nor does a client's message under the controlling side's own id.
    QTest::ignoreMessage(QtDebugMsg, "chat_server_mode dropped: the controlling side's id: -1");
    testing::await(dispatch(eventOf("chat_server_mode", R"({"id":"-1","text":"yo"})")));
    QVERIFY(ffi->chatModel->conversations().empty());
}

void TestSessionModels::sessionModelsTakeTheirEvents()
{
    auto ffi = FFI::create(bridgeSessionPorts());
    const QString peer = QStringLiteral("123456789");
    auto fingerprint = FingerprintState::init(peer);
    auto keyboardEnabled = KeyboardEnabledState::init(peer);
    auto cursorMoved = RemoteCursorMovedState::init(peer);
    // Unlike the three states above, the connection state is put into the registry by hand under
    // its peer tag.
    auto connection = rx::SharedRegistry::instance().put(std::make_shared<ConnectionTypeState>(), ConnectionTypeState::tag(peer));
    auto dispatch = ffi->ffiModel->startEventListener(ffi->sessionId, peer);

    // Flags come as the texts "true" and "false". They set the cached peer data and are also shown
    // as the words "secure" and "_relay" on the connection state.
    testing::await(dispatch(eventOf("connection_ready", R"({"secure":"true","direct":"false"})")));
    QVERIFY(ffi->ffiModel->cachedData.secure);
    QVERIFY(!ffi->ffiModel->cachedData.direct);
    QCOMPARE(connection->secure(), QStringLiteral("secure"));
    QCOMPARE(connection->direct(), QStringLiteral("_relay"));

    testing::await(dispatch(eventOf("fingerprint", R"({"fingerprint":"ab:cd"})")));
    QCOMPARE(fingerprint->value(), QStringLiteral("ab:cd"));
    // A fingerprint event without the key clears the state to an empty string rather than keeping
    // "ab:cd".
    testing::await(dispatch(eventOf("fingerprint", "{}")));
    QCOMPARE(fingerprint->value(), QString());

    testing::await(dispatch(eventOf("clipboard", R"({"content":"copied text"})")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied text"));

    // Keyboard and clipboard permissions are read separately. The keyboard flag is also copied to
    // the page's KeyboardEnabledState.
    testing::await(dispatch(eventOf("permission", R"({"keyboard":"false","clipboard":"true"})")));
    QVERIFY(!ffi->ffiModel->keyboard());
    QVERIFY(ffi->ffiModel->permissions.value("clipboard"));
    // The picture's cursor follows the permission.
    QVERIFY(!keyboardEnabled->value());
    testing::await(dispatch(eventOf("permission", R"({"keyboard":"true"})")));
    QVERIFY(keyboardEnabled->value());

    // A 2 x 1 cursor needs 2*1*4 = 8 colour values. The data arrives before the cursor_id event
    // that selects it, and that id is kept as the last cursor id in the cached data.
    testing::await(dispatch(cursorEvent("3", "2", "1", QString::fromLatin1(colors(8)))));
    testing::await(dispatch(eventOf("cursor_id", R"({"id":"3"})")));
    QVERIFY(ffi->cursorModel->hasCachedImage(3));
    QCOMPARE(ffi->ffiModel->cachedData.lastCursorId.value("id").toString(), QStringLiteral("3"));
    // The position is given in texts "40" and "50" and read as numbers. It also marks the peer's
    // cursor as moved.
    testing::await(dispatch(eventOf("cursor_position", R"({"x":"40","y":"50"})")));
    QCOMPARE(ffi->cursorModel->x(), 40.0);
    QCOMPARE(ffi->cursorModel->y(), 50.0);
    QVERIFY(cursorMoved->value());
    KeyboardEnabledState::remove(peer);
    RemoteCursorMovedState::remove(peer);

    // States a page registers are skipped once the page is gone.
    FingerprintState::remove(peer);
    rx::SharedRegistry::instance().remove<ConnectionTypeState>(ConnectionTypeState::tag(peer));
    testing::await(dispatch(eventOf("fingerprint", R"({"fingerprint":"x"})")));
    // With the states removed these events only update the FFI's own data: direct becomes true,
    // while nothing is written to the removed states.
    testing::await(dispatch(eventOf("connection_ready", R"({"secure":"false","direct":"true"})")));
    testing::await(dispatch(eventOf("permission", R"({"keyboard":"true"})")));
    QVERIFY(ffi->ffiModel->cachedData.direct);
}

void TestSessionModels::handlersDoNothingOnceTheirFfiIsGone()
{
    auto ffi = FFI::create(bridgeSessionPorts());
    auto dispatch = ffi->ffiModel->startEventListener(ffi->sessionId, QStringLiteral("1"));
    // Drops the test's reference before any event runs. The dispatcher must then finish a known
    // and an unknown event without crashing, using whatever it still holds.
    ffi.reset();
    testing::await(dispatch(eventOf("cursor_position", R"({"x":"1","y":"1"})")));
    testing::await(dispatch(eventOf("no_such_event", "{}")));
}

void TestSessionModels::cachedPeerDataRoundTrip()
{
    CachedPeerData d;
    d.peerInfo = QJsonObject {{"name", "peer_info"}, {"current_display", "0"}};
    d.addCursorData(QJsonObject {{"name", "cursor_data"}, {"id", "1"}});
    d.lastCursorId = QJsonObject {{"name", "cursor_id"}, {"id", "1"}};
    d.secure = true;
    const QString text = d.toString();
    // The text must open with updatePrivacyMode holding an empty object, even though the test
    // never sets it.
    QCOMPARE(text.left(text.indexOf(',')), QStringLiteral("{\"updatePrivacyMode\":{}"));
    // Each key must appear after the one before it, so toString writes the fields in this fixed
    // order.
    const QStringList keys {"updatePrivacyMode", "peerInfo", "cursorDataList", "lastCursorId", "secure", "direct"};
    int at = -1;
    for (const QString& key : keys) {
        const int next = text.indexOf('"' + key + "\":");
        QVERIFY2(next > at, qPrintable(key));
        at = next;
    }
    // Reading the text back gives an optional value. It must hold every field set above, with
    // direct left at false.
    const auto back = CachedPeerData::fromString(text);
    QVERIFY(back);
    QCOMPARE(back->peerInfo, d.peerInfo);
    QCOMPARE(back->cursorDataList, d.cursorDataList);
    QCOMPARE(back->lastCursorId, d.lastCursorId);
    QCOMPARE(back->secure, true);
    QCOMPARE(back->direct, false);
}

void TestSessionModels::cachedPeerDataRejectsMalformedRecords_data()
{
    QTest::addColumn<QString>("text");
    // A well-formed record with every key. Each row breaks exactly one thing in it, so a failure
    // points to the check that let that row through.
    const QString ok = R"({"updatePrivacyMode":{},"peerInfo":{},"cursorDataList":[],"lastCursorId":{},"secure":false,"direct":false})";
    QTest::newRow("not JSON") << "{nope";
    QTest::newRow("a list") << "[]";
    // No key is optional: an empty object fails just like a record missing only lastCursorId.
    QTest::newRow("empty object") << "{}";
    QTest::newRow("secure as text") << QString(ok).replace(R"("secure":false)", R"("secure":"false")");
    QTest::newRow("peerInfo as text") << QString(ok).replace(R"("peerInfo":{})", R"("peerInfo":"x")");
    QTest::newRow("list item not an object") << QString(ok).replace(R"("cursorDataList":[])", R"("cursorDataList":[1])");
    QTest::newRow("lastCursorId missing") << QString(ok).replace(R"("lastCursorId":{},)", "");
    QTest::newRow("direct null") << QString(ok).replace(R"("direct":false)", R"("direct":null)");
}

void TestSessionModels::cachedPeerDataRejectsMalformedRecords()
{
    QFETCH(QString, text);
    // Each failure prints a debug line starting with this prefix. The parse must return an empty
    // optional rather than a partly filled record.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Failed to parse CachedPeerData: "));
    QVERIFY(!CachedPeerData::fromString(text));
}

void TestSessionModels::cursorDataListKeepsTheLastPicturePerCursor()
{
    auto ffi = FFI::create(bridgeSessionPorts());
    // Fifty rounds of pictures for cursors "1" and "2". The list must keep one entry per cursor,
    // not 100.
    for (int round = 0; round < 50; ++round) {
        for (const char* id : {"1", "2"})
            testing::await(ffi->ffiModel->handleCursorData(cursorEvent(id, "1", "1", QString::fromLatin1(colors(4, round)))));
    }
    const QJsonArray list = ffi->ffiModel->cachedData.cursorDataList;
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).toObject().value("id").toString(), QStringLiteral("1"));
    // The entries keep the order each cursor was first seen. Each entry holds the colours of round
    // 49, its latest picture.
    QCOMPARE(list.at(1).toObject().value("colors").toString(), QString::fromLatin1(colors(4, 49)));
}

void TestSessionModels::viewStyleScale_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<int>("dw");
    QTest::addColumn<int>("dh");
    QTest::addColumn<double>("scale");
    // Adaptive takes the smaller of view/display on each axis. For example 1280/2560 = 0.5 against
    // 800/1440 ≈ 0.56, which gives 0.5.
    QTest::newRow("adaptive") << "adaptive" << 1280.0 << 800.0 << 2560 << 1440 << 0.5;
    // Here height gives 1000/1000 = 1 and width gives 1000/2000 = 0.5, so the smaller, 0.5, wins.
    QTest::newRow("adaptive, taller view") << "adaptive" << 1000.0 << 1000.0 << 2000 << 1000 << 0.5;
    // A zero view or display size would divide into 0 or infinity, and the scale falls back to 1.
    QTest::newRow("adaptive, no view") << "adaptive" << 0.0 << 800.0 << 2560 << 1440 << 1.0;
    QTest::newRow("adaptive, no display") << "adaptive" << 1280.0 << 800.0 << 0 << 1440 << 1.0;
    QTest::newRow("original") << "original" << 1280.0 << 800.0 << 2560 << 1440 << 1.0;
    // Any style other than "adaptive", including an empty one, gives scale 1.
    QTest::newRow("unknown") << "stretch" << 1280.0 << 800.0 << 2560 << 1440 << 1.0;
    QTest::newRow("empty") << "" << 1280.0 << 800.0 << 2560 << 1440 << 1.0;
}

void TestSessionModels::viewStyleScale()
{
    QFETCH(QString, style);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(int, dw);
    QFETCH(int, dh);
    QFETCH(double, scale);
    QCOMPARE(ViewStyle({style, w, h, dw, dh}).scale(), scale);
}

void TestSessionModels::viewStylesEqualToTwoDecimals()
{
    // Sizes differing only below the second decimal (0.001, 0.004) compare equal and hash alike. A
    // difference of 0.01, another style name or another display size breaks equality.
    const ViewStyle a {"adaptive", 1000.001, 600.004, 1920, 1080};
    QCOMPARE(a, (ViewStyle {"adaptive", 1000.0, 600.0, 1920, 1080}));
    QCOMPARE(qHash(a), qHash(ViewStyle {"adaptive", 1000.0, 600.0, 1920, 1080}));
    QVERIFY(!(a == ViewStyle {"adaptive", 1000.01, 600.0, 1920, 1080}));
    QVERIFY(!(a == ViewStyle {"original", 1000.0, 600.0, 1920, 1080}));
    QVERIFY(!(a == ViewStyle {"adaptive", 1000.0, 600.0, 1920, 1081}));
}

void TestSessionModels::cursorScale_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("asked");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("keyEnd");
    QTest::addColumn<int>("bytes");
    // A cursor shrunk to 32*0.25 = 8 pixels is raised so that its side is 12, which gives scale
    // 12/32 = 0.375. Its picture is then 12*12*4 bytes.
    QTest::newRow("32x32 at 0.25 grows to 12") << 32 << 32 << 0.25 << 0.375 << "_120000000_120000000" << 12 * 12 * 4;
    // At 0.5 the height would be 8*0.5 = 4. It is raised to 12, so the scale becomes 1.5 and the
    // width 64*1.5 = 96.
    QTest::newRow("64x8 at 0.5") << 64 << 8 << 0.5 << 1.5 << "_960000000_120000000" << 96 * 12 * 4;
    // A 6 x 6 cursor at the asked scale 1 is kept as it is, even though its side is under 12.
    QTest::newRow("6x6 at 1 stays") << 6 << 6 << 1.0 << 1.0 << "_60000000_60000000" << 6 * 6 * 4;
    QTest::newRow("32x32 at 2") << 32 << 32 << 2.0 << 2.0 << "_640000000_640000000" << 64 * 64 * 4;
}

void TestSessionModels::cursorScale()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, asked);
    QFETCH(double, scale);
    QFETCH(QString, keyEnd);
    QFETCH(int, bytes);
    QImage rgba(w, h, QImage::Format_RGBA8888);
    rgba.fill(Qt::red);
    // The source picture is built at scale 1 with hot spot (4, 2). The bytes come from bgraOf of
    // the same image.
    CursorData d("123456789", 65541, rgba, 1.0, CursorData::bgraOf(rgba), 4, 2, w, h);
    // Rescales the picture to the asked scale and returns its key. The key begins with the peer id
    // and the cursor id given to the constructor.
    const QString key = d.updateGetKey(asked);
    QCOMPARE(d.scale, scale);
    QVERIFY2(key.startsWith("123456789_65541_") && key.endsWith(keyEnd), qPrintable(key));
    QCOMPARE(d.data.size(), bytes);
    // The hot spot is scaled with the picture. In the first row it becomes (4*0.375, 2*0.375) =
    // (1.5, 0.75).
    QCOMPARE(d.hotX, 4 * scale);
    QCOMPARE(d.hotY, 2 * scale);
}

void TestSessionModels::cursorIdBeforeItsData()
{
    auto ffi = FFI::create(bridgeSessionPorts());
    QSignalSpy changed(ffi->cursorModel.get(), &CursorModel::changed);
    // An id with no picture cached only logs this warning. No changed signal is sent and the image
    // stays null.
    QTest::ignoreMessage(QtDebugMsg, "WARNING: updateCursorId 9, cache is null. without notifyListeners()");
    testing::await(ffi->cursorModel->updateCursorId(EventMap {{"name", "cursor_id"}, {"id", "9"}}));
    QCOMPARE(changed.count(), 0);
    QVERIFY(ffi->cursorModel->image().isNull());
    // Once data for id 9 arrives it becomes the current cursor and changed fires once. Every byte
    // of the 2 x 2 picture is 7, so the first pixel is (7, 7, 7, 7).
    testing::await(ffi->cursorModel->updateCursorData(cursorEvent("9", "2", "2", QString::fromLatin1(colors(16)))));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(ffi->cursorModel->image().size(), QSize(2, 2));
    QCOMPARE(ffi->cursorModel->image().pixelColor(0, 0), QColor(7, 7, 7, 7));
}

void TestSessionModels::hostileCursorDataIsDropped_data()
{
    // Every row breaks one rule of a cursor event: exactly width*height*4 colour values, each an
    // integer from 0 to 255, integer ids and sizes, a width and height that are positive and not
    // too large (1025 is refused), and numeric hot spots.
    QTest::addColumn<EventMap>("event");
    const QString four = QString::fromLatin1(colors(4));
    QTest::newRow("too few colors") << cursorEvent("1", "2", "2", four);
    QTest::newRow("too many colors") << cursorEvent("1", "1", "1", QString::fromLatin1(colors(5)));
    QTest::newRow("a color above 255") << cursorEvent("1", "1", "1", QStringLiteral("[1,2,3,256]"));
    QTest::newRow("a negative color") << cursorEvent("1", "1", "1", QStringLiteral("[1,2,3,-1]"));
    QTest::newRow("a fractional color") << cursorEvent("1", "1", "1", QStringLiteral("[1,2,3,4.5]"));
    QTest::newRow("a color as a word") << cursorEvent("1", "1", "1", QStringLiteral("[1,2,3,\"x\"]"));
    QTest::newRow("colors not a list") << cursorEvent("1", "1", "1", QStringLiteral("nope"));
    QTest::newRow("no colors") << cursorEvent("1", "1", "1", QVariant());
    QTest::newRow("id 1.5") << cursorEvent("1.5", "1", "1", four);
    QTest::newRow("id a word") << cursorEvent("one", "1", "1", four);
    QTest::newRow("width 0") << cursorEvent("1", "0", "1", QStringLiteral("[]"));
    QTest::newRow("width 1025") << cursorEvent("1", "1025", "1", four);
    QTest::newRow("height -1") << cursorEvent("1", "1", "-1", four);
    QTest::newRow("width 1.5") << cursorEvent("1", "1.5", "1", four);
    EventMap noHot = cursorEvent("1", "1", "1", four);
    noHot.insert("hotx", "left");
    QTest::newRow("hot spot a word") << noHot;
}

void TestSessionModels::hostileCursorDataIsDropped()
{
    QFETCH(EventMap, event);
    auto ffi = FFI::create(bridgeSessionPorts());
    // A valid 1 x 1 picture with every value 9 is set first. A dropped event must leave it in
    // place.
    testing::await(ffi->cursorModel->updateCursorData(cursorEvent("1", "1", "1", QString::fromLatin1(colors(4, 9)))));
    QSignalSpy changed(ffi->cursorModel.get(), &CursorModel::changed);
    // Each rejection logs a line with this prefix. The test then expects no changed signal and the
    // old pixel (9, 9, 9, 9).
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^cursor_data dropped: "));
    testing::await(ffi->cursorModel->updateCursorData(event));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(ffi->cursorModel->image().pixelColor(0, 0), QColor(9, 9, 9, 9));
}

void TestSessionModels::clearForgetsRegisteredCursors()
{
    auto log = std::make_shared<QStringList>();
    const auto cursors = std::make_shared<RecordingCursors>(log);
    SessionPorts ports = bridgeSessionPorts();
    ports.cursors = cursors;
    auto ffi = FFI::create(std::move(ports));
    ffi->cursorModel->setId("42");
    // A 16 x 16 picture needs 16*16*4 = 1024 colour values.
    testing::await(ffi->cursorModel->updateCursorData(cursorEvent("5", "16", "16", QString::fromLatin1(colors(16 * 16 * 4)))));
    CursorData* data = ffi->cursorModel->currentDataPtr();
    QVERIFY(data);
    const QString key = ffi->cursorModel->registerCursor(*data, 1.0);
    // Registering the same data twice returns the same key. The port sees only one register call,
    // sized 16x16.
    QCOMPARE(ffi->cursorModel->registerCursor(*data, 1.0), key);
    QCOMPARE(*log, QStringList {"cursors.register 42_5_160000000_160000000 16x16"});
    // Clearing deletes each registered key from the cursors port, empties the list of keys and
    // forgets the cached data for cursor 5.
    ffi->cursorModel->clear();
    QCOMPARE(log->last(), "cursors.delete " + key);
    QVERIFY(ffi->cursorModel->registeredKeys().isEmpty());
    QVERIFY(!ffi->cursorModel->hasCachedData(5));
    // The same picture in the next session of this peer is registered again.
    testing::await(ffi->cursorModel->updateCursorData(cursorEvent("5", "16", "16", QString::fromLatin1(colors(16 * 16 * 4)))));
    ffi->cursorModel->registerCursor(*ffi->cursorModel->currentDataPtr(), 1.0);
    // The log now holds register, delete and register again: 3 lines.
    QCOMPARE(log->count(), 3);
}

void TestSessionModels::peerMouseTakesControlAfterTwoSeconds()
{
    auto ffi = FFI::create(bridgeSessionPorts());
    CursorModel& c = *ffi->cursorModel;
    QVERIFY(!c.isPeerControlProtected());
    const EventMap at {{"name", "cursor_position"}, {"x", "5"}, {"y", "6"}};
    // A position reported by the peer while the local side has not moved gives this side mouse
    // control, without protecting the peer yet.
    testing::await(c.updateCursorPosition(at, "1"));
    QVERIFY(c.hasMouseControl());
    QVERIFY(!c.isPeerControlProtected());
    // After the test clock is moved, the same peer move takes mouse control away and starts
    // protecting the peer's control.
    c.setClockForTest(2500, 5000);
    testing::await(c.updateCursorPosition(at, "1"));
    QVERIFY(!c.hasMouseControl());
    QVERIFY(c.isPeerControlProtected());
    // With a later clock setting the protection has run out, so local input may take control
    // again.
    c.setClockForTest(4000, 1001);
    QVERIFY(!c.isPeerControlProtected());
}

void TestSessionModels::builtInCursors()
{
    const PredefinedCursor& dot = PredefinedCursor::preDefaultCursor();
    const PredefinedCursor& forbidden = PredefinedCursor::preForbiddenCursor();
    // The built-in cursors use the negative ids -1 and -2, which peer cursors in this file never
    // use.
    QCOMPARE(dot.id, -1);
    QCOMPARE(forbidden.id, -2);
    QVERIFY(dot.data && forbidden.data);
    // The dot is 32 x 32 with its hot spot in the centre (16, 16). Its data holds 32*32*4 bytes.
    // The forbidden cursor's hot spot sits on its left edge.
    QCOMPARE(dot.image.size(), QSize(32, 32));
    QCOMPARE(dot.data->hotX, 16.0);
    QCOMPARE(dot.data->hotY, 16.0);
    QCOMPARE(forbidden.data->hotX, 0.0);
    QCOMPARE(dot.data->data.size(), 32 * 32 * 4);
}

void TestSessionModels::customCursorsAtTheScreensRatio()
{
    // The function gives the screen's device pixel ratio, 2 here. It is used for each cursor made.
    QtCustomCursors cursors([] { return 2.0; });
    // Two pixels of BGRA: opaque red, then half-transparent blue.
    const QByteArray bgra("\x00\x00\xff\xff\xff\x00\x00\x80", 8);
    // A 2 x 1 picture with hot spot (2, 0) in picture pixels. At ratio 2 the hot spot becomes
    // (2/2, 0) = (1, 0), and the pixmap carries ratio 2.
    cursors.registerCursor("k", bgra, 2, 1, 2, 0);
    const auto cursor = cursors.cursor("k");
    QVERIFY(cursor);
    const QPixmap pixmap = cursor->pixmap();
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
    QCOMPARE(pixmap.size(), QSize(2, 1));
    QCOMPARE(cursor->hotSpot(), QPoint(1, 0));
    // The BGRA bytes are read in that order, so the first pixel comes out as opaque red and the
    // second keeps alpha 0x80.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.pixelColor(0, 0), QColor(255, 0, 0, 255));
    QCOMPARE(image.pixelColor(1, 0).alpha(), 0x80);
    // Too few bytes for the size: nothing is made.
    cursors.registerCursor("short", bgra, 4, 4, 0, 0);
    QVERIFY(!cursors.cursor("short"));
    cursors.deleteCursor("k");
    QVERIFY(!cursors.cursor("k"));
}

void TestSessionModels::painterFilter_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("quality");
    // A scale within 0.0005 of 1 is drawn without filtering. Just outside that, at 1.002, medium
    // filtering is used, and so is a shrink to 0.5 or growth to 10. At 12 the quality is high.
    QTest::newRow("1") << 1.0 << int(ImagePainter::FilterQuality::none);
    QTest::newRow("1.0005") << 1.0005 << int(ImagePainter::FilterQuality::none);
    QTest::newRow("0.9995") << 0.9995 << int(ImagePainter::FilterQuality::none);
    QTest::newRow("1.002") << 1.002 << int(ImagePainter::FilterQuality::medium);
    QTest::newRow("0.5") << 0.5 << int(ImagePainter::FilterQuality::medium);
    QTest::newRow("10") << 10.0 << int(ImagePainter::FilterQuality::medium);
    QTest::newRow("12") << 12.0 << int(ImagePainter::FilterQuality::high);
}

void TestSessionModels::painterFilter()
{
    QFETCH(double, scale);
    QFETCH(int, quality);
    QCOMPARE(int(ImagePainter::filterQuality(scale)), quality);
    // And the painting follows it: black and white columns drawn without
    // filtering stay black and white, filtered they blend at the edges.
    QImage stripes(64, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // The target is as wide as the scaled stripes, rounded up. For example 64*1.002 = 64.128 gives
    // 65 columns. Only row 1 is read below.
    QImage target(int(std::ceil(64 * scale)), 2, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter p(&target);
    ImagePainter {&stripes, 0, 0, scale}.paint(p);
    p.end();
    int blended = 0;
    for (int x = 0; x < target.width(); ++x) {
        const int grey = qRed(target.pixel(x, 1));
        blended += grey != 0 && grey != 255 ? 1 : 0;
    }
    // Any grey value between black and white shows that columns were blended. There must be such
    // values exactly when filtering is on.
    QCOMPARE(blended > 0, quality != int(ImagePainter::FilterQuality::none));
}

void TestSessionModels::painterDrawsTheFrameScaledAndPlaced()
{
    // An 8 x 4 frame, red on the left half and blue on the right, drawn at
    // scale 2 with its corner at (3, 1) in picture pixels: (6, 2) on the
    // target, 16 x 8 large.
    QImage frame(8, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            frame.setPixel(x, y, x < 4 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    QImage target(30, 12, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter p(&target);
    ImagePainter {&frame, 3.7, 1.2, 2.0}.paint(p);
    p.end();
    // The frame covers x 6 to 21 and y 2 to 9. So (4, 5) is left of it, (8, 5) is in the red half
    // (6 to 13), (18, 5) is in the blue half (14 to 21), (18, 1) is above it and (23, 5) is right
    // of it.
    QCOMPARE(target.pixel(4, 5), qRgb(0, 0, 0));
    QCOMPARE(target.pixel(8, 5), qRgb(255, 0, 0));
    QCOMPARE(target.pixel(18, 5), qRgb(0, 0, 255));
    QCOMPARE(target.pixel(18, 1), qRgb(0, 0, 0));
    QCOMPARE(target.pixel(23, 5), qRgb(0, 0, 0));

    // At scale 1 every pixel is the frame's own.
    QImage same(8, 4, QImage::Format_RGB32);
    QPainter q(&same);
    ImagePainter {&frame, 0, 0, 1.0}.paint(q);
    q.end();
    QCOMPARE(same, frame);

    // Nothing for a position that is not a number.
    QImage untouched(20, 10, QImage::Format_RGB32);
    untouched.fill(Qt::black);
    QPainter r(&untouched);
    // A NaN x position draws nothing, so the target keeps its black fill.
    ImagePainter {&frame, std::nan(""), 0, 1}.paint(r);
    r.end();
    QCOMPARE(untouched.pixel(0, 0), qRgb(0, 0, 0));
}

void TestSessionModels::painterCoveredRect_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("covered");
    // An 8 x 4 frame.
    QTest::newRow("scale 1") << 0.0 << 0.0 << 1.0 << QRect(0, 0, 8, 4);
    // The corner is truncated before scaling: 3.7 and 1.2 become 3 and 1, times 2 is (6, 2). The
    // size is 8*2 by 4*2.
    QTest::newRow("scale 2, corner truncated") << 3.7 << 1.2 << 2.0 << QRect(6, 2, 16, 8);
    // The frame runs from x 0.5 to 4.5 and y 0 to 2. Only whole pixels count, so x 1 to 3 is kept
    // and the half-covered pixels at 0 and 4 are left out.
    QTest::newRow("half: partly covered edges left out") << 1.0 << 0.0 << 0.5 << QRect(1, 0, 3, 2);
    QTest::newRow("off to the left") << -3.0 << 0.0 << 1.0 << QRect(-3, 0, 8, 4);
    QTest::newRow("position not a number") << std::nan("") << 0.0 << 1.0 << QRect();
    // At 0.1 the frame is 0.8 x 0.4 pixels and covers no whole pixel, so the rect is empty, as it
    // is for a NaN position.
    QTest::newRow("too small to cover a pixel") << 0.0 << 0.0 << 0.1 << QRect();
}

void TestSessionModels::painterCoveredRect()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, scale);
    QFETCH(QRect, covered);
    QImage frame(8, 4, QImage::Format_RGB32);
    frame.fill(Qt::red);
    const ImagePainter painter {&frame, x, y, scale};
    // Pixels outside the rect are not checked: they may be partly painted or black.
    QCOMPARE(painter.coveredRect(), covered);
    // Every pixel said to be covered is the frame's after painting.
    if (!covered.isEmpty()) {
        QImage target(40, 20, QImage::Format_RGB32);
        target.fill(Qt::black);
        QPainter p(&target);
        painter.paint(p);
        p.end();
        for (int py = 0; py < target.height(); ++py)
            for (int px = 0; px < target.width(); ++px)
                if (covered.contains(px, py))
                    QCOMPARE(target.pixel(px, py), qRgb(255, 0, 0));
    }
    // With no image the covered rect is not even valid.
    QVERIFY(!(ImagePainter {nullptr, 0, 0, 1}).coveredRect().isValid());
}

QTEST_MAIN(TestSessionModels)
#include "test_session_models.moc"
