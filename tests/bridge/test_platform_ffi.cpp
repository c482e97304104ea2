// The loader end to end over the stand-in core: the start-up sequence under
// a role name, the global event stream with its handler registry and
// fallback, frames, translation. The role comes from PFFI_ROLE (default
// "main") and PFFI_WINDOW_ID, so one program covers every role.
#include "await_task.h"
#include "platform_ffi_access.h"
#include "standin_core.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorosignal.h>

namespace {

// Collects every message text once initTestCase has installed captureMessages; tests clear it
// before an injection when they must see only the lines that injection produced.
QStringList g_debugLines;

// Takes over from Qt's own handler, so messages of every type are kept here and not printed, and
// their type and context are dropped.
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_debugLines.append(text);
}

// Keeps capture order, so a test can count the matches or pick the first one; gives an empty list
// when nothing matches.
QStringList linesStartingWith(const QString& prefix)
{
    QStringList out;
    for (const QString& line : g_debugLines) {
        if (line.startsWith(prefix))
            out.append(line);
    }
    return out;
}

QString role()
{
    // An unset or empty PFFI_ROLE both fall back to "main".
    const QString r = qEnvironmentVariable("PFFI_ROLE");
    return r.isEmpty() ? QStringLiteral("main") : r;
}

bool expectNoFrameFetch()
{
    // Only the exact value "noframe" selects the run with the core that lacks session_get_rgba;
    // any other value runs the normal tests.
    return qEnvironmentVariable("PFFI_EXPECT") == QLatin1String("noframe");
}

QString argText(const QJsonObject& call, int i)
{
    // Each journal argument is an object whose "hex" field holds the argument's bytes in hex,
    // decoded here and read as UTF-8; an index past the end yields an empty string.
    return QString::fromUtf8(QByteArray::fromHex(
        call.value(QStringLiteral("args")).toArray().at(i).toObject().value(QStringLiteral("hex")).toString().toLatin1()));
}

// The argument the instance opened its global stream with.
QString streamArgument()
{
    // Only "remote" carries the window ID, as raw environment text: PFFI_WINDOW_ID=7 gives
    // "remote,7", and an unset variable gives "remote,". Every other role is passed by name alone.
    return role() == QLatin1String("remote") ? QStringLiteral("remote,") + qEnvironmentVariable("PFFI_WINDOW_ID") : role();
}

// Sends an event to the global stream opened under this instance's role.
void inject(const QByteArray& json)
{
    // A QCOMPARE in a void helper only returns from the helper on a mismatch; the failure is
    // recorded, but the calling test goes on to its own checks.
    QCOMPARE(StandinCore::instance().injectGlobalEvent(streamArgument().toUtf8().constData(), json), 1);
}

// Lets every queued event and the handler tasks it started run.
void settle()
{
    // qWait spins the Qt event loop for at least a millisecond after drainCore, so handler
    // coroutines resumed through queued work get to run before the test checks.
    drainCore();
    QTest::qWait(1);
}

} // namespace

// Lets a waiting handler go on when the test says so.
class Gate : public QObject {
    Q_OBJECT
signals:
    // A handler co_awaits this signal through qCoro; one emit resumes every handler waiting on it
    // at that moment.
    void opened();
};

// The slots run in declared order against the one platformFFI() that initTestCase starts, so
// registrations stay for later tests: badEventsPrintAndReachNoHandler needs the fallback that
// fallback() installs.
class TestPlatformFfi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startUpSequence();
    void frameFetchMissing();

    void unclaimedEventsAreDroppedWithoutFallback();
    void handlersRunInRegistrationOrder();
    void secondRegistrationUnderTheSameNameIsRefused();
    void fallback_data();
    void fallback();
    void badEventsPrintAndReachNoHandler_data();
    void badEventsPrintAndReachNoHandler();
    void failingHandlerStopsTheRest();
    void eventsInterleaveButHandlersOfOneEventDoNot();
    void frames();
    void translateAndLocale();
    void invokeMethodCompletesLater();

