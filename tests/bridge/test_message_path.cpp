// The core's message path as a broken or hostile core would use it: message
// objects that hold themselves, nest a million deep, lie about their length
// or are too large for a Qt container; the post function's answers; and
// listener code that throws what it likes. Also the order in which messages
// reach their listeners beside the UI's own posted events.
#include "await_task.h"
#include "brisko_impl.h"
#include "brisko_platform.h"
#include "message_pool.h"
#include "standin_core.h"

#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

// Exercises the bridge's receive-port path with Qt Test: each case builds message objects in the
// member MessagePool and hands them to MessageValue::fromObject or ReceivePorts::post, then checks
// what is copied, taken, refused, released or delivered. init builds a fresh BriskoImpl whose
// symbols all resolve in the freshly reset StandinCore, and cleanup calls drainCore before
// destroying that instance. heldCall and outcomeOf open a port for one call and fold its value or
// BridgeError into a single comparable string. The two listeners stand in for port owners: one
// throws on every message, and the other logs each message so that deliveryOrder and the
// nested-loop test can compare the log with an expected order. The two metatype declarations let
// raw object and counter pointers travel through data-table columns.
Q_DECLARE_METATYPE(const MessageObject*)
Q_DECLARE_METATYPE(int*)

namespace {

// A name list holding only its terminating null, so the descriptor built from it describes an
// operation with no arguments.
const char* const kNoArgs[] = {nullptr};
const OpDescriptor kHeldCall {"held_call", kNoArgs, 0};

// An async call whose port the test answers itself, through the post
// function, instead of the core.
QCoro::Task<QString> heldCall(BriskoPlatform& platform, qint64* port)
{
    // post and lentBuffers read *port as soon as heldCall returns, so this callback must have
    // stored the port before the coroutine first suspends below.
    ReplyAwaiter awaiter = platform.executeNormal(kHeldCall, [port](int64_t p) { *port = p; });
    // Suspends until a message reaches the port; in these tests that message always comes from the
    // test's own ReceivePorts::post.
    MessageValue reply = co_await awaiter.reply();
    // An error reply such as [1, "E_CORE", "lost", null] leaves this coroutine as a BridgeError,
    // which outcomeOf turns into "error: E_CORE: lost".
    co_return BriskoImpl::wire2api_String(BriskoPlatform::takeSingleReply(std::move(reply)));
}

// "value: v" or "error: CODE: message".
QString outcomeOf(QCoro::Task<QString>&& task)
{
    // testing::await runs the task to its end. Only BridgeError is caught, so any other exception
    // fails the test that called this.
    try {
        return QStringLiteral("value: ") + testing::await(std::move(task));
    } catch (const BridgeError& e) {
        return QStringLiteral("error: ") + e.code() + QStringLiteral(": ") + e.message();
    }
}

// A port owner that fails in a way no caller expects.
class ThrowingListener final : public PortListener {
public:
    // Throws a plain int rather than a std::exception, so the port path has to survive a value it
    // cannot describe; portListenerThrows expects one "unknown error" line per message.
    void onPortMessage(MessageValue&&) override
    {
        // Counted before the throw, so the test can see that the second message still reached the
        // listener after the first one threw.
        ++calls;
        throw 42;
    }
    int calls = 0;
};

// Writes down the text of every message its port gets, and runs `onMessage`
// (when set) after each.
class RecordingListener final : public PortListener {
public:
    // Only a reference to the log is kept, so the list must outlive the listener; both tests that
    // use it keep the two as locals of the same scope.
    explicit RecordingListener(QStringList& log) :
        log_(log) { }
    void onPortMessage(MessageValue&& message) override
    {
        // Text messages are logged as their bare text, so a "1" posted by postFromCore is logged
        // as "1" rather than in its printed form.
        log_.append(message.isText() ? message.toText() : message.toString());
        // Receives the entry just appended; the nested-loop test uses it to start a nested event
        // loop from inside delivery.
        if (onMessage)
            onMessage(log_.last());
    }
    std::function<void(const QString&)> onMessage;

private:
    QStringList& log_;
};

} // namespace