private:
    // Its path becomes TESSARO_STATE_DIR; the folder is removed when the test object is destroyed.
    QTemporaryDir m_state;
    // The Documents folder the device source reports and the start-up is expected to pass to
    // main_init; left empty when PFFI_NO_DOCUMENTS is set.
    QString m_documents;
    // Compact JSON of each event the fallback callback receives; nothing is added before
    // fallback() installs that callback.
    QStringList m_fallbackSeen;
};

void TestPlatformFfi::initTestCase()
{
    QVERIFY(m_state.isValid());
    // Set before init so the start-up reads this temporary folder as its state directory.
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(m_state.path()));
    m_documents = m_state.path() + QStringLiteral("/Documents");
    // Turns on the journal whose calls() startUpSequence reads back to check the order of the
    // start-up calls.
    StandinCore::instance().enableJournal(true);

    PlatformFFI::DeviceSource source;
    // The main role gets a name source that throws, so the start-up must log the device-info
    // failure and go on with the name "unknown".
    if (role() == QLatin1String("main")) {
        source.computerName = []() -> QString { throw std::runtime_error("no name here"); };
    } else {
        source.computerName = [] { return QStringLiteral("office-pc"); };
    }
    // Without a Documents folder the source throws and the expected folder becomes empty, which
    // startUpSequence checks in both the main_init argument and documentsDir().
    if (qEnvironmentVariableIsSet("PFFI_NO_DOCUMENTS")) {
        m_documents.clear();
        source.documentsFolder = []() -> QString { throw std::runtime_error("no Documents folder"); };
    } else {
        source.documentsFolder = [this] { return m_documents; };
    }
    // A start-up step that the core refuses ends the start-up there.
    const QByteArray failing = qgetenv("PFFI_FAIL");
    // PFFI_FAIL names a core operation, for example main_device_id, and the next call to it is
    // refused with E_START.
    if (!failing.isEmpty())
        StandinCore::instance().failNext(failing.constData(), "E_START", "refused");
    // Read back unchanged through osBuildNumber() in startUpSequence.
    source.windowsBuildNumber = [] { return 19045; };
    platformFFI().setDeviceSource(source);

    // Installed before init so the start-up's own log lines are captured too.
    qInstallMessageHandler(captureMessages);
    // qEnvironmentVariableIntValue gives 0 when PFFI_WINDOW_ID is unset or not a number.
    testing::await(platformFFI().init(role(), qEnvironmentVariableIntValue("PFFI_WINDOW_ID")));
    drainCore();
}