// Each data-driven slot reads its rows from the matching _data slot. The rows carry raw pointers
// to objects made by m_pool, a member that lasts as long as the test object does.
class TestMessagePath : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void copy_data();
    void copy();
    void post_data();
    void post();
    void portsThatTakeNothing();
    void lentBuffers_data();
    void lentBuffers();
    void refusedSyncReturn();

    void streamListenerThrows_data();
    void streamListenerThrows();
    void portListenerThrows();

    void deliveryOrder_data();
    void deliveryOrder();
    void nestedLoopGoesOnWithTheBatch_data();
    void nestedLoopGoesOnWithTheBatch();
    void instanceEndsWithinABatch();

private:
    // Posts `text` to `port` from a thread of the core's, as the core does.
    void postFromCore(qint64 port, const char* text);
    // Objects that hold themselves or each other.
    MessageObject* selfHolding(int times);
    MessageObject* holdingEachOther();
    // `levels` arrays, each holding the next twice: 2^levels values.
    MessageObject* fanOut(int levels);

    // Its path is exported as TESSARO_STATE_DIR in initTestCase, before init builds the first
    // instance.
    QTemporaryDir m_state;
    MessagePool m_pool;
    // A deque, because emplace_back never moves the counters already stored, so the int pointers
    // written into earlier rows stay valid.
    std::deque<int> m_released;
    // Rebuilt in init and destroyed in cleanup; portsThatTakeNothing and instanceEndsWithinABatch
    // destroy it early on purpose.
    std::unique_ptr<BriskoImpl> m_impl;
};

// With times == 2 this yields an array whose two slots are that same array; the copy must report a
// cycle instead of looping.
MessageObject* TestMessagePath::selfHolding(int times)
{
    // The first argument is the length the object reports and the second the number of slots
    // behind it, as the (3, 0) "array without its values" row shows. Here both agree, and every
    // slot is filled below.
    MessageObject* a = m_pool.arrayWithLength(times, size_t(times));
    for (int i = 0; i < times; ++i)
        MessagePool::set(a, size_t(i), a);
    return a;
}

MessageObject* TestMessagePath::holdingEachOther()
{
    MessageObject* a = m_pool.arrayWithLength(1, 1);
    MessageObject* b = m_pool.array({a});
    MessagePool::set(a, 0, b);
    return a;
}

// Each level is one new array naming the previous one twice. For 64 levels that is 65 objects but
// 2^64 values when walked as a tree, and no cycle and only 64 levels of depth, so the copy must be
// refused for its value count ("more than 1048576 values").
MessageObject* TestMessagePath::fanOut(int levels)
{
    MessageObject* inner = m_pool.int32(1);
    for (int i = 0; i < levels; ++i)
        inner = m_pool.array({inner, inner});
    return inner;
}

void TestMessagePath::initTestCase()
{
    // Without a valid directory the exported state path would point nowhere.
    QVERIFY(m_state.isValid());
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(m_state.path()));
}

void TestMessagePath::init()
{
    // Clears whatever the previous test left in the shared core: queued answers, journal counts
    // and stream ports.
    StandinCore::instance().reset();
    // Every symbol the bridge asks for is resolved in the standin core.
    m_impl = std::make_unique<BriskoImpl>([](const char* name) { return StandinCore::instance().symbol(name); });
}

void TestMessagePath::cleanup()
{
    // drainCore runs while m_impl still exists, so anything it delivers finds a live instance.
    drainCore();
    m_impl.reset();
}