void TestPlatformFfi::startUpSequence()
{
    if (expectNoFrameFetch())
        QSKIP("covered by frameFetchMissing");
    const QString r = role();
    // Matches the device source above: the throwing main source falls back to "unknown".
    const QString name = r == QLatin1String("main") ? QStringLiteral("unknown") : QStringLiteral("office-pc");
    const QString streamArg = streamArgument();

    // Each entry is a journal op followed by its first argument; the cm role has cm_init straight
    // after the stream opens.
    QStringList expected {QStringLiteral("start_global_event_stream ") + streamArg};
    if (r == QLatin1String("cm"))
        expected << QStringLiteral("cm_init");
    // main_set_home_dir carries an argument that decodes to empty text, hence the trailing space
    // with nothing after it.
    expected << QStringLiteral("main_device_id ") + name << QStringLiteral("main_device_name ") + name
             << QStringLiteral("main_set_home_dir ") << QStringLiteral("main_init ") + m_documents;
    const QString failing = qEnvironmentVariable("PFFI_FAIL");
    if (!failing.isEmpty()) {
        // Drops entries from the end until the refused op is last: PFFI_FAIL=main_device_name for
        // "main" leaves the stream, main_device_id and main_device_name, since the refused call is
        // journaled but nothing after it runs. A name not in the list empties it.
        while (!expected.isEmpty() && !expected.last().startsWith(failing + QLatin1Char(' ')) && expected.last() != failing)
            expected.removeLast();
    }

    QStringList got;
    // Rebuilds each journaled call in the same "op argument" form as the expected list; a call
    // with no arguments is the op alone.
    for (const QJsonValue& v : StandinCore::instance().calls()) {
        const QJsonObject call = v.toObject();
        QString line = call.value(QStringLiteral("op")).toString();
        if (!call.value(QStringLiteral("args")).toArray().isEmpty())
            line += QLatin1Char(' ') + argText(call, 0);
        got.append(line);
    }
    QCOMPARE(got, expected);

    QCOMPARE(linesStartingWith(QStringLiteral("initializing FFI ")), QStringList {QStringLiteral("initializing FFI ") + r});
    // %2 is used twice, so both the ID and the name fields carry the same device name.
    QCOMPARE(linesStartingWith(QStringLiteral("_appType:")),
             QStringList {QStringLiteral("_appType:%1,info1-id:%2,info2-name:%2,dir:%3").arg(r, name, m_documents)});
    // Only the main role's name source throws, so only it logs this line, and only once.
    QCOMPARE(linesStartingWith(QStringLiteral("get windows device info failed: ")).size(), r == QLatin1String("main") ? 1 : 0);
    const QStringList initFailed = linesStartingWith(QStringLiteral("initialize failed: "));
    if (failing.isEmpty()) {
        QVERIFY(initFailed.isEmpty());
    } else {
        QCOMPARE(initFailed.size(), 1);
        QVERIFY(initFailed.at(0).contains(QLatin1String("refused")));
    }
    QCOMPARE(linesStartingWith(QStringLiteral("Failed to get documents directory: ")).size(),
             qEnvironmentVariableIsSet("PFFI_NO_DOCUMENTS") ? 1 : 0);
    // Empty when PFFI_NO_DOCUMENTS is set, since m_documents was cleared to match.
    QCOMPARE(platformFFI().documentsDir(), m_documents);
    QCOMPARE(platformFFI().osBuildNumber(), 19045);
}

void TestPlatformFfi::frameFetchMissing()
{
    if (!expectNoFrameFetch())
        QSKIP("needs the core without session_get_rgba");
    // The start-up stops at binding and names the missing session_get_rgba symbol in its one
    // failure line.
    QCOMPARE(linesStartingWith(QStringLiteral("initialize failed: ")).size(), 1);
    QVERIFY(linesStartingWith(QStringLiteral("initialize failed: ")).at(0).contains(QLatin1String("session_get_rgba")));
    // No binding, no stream, no start-up calls.
    QVERIFY(!platformFFI().ffiBind.isBound());
    // An empty journal shows that no start-up call reached the core.
    QVERIFY(StandinCore::instance().journal().isEmpty());
    // An unbound binding must fail with BridgeError NOT_INITIALIZED rather than answer; reaching
    // QFAIL means it answered.
    try {
        testing::await(platformFFI().ffiBind.mainGetMyId());
        QFAIL("an unbound binding answered");
    } catch (const BridgeError& e) {
        QCOMPARE(e.code(), QStringLiteral("NOT_INITIALIZED"));
    }
    // Without a binding no frame is handed out, even for an unknown session.
    QVERIFY(!platformFFI().getRgba(QUuid::createUuid(), 16));
}

void TestPlatformFfi::unclaimedEventsAreDroppedWithoutFallback()
{
    if (expectNoFrameFetch())
        QSKIP("no stream without a binding");
    // Runs before fallback() installs a callback, so an event with no handler must leave no log
    // line at all.
    g_debugLines.clear();
    inject("{\"name\":\"nobody_listens\"}");
    settle();
    QVERIFY(g_debugLines.isEmpty());
}