void TestMessagePath::copy_data()
{
    QTest::addColumn<const MessageObject*>("object");
    QTest::addColumn<qint64>("maxBytes"); // 0: the default
    QTest::addColumn<qint64>("maxTextBytes"); // 0: the default
    QTest::addColumn<QString>("printed"); // the copy, when taken
    QTest::addColumn<QString>("refusal"); // part of the reason, when refused

    MessagePool& p = m_pool;
    // The printed form of an int nested 128 arrays deep: 128 "[" characters, then "1", then 128
    // "]" characters.
    const QString deepest = QString(128, QLatin1Char('[')) + QLatin1Char('1') + QString(128, QLatin1Char(']'));
    // 2^31 + 16 = 2147483664, a byte count that does not fit in a signed 32-bit int.
    const qint64 overInt32 = (qint64(1) << 31) + 16;
    const qint64 container = MessageValue::Limits::kContainerBytes;
    // The same array named twice in one message is reached twice but never through itself, so the
    // copy must accept it and print it twice.
    MessageObject* shared = p.array({p.text("x")});
    // Named twice in one row below: its 5 bytes are counted each time, 10 in all, which is over an
    // 8-byte limit.
    MessageObject* sharedText = p.text("abcde");

    QTest::newRow("a reply") << (const MessageObject*)p.array({p.int32(0), p.text("v")}) << 0ll << 0ll << "[0, v]"
                             << "";
    QTest::newRow("a shared array is no cycle") << (const MessageObject*)p.array({shared, shared}) << 0ll << 0ll
                                                << "[[x], [x]]"
                                                << "";
    QTest::newRow("an array holding itself") << (const MessageObject*)selfHolding(1) << 0ll << 0ll << ""
                                             << "contains itself";
    QTest::newRow("an array holding itself twice") << (const MessageObject*)selfHolding(2) << 0ll << 0ll << ""
                                                   << "contains itself";
    QTest::newRow("arrays holding each other") << (const MessageObject*)holdingEachOther() << 0ll << 0ll << ""
                                               << "contains itself";
    QTest::newRow("the same array 2^64 times") << (const MessageObject*)fanOut(64) << 0ll << 0ll << ""
                                               << "more than 1048576 values";
    // 128 levels is the largest depth that is still copied; the next row, at 129 levels, is
    // refused.
    QTest::newRow("nested as deep as allowed") << (const MessageObject*)p.nested(128, p.int32(1)) << 0ll << 0ll << deepest << "";
    QTest::newRow("one level deeper") << (const MessageObject*)p.nested(129, p.int32(1)) << 0ll << 0ll << ""
                                      << "deeper than 128";
    // A million levels fails with the same reason as 129 levels.
    QTest::newRow("nested a million deep") << (const MessageObject*)p.nested(1000000, p.null()) << 0ll << 0ll << ""
                                           << "deeper than 128";
    // The object claims 2^40 values but has one slot behind it; the refusal must come from the
    // claimed length.
    QTest::newRow("absurd array length") << (const MessageObject*)p.arrayWithLength(intptr_t(1) << 40, 1) << 0ll << 0ll << ""
                                         << "too long";
    QTest::newRow("largest array length") << (const MessageObject*)p.arrayWithLength(INTPTR_MAX, 1) << 0ll << 0ll << ""
                                          << "too long";
    // 2^20 + 1 = 1048577, one more than the 1048576-value limit reported in the fanOut row.
    QTest::newRow("array length over the value limit")
        << (const MessageObject*)p.arrayWithLength((intptr_t(1) << 20) + 1, 1) << 0ll << 0ll << ""
        << "too long";
    QTest::newRow("negative array length") << (const MessageObject*)p.arrayWithLength(-1, 1) << 0ll << 0ll << ""
                                           << "malformed array";
    QTest::newRow("array without its values") << (const MessageObject*)p.arrayWithLength(3, 0) << 0ll << 0ll << ""
                                              << "malformed array";
    // The one slot is never set, so the copy finds a null object where a value should be.
    QTest::newRow("null element") << (const MessageObject*)p.arrayWithLength(1, 1) << 0ll << 0ll << ""
                                  << "null message object";
    // The error names the tag it found, 9.
    QTest::newRow("unknown tag inside") << (const MessageObject*)p.array({p.int32(0), p.tag(9)}) << 0ll << 0ll << ""
                                        << "unknown message type 9";
    // Typed data is copied as a byte list and printed one number per byte.
    QTest::newRow("typed data") << (const MessageObject*)p.typedData("\x01\x02\x03") << 0ll << 0ll << "[1, 2, 3]"
                                << "";
    QTest::newRow("typed data over 2^31 bytes")
        << (const MessageObject*)p.typedDataWithLength(intptr_t(overInt32), "abcd") << 0ll << 0ll << ""
        << "too large";
    // One byte past MessageValue::Limits::kContainerBytes, the size a Qt container can hold.
    QTest::newRow("typed data over what a container holds")
        << (const MessageObject*)p.typedDataWithLength(intptr_t(container + 1), "abcd") << 0ll << 0ll << ""
        << "too large";
    // The lent buffer reports 2^31 + 16 bytes while only four are behind it; its null second
    // argument means no release counter is attached.
    QTest::newRow("lent typed data over 2^31 bytes")
        << (const MessageObject*)p.external("abcd", nullptr, intptr_t(overInt32)) << 0ll << 0ll << ""
        << "too large";
    QTest::newRow("negative typed data length") << (const MessageObject*)p.typedDataWithLength(-5, "abcd") << 0ll << 0ll << ""
                                                << "malformed typed data";
    // An array holding a null text is still copied, and the expected printed form is "[]".
    QTest::newRow("null text") << (const MessageObject*)p.array({p.text({}, true)}) << 0ll << 0ll << "[]"
                               << "";
    // The same limits, made small enough to reach.
    QTest::newRow("typed data at the byte limit") << (const MessageObject*)p.typedData("12345678") << 8ll << 0ll
                                                  << "[49, 50, 51, 52, 53, 54, 55, 56]"
                                                  << "";
    QTest::newRow("typed data over the byte limit") << (const MessageObject*)p.typedData("123456789") << 8ll << 0ll << ""
                                                    << "too large";
    // The text and the typed data are 5 bytes each, both within 8, but together 10: the limit
    // covers the whole message.
    QTest::newRow("bytes of a message over the limit")
        << (const MessageObject*)p.array({p.text("abcde"), p.typedData("abcde")}) << 8ll << 0ll << ""
        << "more than 8 bytes";
    QTest::newRow("one text named twice over the limit") << (const MessageObject*)p.array({sharedText, sharedText}) << 8ll
                                                         << 0ll << ""
                                                         << "more than 8 bytes";
    // maxTextBytes of 4 accepts exactly four bytes of text; the next row, at five bytes, is
    // refused.
    QTest::newRow("text at the text limit") << (const MessageObject*)p.text("abcd") << 0ll << 4ll << "abcd"
                                            << "";
    QTest::newRow("text over the text limit") << (const MessageObject*)p.text("abcde") << 0ll << 4ll << ""
                                              << "text longer than 4 bytes";
}

void TestMessagePath::copy()
{
    QFETCH(const MessageObject*, object);
    QFETCH(qint64, maxBytes);
    QFETCH(qint64, maxTextBytes);
    QFETCH(QString, printed);
    QFETCH(QString, refusal);

    // A zero in either column leaves that default limit in place.
    MessageValue::Limits limits;
    if (maxBytes)
        limits.maxBytes = maxBytes;
    if (maxTextBytes)
        limits.maxTextBytes = maxTextBytes;
    // Release callbacks for lent buffers are gathered here; this test only checks the copy and
    // never calls them.
    std::vector<MessageValue::Release> lent;
    const MessageValue copy = MessageValue::fromObject(object, limits, lent);
    if (refusal.isEmpty()) {
        QVERIFY2(!copy.isInvalid(), qPrintable(copy.toString()));
        QCOMPARE(copy.toString(), printed);
    } else {
        // The message is cut to 200 characters because a copy that was wrongly accepted, such as
        // the 2^64 fan-out, could print without end.
        QVERIFY2(copy.isInvalid(), qPrintable(copy.toString().left(200)));
        QVERIFY2(copy.invalidReason().contains(refusal), qPrintable(copy.invalidReason()));
    }
}

void TestMessagePath::post_data()
{
    QTest::addColumn<const MessageObject*>("object");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("outcome"); // how the call ends; a prefix

    MessagePool& p = m_pool;
    // Wraps a value in the success form [0, value] that a reply takes.
    auto reply = [&](MessageObject* value) -> const MessageObject* { return p.array({p.int32(0), value}); };

    QTest::newRow("a reply") << reply(p.text("v")) << true << "value: v";
    // The error form: [1, code, message, null].
    QTest::newRow("the core's error") << (const MessageObject*)p.array({p.int32(1), p.text("E_CORE"), p.text("lost"), p.null()})
                                      << true << "error: E_CORE: lost";
    // A refused message is not taken (post returns false), yet the held call still ends, with
    // UNSUPPORTED_MESSAGE.
    QTest::newRow("a cycle") << reply(selfHolding(1)) << false << "error: UNSUPPORTED_MESSAGE: Unreadable message: array contains itself";
    QTest::newRow("nested a million deep") << reply(p.nested(1000000, p.null())) << false
                                           << "error: UNSUPPORTED_MESSAGE: Unreadable message: arrays nested deeper than 128";
    // The expected outcome is only a prefix, because the reason goes on with the claimed size.
    QTest::newRow("absurd array length") << reply(p.arrayWithLength(intptr_t(1) << 40, 1)) << false
                                         << "error: UNSUPPORTED_MESSAGE: Unreadable message: array of";
    QTest::newRow("typed data over 2^31 bytes") << reply(p.typedDataWithLength((intptr_t(1) << 31) + 16, "abcd")) << false
                                                << "error: UNSUPPORTED_MESSAGE: Unreadable message: typed data of";
    QTest::newRow("no message at all") << (const MessageObject*)nullptr << false
                                       << "error: UNSUPPORTED_MESSAGE: Unreadable message: null message object";
}