void TestPlatformFfi::handlersRunInRegistrationOrder()
{
    if (expectNoFrameFetch())
        QSKIP("no stream without a binding");
    QStringList ran;
    // Three handlers under one event name, each with its own handler name.
    for (const char* h : {"first", "second", "third"}) {
        const QString handler = QString::fromLatin1(h);
        QVERIFY(platformFFI().registerEventHandler(QStringLiteral("ordered"), handler,
                                                   [&ran, handler](const EventMap& e) -> QCoro::Task<void> {
                                                       ran.append(handler + QLatin1Char(':') + e.value(QStringLiteral("v")).toString());
                                                       co_return;
                                                   }));
    }
    // A registration logs "registerEventHandler <event> <handler>".
    QVERIFY(g_debugLines.contains(QStringLiteral("registerEventHandler ordered second")));
    inject("{\"name\":\"ordered\",\"v\":\"1\"}");
    settle();
    // Every handler saw the same event and they ran first to third, as registered.
    QCOMPARE(ran, (QStringList {"first:1", "second:1", "third:1"}));
}

void TestPlatformFfi::secondRegistrationUnderTheSameNameIsRefused()
{
    if (expectNoFrameFetch())
        QSKIP("no stream without a binding");
    QStringList ran;
    // Builds a handler that records the given tag, so the test can tell which registration ran.
    auto handler = [&ran](const QString& tag) {
        return [&ran, tag](const EventMap&) -> QCoro::Task<void> {
            ran.append(tag);
            co_return;
        };
    };
    QVERIFY(platformFFI().registerEventHandler(QStringLiteral("theme"), QStringLiteral("theme"), handler("a")));
    // The same event and handler name a second time is refused and leaves the first handler in
    // place, so only "a" runs below.
    QVERIFY(!platformFFI().registerEventHandler(QStringLiteral("theme"), QStringLiteral("theme"), handler("b")));
    inject("{\"name\":\"theme\",\"dark\":\"true\"}");
    settle();
    QCOMPARE(ran, QStringList {"a"});
}

void TestPlatformFfi::fallback_data()
{
    QTest::addColumn<QByteArray>("event");
    QTest::addColumn<bool>("toFallback");

    // "emptied" has had its only handler removed, so it reaches the fallback like a name that was
    // never registered.
    QTest::newRow("emptied entry") << QByteArray("{\"name\":\"emptied\"}") << true;
    QTest::newRow("no name") << QByteArray("{\"id\":\"1\"}") << true;
    QTest::newRow("unknown name") << QByteArray("{\"name\":\"peer_info\"}") << true;
    // A name with a live handler never reaches the fallback.
    QTest::newRow("registered name") << QByteArray("{\"name\":\"claimed\"}") << false;
}

void TestPlatformFfi::fallback()
{
    if (expectNoFrameFetch())
        QSKIP("no stream without a binding");
    QFETCH(QByteArray, event);
    QFETCH(bool, toFallback);

    // QTest calls fallback() once per data row; the static keeps the registrations and the
    // callback to the first row.
    static bool registered = false;
    if (!registered) {
        registered = true;
        auto nothing = [](const EventMap&) -> QCoro::Task<void> { co_return; };
        platformFFI().registerEventHandler(QStringLiteral("emptied"), QStringLiteral("h"), nothing);
        // Leaves "emptied" registered with no handlers, the case the first row checks.
        platformFFI().unregisterEventHandler(QStringLiteral("emptied"), QStringLiteral("h"));
        QVERIFY(g_debugLines.contains(QStringLiteral("unregisterEventHandler emptied h")));
        platformFFI().registerEventHandler(QStringLiteral("claimed"), QStringLiteral("h"), nothing);
        // The fallback stays installed for every later test.
        testing::await(platformFFI().setEventCallback([this](const EventMap& e) -> QCoro::Task<void> {
            // QJsonObject sorts its keys, but each row's event has a single key and string values,
            // so the compact text equals the injected bytes exactly.
            m_fallbackSeen.append(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(e)).toJson(QJsonDocument::Compact)));
            co_return;
        }));
    }
    m_fallbackSeen.clear();
    inject(event);
    settle();
    QCOMPARE(m_fallbackSeen, toFallback ? QStringList {QString::fromUtf8(event)} : QStringList());
}

void TestPlatformFfi::badEventsPrintAndReachNoHandler_data()
{
    QTest::addColumn<QByteArray>("text");
    // None of these is a JSON object: an array, truncated text, and a bare JSON string.
    QTest::newRow("JSON array") << QByteArray("[1,2]");
    QTest::newRow("not JSON") << QByteArray("{\"name\":");
    QTest::newRow("JSON text") << QByteArray("\"theme\"");
}

void TestPlatformFfi::badEventsPrintAndReachNoHandler()
{
    if (expectNoFrameFetch())
        QSKIP("no stream without a binding");
    QFETCH(QByteArray, text);
    m_fallbackSeen.clear();
    g_debugLines.clear();
    inject(text);
    settle();
    // Each bad text prints exactly one decode failure line.
    QCOMPARE(linesStartingWith(QStringLiteral("json.decode fail(): ")).size(), 1);
    QVERIFY(m_fallbackSeen.isEmpty());
    // The stream goes on.
    inject("{\"name\":\"after_bad\"}");
    settle();
    QCOMPARE(m_fallbackSeen.size(), 1);
}

void TestPlatformFfi::failingHandlerStopsTheRest()
{
    if (expectNoFrameFetch())
        QSKIP("no stream without a binding");
    QStringList ran;
    platformFFI().registerEventHandler(QStringLiteral("fails"), QStringLiteral("one"),
                                       [&ran](const EventMap&) -> QCoro::Task<void> {
                                           ran.append(QStringLiteral("one"));
                                           // The co_return after the throw makes the lambda a
                                           // coroutine, which a Task-returning lambda with only a
                                           // throw would not be.
                                           throw BridgeError(QStringLiteral("E_H"), QStringLiteral("handler broke"));
                                           co_return;
                                       });
    platformFFI().registerEventHandler(QStringLiteral("fails"), QStringLiteral("two"),
                                       [&ran](const EventMap&) -> QCoro::Task<void> {
                                           ran.append(QStringLiteral("two"));
                                           co_return;
                                       });
    m_fallbackSeen.clear();
    g_debugLines.clear();
    inject("{\"name\":\"fails\"}");
    settle();
    // "two" is registered after "one" and never runs once "one" throws.
    QCOMPARE(ran, QStringList {"one"});
    // A claimed event that fails does not fall through to the fallback.
    QVERIFY(m_fallbackSeen.isEmpty());
    // The handler's error is logged under the same prefix as a text that is not JSON, with the
    // error message in it.
    const QStringList lines = linesStartingWith(QStringLiteral("json.decode fail(): "));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.at(0).contains(QLatin1String("handler broke")));
}

void TestPlatformFfi::eventsInterleaveButHandlersOfOneEventDoNot()
{
    if (expectNoFrameFetch())
        QSKIP("no stream without a binding");
    // Both handlers capture the gate and the trace by reference, so the test waits for them before
    // returning.
    Gate gate;
    QStringList trace;
    platformFFI().registerEventHandler(QStringLiteral("slow"), QStringLiteral("a"),
                                       [&trace, &gate](const EventMap& e) -> QCoro::Task<void> {
                                           const QString n = e.value(QStringLiteral("n")).toString();
                                           trace.append(QStringLiteral("a start ") + n);
                                           // Handler "a" stops here until the gate opens, holding
                                           // up "b" for the same event.
                                           co_await qCoro(&gate, &Gate::opened);
                                           trace.append(QStringLiteral("a end ") + n);
                                       });
    platformFFI().registerEventHandler(QStringLiteral("slow"), QStringLiteral("b"),
                                       [&trace](const EventMap& e) -> QCoro::Task<void> {
                                           trace.append(QStringLiteral("b start ") + e.value(QStringLiteral("n")).toString());
                                           co_return;
                                       });
    inject("{\"name\":\"slow\",\"n\":\"1\"}");
    inject("{\"name\":\"slow\",\"n\":\"2\"}");
    // The second event's handler starts while the first one still waits,
    // and neither event has reached its second handler.
    QVERIFY(spinUntil([&] { return trace.size() == 2; }));
    // Settling again adds nothing: "b" has started for neither event while both "a" handlers wait.
    settle();
    QCOMPARE(trace, (QStringList {"a start 1", "a start 2"}));

    // A single emit resumes the "a" handler of both events.
    emit gate.opened();
    // Six entries: the start and end of "a" and the start of "b", for each of the two events.
    QVERIFY(spinUntil([&] { return trace.size() == 6; }));
    auto at = [&](const char* s) { return trace.indexOf(QString::fromLatin1(s)); };
    // Within one event "b" starts only after "a" has ended, whatever the order across events.
    QVERIFY(at("a end 1") < at("b start 1"));
    QVERIFY(at("a end 2") < at("b start 2"));
}