void TestMessagePath::post()
{
    QFETCH(const MessageObject*, object);
    QFETCH(bool, taken);
    QFETCH(QString, outcome);

    qint64 port = 0;
    QCoro::Task<QString> call = heldCall(*m_impl->platform(), &port);
    // heldCall has already opened the port and reported its number, although the call is still
    // waiting for a reply.
    QVERIFY(port != 0);
    QCOMPARE(ReceivePorts::post(port, const_cast<MessageObject*>(object)), taken);
    const QString got = outcomeOf(std::move(call));
    QVERIFY2(got.startsWith(outcome), qPrintable(got));
    // Taken or refused, the message ends the call, and its port is closed afterwards.
    QCOMPARE(m_impl->platform()->ports().openCount(), 0);
}

void TestMessagePath::portsThatTakeNothing()
{
    MessageObject* answer = m_pool.array({m_pool.int32(0), m_pool.text("v")});
    ReceivePorts& ports = m_impl->platform()->ports();

    // A single-use port takes its first message only, also before that one
    // reached the UI loop.
    qint64 port = 0;
    QCoro::Task<QString> call = heldCall(*m_impl->platform(), &port);
    // A single-use port takes its first message. The second post is refused at once, before the UI
    // loop has delivered the first.
    QVERIFY(ReceivePorts::post(port, answer));
    QVERIFY(!ReceivePorts::post(port, answer));
    // The call ends with the first answer; the second one was never taken.
    QCOMPARE(outcomeOf(std::move(call)), QStringLiteral("value: v"));
    // Its call is over, its port closed.
    QVERIFY(!ReceivePorts::post(port, answer));
    // A port number that was never opened is refused as well.
    QVERIFY(!ReceivePorts::post(987654321, answer));

    // A stream takes messages while it is listened to.
    BriskoStream<QString> stream = m_impl->startGlobalEventStream(QStringLiteral("main"));
    QStringList items;
    stream.listen([&](QString text) { items.append(text); });
    // The port number the standin core was given when the stream started.
    const int64_t streamPort = StandinCore::instance().globalStreamPort("main");
    QVERIFY(streamPort != 0);
    // A stream port takes every message while it is listened to; both posts are taken.
    QVERIFY(ReceivePorts::post(streamPort, answer));
    QVERIFY(ReceivePorts::post(streamPort, answer));
    stream.cancel();
    // After cancel the port refuses what follows.
    QVERIFY(!ReceivePorts::post(streamPort, answer));
    QCoreApplication::processEvents();
    // The two messages already taken are dropped, because cancel came before the loop could
    // deliver them.
    QCOMPARE(items, QStringList()); // cancelled before the loop ran
    QCOMPARE(ports.openCount(), 0);

    // Without an instance nothing is taken.
    m_impl.reset();
    QVERIFY(!ReceivePorts::post(streamPort, answer));
}

void TestMessagePath::lentBuffers_data()
{
    QTest::addColumn<const MessageObject*>("object");
    QTest::addColumn<int*>("released");
    QTest::addColumn<bool>("toClosedPort");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("releases");

    MessagePool& p = m_pool;
    auto reply = [&](MessageObject* value) -> const MessageObject* { return p.array({p.int32(0), value}); };
    // One counter per row, so each row checks only its own buffer's releases.
    int* counter = &m_released.emplace_back(0);
    QTest::newRow("taken") << reply(p.external("abc", counter)) << counter << false << true << 1;
    counter = &m_released.emplace_back(0);
    // The same lent buffer named twice in one message must still be handed back only once.
    MessageObject* twice = p.external("abc", counter);
    QTest::newRow("named twice, handed back once") << reply(p.array({twice, twice})) << counter << false << true << 1;
    counter = &m_released.emplace_back(0);
    // Tag 9 makes the whole message refused; the lent buffer in it is not taken and never
    // released.
    QTest::newRow("in a refused message") << reply(p.array({p.external("abc", counter), p.tag(9)})) << counter << false << false
                                          << 0;
    counter = &m_released.emplace_back(0);
    // toClosedPort makes the test close the port with a first answer before posting this message.
    QTest::newRow("to a closed port") << reply(p.external("abc", counter)) << counter << true << false << 0;
}