void TestPlatformFfi::frames()
{
    if (expectNoFrameFetch())
        QSKIP("covered by frameFetchMissing");
    const QUuid session = QUuid::createUuid();
    // The session's UUID without braces is the key the core's frame and event calls use.
    const QString key = session.toString(QUuid::WithoutBraces);
    platformFFI().ffiBind.sessionAddSync(session, QStringLiteral("123456789"), false, false, false, {}, false, {});

    // No frame yet.
    QCOMPARE(platformFFI().getRgbaSize(session), 0ULL);
    QVERIFY(!platformFFI().getRgba(session, 16));

    // A 2 by 3 frame of 4-byte pixels, 24 bytes in all, each pixel's last byte 255.
    const uint8_t bgra[2 * 3 * 4] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255};
    QCOMPARE(StandinCore::instance().pushFrame(key, 2, 3, bgra), 1);
    const quint64 size = platformFFI().getRgbaSize(session);
    // 2 × 3 × 4 = 24 bytes.
    QCOMPARE(size, 2ULL * 3 * 4);
    const auto view = platformFFI().getRgba(session, size);
    QVERIFY(view);
    // The view holds the pushed bytes unchanged, with no reordering of channels.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(view->data()), int(view->size())),
             QByteArray(reinterpret_cast<const char*>(bgra), sizeof(bgra)));

    // Consuming the frame leaves none to read, so the size returns to 0.
    platformFFI().nextRgba(session);
    QCOMPARE(platformFFI().getRgbaSize(session), 0ULL);
    QVERIFY(!platformFFI().getRgba(session, size));

    // Cleared so that the last journal entry is the texture registration.
    StandinCore::instance().clearJournal();
    platformFFI().registerTexture(session, 0);
    const QJsonObject call = StandinCore::instance().calls().last().toObject();
    QCOMPARE(call.value(QStringLiteral("op")).toString(), QStringLiteral("session_register_texture"));
    // The texture argument 0 is journaled as the text "0" in the second argument's "value" field.
    QCOMPARE(call.value(QStringLiteral("args")).toArray().at(1).toObject().value(QStringLiteral("value")).toString(),
             QStringLiteral("0"));
}

void TestPlatformFfi::translateAndLocale()
{
    if (expectNoFrameFetch())
        QSKIP("no binding");
    QCOMPARE(platformFFI().translate(QStringLiteral("Settings"), QStringLiteral("zh-CN")), QStringLiteral("设置"));
    // A key with no translation comes back unchanged, as does text asked for in a locale it does
    // not belong to.
    QCOMPARE(platformFFI().translate(QStringLiteral("No such key"), QStringLiteral("zh-CN")), QStringLiteral("No such key"));
    QCOMPARE(platformFFI().translate(QStringLiteral("连接"), QStringLiteral("en-US")), QStringLiteral("连接"));
    QVERIFY(!localeName().isEmpty());
    // Both calls return the same object, so localeName() hands out a reference to one stored
    // value.
    QCOMPARE(&localeName(), &localeName());
}

void TestPlatformFfi::invokeMethodCompletesLater()
{
    // Not skipped in the noframe run, since it needs no binding.
    QCoro::Task<bool> task = platformFFI().invokeMethod();
    // The task is not ready right after the call, so its result only arrives when it is awaited;
    // the result is false.
    QVERIFY(!task.isReady());
    QCOMPARE(testing::await(std::move(task)), false);
}

QTEST_GUILESS_MAIN(TestPlatformFfi)
#include "test_platform_ffi.moc"