void TestMessagePath::lentBuffers()
{
    QFETCH(const MessageObject*, object);
    QFETCH(int*, released);
    QFETCH(bool, toClosedPort);
    QFETCH(bool, taken);
    QFETCH(int, releases);

    qint64 port = 0;
    QCoro::Task<QString> call = heldCall(*m_impl->platform(), &port);
    if (toClosedPort) {
        QVERIFY(ReceivePorts::post(port, m_pool.array({m_pool.int32(0), m_pool.text("first")})));
        // Ends the call, so the port is closed before the message under test is posted.
        outcomeOf(std::move(call));
    }
    // The core keeps a buffer that was not taken; one that was taken goes
    // back exactly once.
    QCOMPARE(ReceivePorts::post(port, const_cast<MessageObject*>(object)), taken);
    // Checked right after post returns and before the call is awaited, so any release must already
    // have happened inside post.
    QCOMPARE(*released, releases);
    // Only when the port is still open is the call waiting for the message just posted.
    if (!toClosedPort)
        outcomeOf(std::move(call));
}

void TestMessagePath::refusedSyncReturn()
{
    // A sync return nested deeper than allowed fails the call and is still
    // released once.
    const QByteArray deep = "[" + QByteArray(129, '[') + QByteArray(129, ']') + ", true]";
    StandinCore::instance().enableJournal(true);
    StandinCore::instance().answerNextRaw("main_get_local_option", deep.constData());
    QString code;
    // If no BridgeError is thrown, code stays empty and the comparison below fails.
    try {
        m_impl->mainGetLocalOption(QStringLiteral("k"));
    } catch (const BridgeError& e) {
        code = e.code();
        QVERIFY2(e.message().contains(QLatin1String("arrays nested deeper than 128")), qPrintable(e.message()));
    }
    QCOMPARE(code, QStringLiteral("EXECUTE_SYNC_ABORT"));
    // The refused return is still handed back to the core exactly once.
    QCOMPARE(StandinCore::instance().supportCalls("free_WireSyncReturn"), 1);
    StandinCore::instance().enableJournal(false);
}

void TestMessagePath::streamListenerThrows_data()
{
    QTest::addColumn<QString>("thrower"); // item, error or done
    QTest::addColumn<bool>("exception"); // a std::exception, or a plain number
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("line");

    const QList<QByteArray> twoItems {"[0, \"a\"]", "[0, \"b\"]"};
    const QString unknown = QStringLiteral("stream listener raised an unknown error");
    // Message forms used below: [0, x] is an item, [1, code, message, null] an error and [2] the
    // end.
    QTest::newRow("item listener throws a number") << "item" << false << twoItems << 2 << unknown;
    QTest::newRow("item listener throws an exception") << "item" << true << twoItems << 2 << "stream listener raised: boom";
    // After the error, the late item is not delivered, so the item count is 0.
    QTest::newRow("error handler throws a number") << "error" << false
                                                   << QList<QByteArray> {"[1, \"E\", \"m\", null]", "[0, \"late\"]"} << 0
                                                   << unknown;
    // The item before [2] is delivered and the late one after the end is not: one item.
    QTest::newRow("end handler throws a number") << "done" << false << QList<QByteArray> {"[0, \"a\"]", "[2]", "[0, \"late\"]"}
                                                 << 1 << unknown;
}

void TestMessagePath::streamListenerThrows()
{
    QFETCH(QString, thrower);
    QFETCH(bool, exception);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(int, items);
    QFETCH(QString, line);

    // A runtime_error whose text appears in the warning, or a bare int that can only be reported
    // as unknown.
    auto raise = [exception] {
        if (exception)
            throw std::runtime_error("boom");
        throw 7;
    };
    int got = 0;
    BriskoStream<QString> stream = m_impl->startGlobalEventStream(QStringLiteral("main"));
    stream.listen(
        [&](QString) {
            ++got;
            if (thrower == QLatin1String("item"))
                raise();
        },
        [&](const BridgeError&) {
            if (thrower == QLatin1String("error"))
                raise();
        },
        [&] {
            if (thrower == QLatin1String("done"))
                raise();
        });
    const int64_t port = StandinCore::instance().globalStreamPort("main");
    QVERIFY(port != 0);
    // The item listener throws once per item; an error or end handler runs only once, so only one
    // warning line is expected.
    const int lines = thrower == QLatin1String("item") ? items : 1;
    // Qt Test needs the expected warnings registered before they are written, so this comes before
    // any message is posted.
    for (int i = 0; i < lines; ++i)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    for (const QByteArray& m : messages)
        StandinCore::instance().postRaw(port, m.constData());
    // Drains the core so every posted message has reached its listener before got is checked.
    drainCore();
    // The program is still here, and so is every item before the end.
    QCOMPARE(got, items);
    stream.cancel();
}

void TestMessagePath::portListenerThrows()
{
    ThrowingListener listener;
    ReceivePorts& ports = m_impl->platform()->ports();
    // The listener lives on the stack, so the port is closed at the end before the listener goes
    // away.
    const qint64 port = ports.open(&listener, "throwing", false);
    MessageObject* answer = m_pool.array({m_pool.int32(0), m_pool.text("v")});
    // Two expected lines, one for each message. The port path reports at debug level, while the
    // stream path warns.
    QTest::ignoreMessage(QtDebugMsg, "port listener raised an unknown error");
    QTest::ignoreMessage(QtDebugMsg, "port listener raised an unknown error");
    QVERIFY(ReceivePorts::post(port, answer));
    QVERIFY(ReceivePorts::post(port, answer));
    // Delivers both messages; the second still reaches the listener after the first one threw.
    QCoreApplication::processEvents();
    QCOMPARE(listener.calls, 2);
    ports.close(port);
}

void TestMessagePath::postFromCore(qint64 port, const char* text)
{
    MessageObject* message = m_pool.text(text);
    bool taken = false;
    // The post runs on another thread, as the core posts. join makes sure the message is in before
    // the next step.
    std::thread core([&] { taken = ReceivePorts::post(port, message); });
    core.join();
    QVERIFY(taken);
}

void TestMessagePath::deliveryOrder_data()
{
    // Steps: a digit is a message the core posts, U an event the UI posts
    // itself, and a call into the core: A async, S sync, L a stream that
    // starts. The UI loop runs only at the end.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("order");
    QTest::newRow("a burst keeps its order") << "123"
                                             << "123";
    // The async call comes between the UI's event and message 2, so 2 must follow U instead of
    // joining 1's batch.
    QTest::newRow("an async call comes between") << "1UA2"
                                                 << "1U2";
    QTest::newRow("a sync call comes between") << "1US2"
                                               << "1U2";
    QTest::newRow("a stream that starts comes between") << "1UL2"
                                                        << "1U2";
    // A sync call here: an async call's reply opens a batch of its own
    // whenever the core sends it, before or after the UI's event, and a
    // message after the event may join that batch (as below, where nothing
    // the UI did caused it).
    QTest::newRow("a call before the UI's event") << "1SU2"
                                                  << "1U2";
    QTest::newRow("calls and events in turn") << "1UA2UA3U"
                                              << "1U2U3U";
    // What nothing the UI did caused may join the waiting batch.
    QTest::newRow("no call: the batch takes it") << "1U2"
                                                 << "12U";
    // An event the UI queued before any message comes first.
    QTest::newRow("the UI's event first") << "U1A2"
                                          << "U12";
}

void TestMessagePath::deliveryOrder()
{
    QFETCH(QString, steps);
    QFETCH(QString, order);

    QStringList log;
    RecordingListener listener(log);
    ReceivePorts& ports = m_impl->platform()->ports();
    const qint64 port = ports.open(&listener, "order", false);
    std::vector<QCoro::Task<QString>> calls;
    BriskoStream<QString> stream;
    for (const QChar step : steps) {
        if (step.isDigit()) {
            // The digit itself is posted as text, and RecordingListener logs it as that text.
            postFromCore(port, QString(step).toLatin1().constData());
        } else if (step == QLatin1Char('U')) {
            // Queued, so it joins the UI loop's events and appends only when the loop runs.
            QMetaObject::invokeMethod(
                qApp, [&log] { log.append(QStringLiteral("U")); }, Qt::QueuedConnection);
        } else if (step == QLatin1Char('A')) {
            // Kept alive in calls until awaited at the end, so the async call does not end early.
            calls.push_back(m_impl->mainGetOption(QStringLiteral("key")));
        } else if (step == QLatin1Char('S')) {
            m_impl->mainGetLocalOption(QStringLiteral("key"));
        } else if (step == QLatin1Char('L')) {
            stream = m_impl->startGlobalEventStream(QStringLiteral("main"));
            stream.listen([](QString) {});
        }
    }
    // Runs the loop until every expected entry is in the log.
    QVERIFY(QTest::qWaitFor([&] { return log.size() == order.size(); }));
    // Runs the loop once more, so an extra or late entry would show up in the comparison.
    QCoreApplication::processEvents();
    QCOMPARE(log.join(QString()), order);
    // Awaits the async calls so they have ended before cleanup destroys the instance.
    for (QCoro::Task<QString>& call : calls)
        testing::await(std::move(call));
    stream.cancel();
    ports.close(port);
}

void TestMessagePath::nestedLoopGoesOnWithTheBatch_data()
{
    QTest::addColumn<bool>("callBetween");
    QTest::newRow("nothing more comes") << false;
    QTest::newRow("a call's message comes after") << true;
}

void TestMessagePath::nestedLoopGoesOnWithTheBatch()
{
    // The first message's listener runs a nested loop until the log has
    // `until` entries: the rest of its batch comes within it, in order, also
    // when the core posts nothing more.
    QFETCH(bool, callBetween);
    QStringList log;
    RecordingListener listener(log);
    ReceivePorts& ports = m_impl->platform()->ports();
    const qint64 port = ports.open(&listener, "nested", false);
    // Entries expected before "end of 1": without the call, 1 and 2 (two); with it, 1, U, 2 and 3
    // (four).
    const int until = callBetween ? 4 : 2;
    listener.onMessage = [&](const QString& text) {
        if (text != QLatin1String("1"))
            return;
        // A nested loop inside the listener for 1. The rest of the batch must arrive within it, or
        // the wait fails after 5 seconds.
        QVERIFY(QTest::qWaitFor([&] { return log.size() >= until; }, 5000));
        // Written only after the nested loop ends, so it marks the point where the listener for 1
        // returned.
        log.append(QStringLiteral("end of 1"));
    };
    postFromCore(port, "1");
    postFromCore(port, "2");
    if (callBetween) {
        QMetaObject::invokeMethod(
            qApp, [&log] { log.append(QStringLiteral("U")); }, Qt::QueuedConnection);
        m_impl->mainGetLocalOption(QStringLiteral("key"));
        postFromCore(port, "3");
    }
    // until + 1 counts "end of 1" as well.
    QVERIFY(QTest::qWaitFor([&] { return log.size() == until + 1; }));
    QCoreApplication::processEvents();
    // What the call caused comes after the UI's event.
    const QStringList expected = callBetween ? QStringList {"1", "U", "2", "3", "end of 1"} : QStringList {"1", "2", "end of 1"};
    QCOMPARE(log, expected);
    ports.close(port);
}

void TestMessagePath::instanceEndsWithinABatch()
{
    // A listener ends the instance: the rest of the batch goes with it.
    BriskoStream<QString> stream = m_impl->startGlobalEventStream(QStringLiteral("main"));
    QStringList items;
    stream.listen([&](QString text) {
        items.append(text);
        // Destroys the instance from inside delivery, while "second" is still waiting in the same
        // batch.
        m_impl.reset();
    });
    const int64_t port = StandinCore::instance().globalStreamPort("main");
    QVERIFY(port != 0);
    // Both posts are taken while the instance is still alive.
    for (const char* text : {"first", "second"})
        QVERIFY(ReceivePorts::post(port, m_pool.array({m_pool.int32(0), m_pool.text(text)})));
    QVERIFY(QTest::qWaitFor([&] { return !items.isEmpty(); }));
    QCoreApplication::processEvents();
    // "second" goes with the instance: only the first item was delivered.
    QCOMPARE(items, QStringList {"first"});
}

QTEST_GUILESS_MAIN(TestMessagePath)
#include "test_message_path.moc"
