// The bridge contract over the stand-in core: argument encoding, the three
// call kinds, reply decoding, streams, missing exports and the one binding
// per process.
#include "await_task.h"
#include "brisko_impl.h"
#include "brisko_platform.h"
#include "native_library.h"
#include "operation_table.h"
#include "standin_core.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

namespace {

const QUuid kSession(QStringLiteral("{01234567-89ab-cdef-0123-456789abcdef}"));

BriskoImpl::SymbolLookup lookupWithout(QList<QByteArray> hidden)
{
    return [hidden](const char* name) -> void* {
        if (hidden.contains(QByteArray(name)))
            return nullptr;
        return StandinCore::instance().symbol(name);
    };
}

// Returns the most recent journal entry, or an empty object when nothing was called. The check is
// needed because QJsonArray::last() on an empty array is undefined; with it, chained value()
// lookups on a missing call simply compare unequal.
QJsonObject lastCall()
{
    const QJsonArray calls = StandinCore::instance().calls();
    return calls.isEmpty() ? QJsonObject() : calls.last().toObject();
}

// Holds the code, message and details of a caught BridgeError, so they can be checked after the
// throwing call has returned.
struct Failure {
    QString code;
    QString message;
    QVariant details;
};

// Runs fn and turns a BridgeError into a Failure. It returns nullopt when fn returns normally. Any
// other exception type is not caught here and still reaches the test framework.
template <typename Fn>
std::optional<Failure> failureOf(Fn&& fn)
{
    try {
        fn();
    } catch (const BridgeError& e) {
        return Failure {e.code(), e.message(), e.details()};
    }
    return std::nullopt;
}

} // namespace

class TestBridgeContract : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textArgument_data();
    void textArgument();
    void uuidArgumentIsSixteenBytes();
    void stringListArgument_data();
    void stringListArgument();

    void asyncReply_data();
    void asyncReply();
    void asyncErrorKeepsNullDetails();
    void asyncCallAwaitedOrHandedOn_data();
    void asyncCallAwaitedOrHandedOn();
    void droppedAsyncCallClosesItsPort();
    void syncReturn_data();
    void syncReturn();
    void decoders_data();
    void decoders();

    void sessionStream_data();
    void sessionStream();
    void streamCallsExportOnlyWhenListened();
    void cancelledStreamAndClosedPortsDropAnswers();

    void missingExportFailsOnlyItsOwnCalls();
    void missingPostRegistrationFailsConstruction();
    void secondBindingFails();
    void unboundBindingFails();
    void libraryThatDoesNotOpen();

private:
    // Lives for the whole test case, so the directory exported in initTestCase stays in place
    // until the test object is destroyed, which removes it.
    QTemporaryDir m_state;
    // Rebuilt for every test function, because only one binding may exist per process at a time.
    std::unique_ptr<BriskoImpl> m_impl;
};

void TestBridgeContract::initTestCase()
{
    QVERIFY(m_state.isValid());
    // Exported before any binding is made, so everything that reads this variable sees the
    // temporary directory.
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(m_state.path()));
    StandinCore::instance().enableJournal(true);
}

void TestBridgeContract::init()
{
    // The core is reset before the binding is built, and the journal is cleared after. This keeps
    // construction-time calls such as the post-object registration out of each test's support-call
    // counts.
    StandinCore::instance().reset();
    m_impl = std::make_unique<BriskoImpl>(lookupWithout({}));
    StandinCore::instance().clearJournal();
}

void TestBridgeContract::cleanup()
{
    // Pending core work is drained while the binding still exists. Only after that is the binding
    // released, which frees the one-per-process slot for the next init().
    drainCore();
    m_impl.reset();
}

void TestBridgeContract::textArgument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("hex");

    // An empty text still yields one TEXT argument and one byte list of length zero: hex.size()/2
    // is 0, so the expected allocation list is {0}.
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii") << QStringLiteral("video-save-directory") << QByteArray("video-save-directory").toHex();
    QTest::newRow("chinese, three bytes each") << QStringLiteral("中文测试") << QByteArray("e4b8ade69687e6b58be8af95");
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("f09f9880");
    // An unpaired surrogate is still encoded as three bytes rather than making the call fail.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("efbfbd");
}

void TestBridgeContract::textArgument()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, hex);

    testing::await(m_impl->mainGetOption(text));

    const QJsonObject arg = lastCall().value(QStringLiteral("args")).toArray().at(0).toObject();
    QCOMPARE(arg.value(QStringLiteral("type")).toString(), QStringLiteral("TEXT"));
    QCOMPARE(arg.value(QStringLiteral("hex")).toString().toLatin1(), hex);
    // Two hex digits per byte give the length. For example, "f09f9880" has 8 digits, so len is 4.
    QCOMPARE(arg.value(QStringLiteral("len")).toInt(), hex.size() / 2);
    // One list per text, of exactly the byte count.
    QCOMPARE(StandinCore::instance().supportValues("new_uint_8_list_0"), QList<qint64> {hex.size() / 2});
}

void TestBridgeContract::uuidArgumentIsSixteenBytes()
{
    // The UUID is passed as its 16 raw bytes in the order of its text form, which is why the hex
    // matches kSession with the dashes and braces removed.
    testing::await(m_impl->setCurSessionId(kSession));

    const QJsonObject arg = lastCall().value(QStringLiteral("args")).toArray().at(0).toObject();
    QCOMPARE(arg.value(QStringLiteral("len")).toInt(), 16);
    QCOMPARE(arg.value(QStringLiteral("hex")).toString(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QCOMPARE(StandinCore::instance().supportValues("new_uint_8_list_0"), QList<qint64> {16});
}

void TestBridgeContract::stringListArgument_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<qint64>>("itemLengths");

    // With no texts, the string list is created with size 0 and no byte list is allocated, so
    // itemLengths is empty.
    QTest::newRow("empty list allocates no element") << QStringList() << QList<qint64>();
    // Lengths are UTF-8 byte counts, not character counts: "123" takes 3 bytes and the single CJK
    // character also takes 3.
    QTest::newRow("two texts in order") << QStringList {QStringLiteral("123"), QStringLiteral("中")} << QList<qint64> {3, 3};
    QTest::newRow("an empty text inside") << QStringList {QString()} << QList<qint64> {0};
}

void TestBridgeContract::stringListArgument()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<qint64>, itemLengths);

    testing::await(m_impl->mainStoreFav(texts));

    StandinCore& core = StandinCore::instance();
    // The list is created exactly once, sized to the number of texts. Each text then gets its own
    // byte list, in list order.
    QCOMPARE(core.supportValues("new_StringList_0"), QList<qint64> {texts.size()});
    QCOMPARE(core.supportValues("new_uint_8_list_0"), itemLengths);
    const QJsonArray items = lastCall().value(QStringLiteral("args")).toArray().at(0).toObject().value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(items.at(i).toObject().value(QStringLiteral("hex")).toString().toLatin1(), texts.at(i).toUtf8().toHex());
    // The list round-trips through the core.
    QCOMPARE(testing::await(m_impl->mainGetFav()), texts);
}

void TestBridgeContract::asyncReply_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("code"); // empty: success
    QTest::addColumn<QString>("text"); // the value, or the error message

    // Reply arrays start with an action: 0 is a value, 1 is an error carrying a code, a message
    // and details, and 2 ends a stream. Any other action is reported as unsupported, and its
    // message repeats the action and the raw reply.
    QTest::newRow("success") << QByteArray("[0, \"v\"]") << QString() << QStringLiteral("v");
    // The action is also accepted when it is wrapped as an int32 object rather than given as a
    // plain number.
    QTest::newRow("int32 action") << QByteArray("[{\"i32\": 0}, \"v\"]") << QString() << QStringLiteral("v");
    QTest::newRow("core error") << QByteArray("[1, \"E_CORE\", \"went wrong\", null]") << QStringLiteral("E_CORE")
                                << QStringLiteral("went wrong");
    QTest::newRow("end of stream") << QByteArray("[2]") << QStringLiteral("CLOSE_STREAM") << QStringLiteral("Close stream");
    QTest::newRow("unsupported action") << QByteArray("[7]") << QStringLiteral("UNSUPPORTED_MESSAGE")
                                        << QStringLiteral("Unsupported message, action=7 raw=[7]");
    QTest::newRow("unsupported with values") << QByteArray("[9, \"a\", null]") << QStringLiteral("UNSUPPORTED_MESSAGE")
                                             << QStringLiteral("Unsupported message, action=9 raw=[9, a, null]");
    QTest::newRow("value of the wrong type") << QByteArray("[0, 5]") << QStringLiteral("TYPE_ERROR")
                                             << QStringLiteral("type 'int' is not a subtype of type 'String'");
    // For these rows only the code is checked, because text is empty.
    QTest::newRow("not a list") << QByteArray("\"v\"") << QStringLiteral("TYPE_ERROR") << QString();
    QTest::newRow("unknown tag") << QByteArray("{\"tag\": 9}") << QStringLiteral("UNSUPPORTED_MESSAGE") << QString();
    QTest::newRow("error with a code that is no text") << QByteArray("[1, 5, \"m\", null]") << QStringLiteral("TYPE_ERROR")
                                                       << QString();
}

void TestBridgeContract::asyncReply()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, code);
    QFETCH(QString, text);

    // The canned reply is consumed by the next main_get_option call, which is the call made just
    // below.
    StandinCore::instance().answerNextRaw("main_get_option", raw.constData());
    QString value;
    const auto failure = failureOf([&] { value = testing::await(m_impl->mainGetOption(QStringLiteral("k"))); });
    if (code.isEmpty()) {
        QVERIFY(!failure);
        QCOMPARE(value, text);
        return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->code, code);
    // An empty text means the message is not checked, so rows can pin down the code alone.
    if (!text.isEmpty())
        QCOMPARE(failure->message, text);
}

void TestBridgeContract::asyncErrorKeepsNullDetails()
{
    StandinCore::instance().failNext("main_get_my_id", "E_ID", "no id");
    const auto failure = failureOf([&] { testing::await(m_impl->mainGetMyId()); });
    QVERIFY(failure);
    QCOMPARE(failure->code, QStringLiteral("E_ID"));
    QCOMPARE(failure->message, QStringLiteral("no id"));
    // A core error whose details are null must come through with a null QVariant rather than an
    // empty or default value.
    QVERIFY(failure->details.isNull());
}

void TestBridgeContract::asyncCallAwaitedOrHandedOn_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("replyFirst");
    // Every way of holding the call is run twice: once with the await reached before the reply
    // arrives, and once after.
    for (const char* how : {"awaited as it is", "awaited where it is kept", "moved, then awaited", "as a task"}) {
        QTest::newRow(qPrintable(QString::fromLatin1(how) + QStringLiteral(", before the reply"))) << how << false;
        QTest::newRow(qPrintable(QString::fromLatin1(how) + QStringLiteral(", after the reply"))) << how << true;
    }
}

// However a caller holds an async call, its reply reaches the await: the
// call's port follows it when it moves, and a reply that came before the
// await is kept for it.
void TestBridgeContract::asyncCallAwaitedOrHandedOn()
{
    QFETCH(QString, how);
    QFETCH(bool, replyFirst);
    StandinCore::instance().answerNextRaw("main_get_option", "[0, \"v\"]");
    BriskoImpl& b = *m_impl;
    auto waitForReply = [&] {
        // The port count drops to 0 once the reply has been taken in. QTRY_COMPARE spins the event
        // loop until that happens, so the await below starts only after the reply is already
        // there.
        if (replyFirst)
            QTRY_COMPARE(b.platform()->ports().openCount(), 0);
    };
    QString value;
    if (how == QLatin1String("awaited as it is")) {
        value = testing::await([&]() -> QCoro::Task<QString> {
            BriskoCall<QString> call = b.mainGetOption(QStringLiteral("k"));
            waitForReply();
            co_return co_await call;
        }());
    } else if (how == QLatin1String("awaited where it is kept")) {
        BriskoCall<QString> call = b.mainGetOption(QStringLiteral("k"));
        waitForReply();
        value = testing::await([](BriskoCall<QString>& c) -> QCoro::Task<QString> { co_return co_await c; }(call));
    } else if (how == QLatin1String("moved, then awaited")) {
        BriskoCall<QString> first = b.mainGetOption(QStringLiteral("k"));
        std::optional<BriskoCall<QString>> moved;
        // Moves the call into a different object before awaiting. The reply must follow the move
        // and reach the new owner.
        moved.emplace(std::move(first));
        waitForReply();
        value = testing::await(std::move(*moved));
    } else {
        // Converts the call into a plain QCoro task; the reply must still arrive through the task.
        QCoro::Task<QString> task = b.mainGetOption(QStringLiteral("k"));
        waitForReply();
        value = testing::await(std::move(task));
    }
    QCOMPARE(value, QStringLiteral("v"));
    // However the call was held, its port is closed once the value has been read.
    QCOMPARE(b.platform()->ports().openCount(), 0);
}

void TestBridgeContract::droppedAsyncCallClosesItsPort()
{
    StandinCore::instance().answerNextRaw("main_get_option", "[0, \"v\"]");
    {
        BriskoCall<QString> call = m_impl->mainGetOption(QStringLiteral("k"));
        // An async call opens its port as soon as it is created, before any await.
        QCOMPARE(m_impl->platform()->ports().openCount(), 1);
    }
    // Leaving the scope destroys the call, and destroying the call closes its port.
    QCOMPARE(m_impl->platform()->ports().openCount(), 0);
    // The call itself was made, and its late reply goes nowhere.
    QCOMPARE(lastCall().value(QStringLiteral("op")).toString(), QStringLiteral("main_get_option"));
    drainCore();
    QCoreApplication::processEvents();
    // Delivering the reply after the call is gone neither reopens a port nor reaches any receiver.
    QCOMPARE(m_impl->platform()->ports().openCount(), 0);
}

void TestBridgeContract::syncReturn_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");

    // A sync return is a two-element array holding a payload and a success flag. With the flag
    // false, the payload is the failure text reported under EXECUTE_SYNC.
    QTest::newRow("ok") << QByteArray("[\"v\", true]") << QString() << QStringLiteral("v");
    QTest::newRow("core failure") << QByteArray("[\"boom\", false]") << QStringLiteral("EXECUTE_SYNC") << QStringLiteral("boom");
    QTest::newRow("not a list") << QByteArray("\"v\"") << QStringLiteral("EXECUTE_SYNC_ABORT") << QString();
    QTest::newRow("flag is no bool") << QByteArray("[\"v\", \"yes\"]") << QStringLiteral("EXECUTE_SYNC_ABORT") << QString();
    QTest::newRow("payload of the wrong type") << QByteArray("[5, true]") << QStringLiteral("EXECUTE_SYNC_ABORT")
                                               << QStringLiteral("type 'int' is not a subtype of type 'String'");
    // A failure whose payload is not text cannot be reported as EXECUTE_SYNC, so the decoding
    // aborts instead.
    QTest::newRow("failure without a text") << QByteArray("[5, false]") << QStringLiteral("EXECUTE_SYNC_ABORT") << QString();
    QTest::newRow("one element") << QByteArray("[\"v\"]") << QStringLiteral("EXECUTE_SYNC_ABORT") << QString();
    QTest::newRow("unknown tag") << QByteArray("{\"tag\": 9}") << QStringLiteral("EXECUTE_SYNC_ABORT") << QString();
}

void TestBridgeContract::syncReturn()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, code);
    QFETCH(QString, text);

    StandinCore::instance().answerNextRaw("main_get_local_option", raw.constData());
    QString value;
    const auto failure = failureOf([&] { value = m_impl->mainGetLocalOption(QStringLiteral("k")); });
    // Released exactly once, whatever came back.
    QCOMPARE(StandinCore::instance().supportCalls("free_WireSyncReturn"), 1);
    if (code.isEmpty()) {
        QVERIFY(!failure);
        QCOMPARE(value, text);
        return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->code, code);
    if (!text.isEmpty())
        QCOMPARE(failure->message, text);
    if (code == QLatin1String("EXECUTE_SYNC"))
        QVERIFY(failure->details.isNull());
}

void TestBridgeContract::decoders_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("expected"); // "!" + code for a failure

    // opt(...) renders an empty optional as the literal "null", and a set optional through
    // QVariant's text form, so a value of true becomes "true".
    QTest::newRow("opt text null") << "sessionGetViewStyle" << QByteArray("[0, null]") << "null";
    QTest::newRow("opt text") << "sessionGetViewStyle" << QByteArray("[0, \"adaptive\"]") << "adaptive";
    QTest::newRow("opt bool null") << "sessionGetRemember" << QByteArray("[0, null]") << "null";
    QTest::newRow("opt bool") << "sessionGetRemember" << QByteArray("[0, true]") << "true";
    QTest::newRow("opt bool given text") << "sessionGetRemember" << QByteArray("[0, \"x\"]") << "!TYPE_ERROR";
    QTest::newRow("bool") << "optionSynced" << QByteArray("[0, false]") << "false";
    QTest::newRow("size") << "cmGetClientsLength" << QByteArray("[0, 3]") << "3";
    QTest::newRow("size from int32") << "cmGetClientsLength" << QByteArray("[0, {\"i32\": 4}]") << "4";
    QTest::newRow("double") << "mainGetMouseTime" << QByteArray("[0, 1.5]") << "1.5";
    // Doubles must arrive as doubles: an integer 2 is rejected rather than widened.
    QTest::newRow("double given int") << "mainGetMouseTime" << QByteArray("[0, 2]") << "!TYPE_ERROR";
    QTest::newRow("text list") << "mainGetFav" << QByteArray("[0, [\"a\", \"b\"]]") << "a|b";
    QTest::newRow("text list with a number") << "mainGetFav" << QByteArray("[0, [\"a\", 1]]") << "!TYPE_ERROR";
    // A unit result accepts any value and produces nothing, so got stays empty.
    QTest::newRow("unit ignores the value") << "mainStartService" << QByteArray("[0, [1, 2]]") << "";
    // The sync rows use the [value, flag] form. 5000000000 is above 2^31 and must still survive as
    // a 64-bit value.
    QTest::newRow("i64 beyond 32 bits") << "versionToNumber" << QByteArray("[5000000000, true]") << "5000000000";
    QTest::newRow("i64 from int32") << "versionToNumber" << QByteArray("[{\"i32\": 7}, true]") << "7";
    QTest::newRow("i32") << "getDoubleClickTime" << QByteArray("[500, true]") << "500";
    QTest::newRow("i32 at its least") << "getDoubleClickTime" << QByteArray("[-2147483648, true]") << "-2147483648";
    // 4294967796 is 2^32 + 500. Truncating it would give 500, so this row checks that out-of-range
    // values are rejected rather than wrapped.
    QTest::newRow("i32 beyond 32 bits") << "getDoubleClickTime" << QByteArray("[4294967796, true]") << "!EXECUTE_SYNC_ABORT";
    // -2147483649 is one below the smallest int32, and it is rejected just like the value one past
    // the top.
    QTest::newRow("i32 below 32 bits") << "getDoubleClickTime" << QByteArray("[-2147483649, true]") << "!EXECUTE_SYNC_ABORT";
    // 4294967296 is 2^32; sizes are wider than 32 bits. A negative size, plain or int32-wrapped,
    // is a type error.
    QTest::newRow("size beyond 32 bits") << "cmGetClientsLength" << QByteArray("[0, 4294967296]") << "4294967296";
    QTest::newRow("size of -1") << "cmGetClientsLength" << QByteArray("[0, -1]") << "!TYPE_ERROR";
    QTest::newRow("size of -1 as int32") << "cmGetClientsLength" << QByteArray("[0, {\"i32\": -1}]") << "!TYPE_ERROR";
}

void TestBridgeContract::decoders()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, raw);
    QFETCH(QString, expected);

    const OperationInfo* op = nullptr;
    // There is no break in this loop, so if several entries share the method name, the last one is
    // used. QVERIFY(op) fails the row when none match.
    for (const OperationInfo& o : OperationTable::all()) {
        if (o.method == method)
            op = &o;
    }
    QVERIFY(op);
    // Drops the five-character prefix of the export name. For example, wire_main_get_my_id becomes
    // main_get_my_id, which is the name answerNextRaw keys on.
    const QByteArray debugName = op->exportName.mid(5).toLatin1();
    StandinCore::instance().answerNextRaw(debugName.constData(), raw.constData());

    auto opt = [](const auto& v) { return v ? QVariant(*v).toString() : QStringLiteral("null"); };
    BriskoImpl& b = *m_impl;
    QString got;
    const auto failure = failureOf([&] {
        if (method == QLatin1String("sessionGetViewStyle"))
            got = opt(testing::await(b.sessionGetViewStyle(kSession)));
        else if (method == QLatin1String("sessionGetRemember"))
            got = opt(testing::await(b.sessionGetRemember(kSession)));
        else if (method == QLatin1String("optionSynced"))
            got = testing::await(b.optionSynced()) ? QStringLiteral("true") : QStringLiteral("false");
        else if (method == QLatin1String("cmGetClientsLength"))
            got = QString::number(testing::await(b.cmGetClientsLength()));
        else if (method == QLatin1String("mainGetMouseTime"))
            got = QString::number(testing::await(b.mainGetMouseTime()));
        else if (method == QLatin1String("mainGetFav"))
            got = testing::await(b.mainGetFav()).join(QLatin1Char('|'));
        else if (method == QLatin1String("mainStartService"))
            testing::await(b.mainStartService());
        else if (method == QLatin1String("versionToNumber"))
            got = QString::number(b.versionToNumber(QStringLiteral("1.2.3")));
        else if (method == QLatin1String("getDoubleClickTime"))
            got = QString::number(b.getDoubleClickTime());
    });
    // A leading "!" in expected marks a failure row; the rest of the string is the error code the
    // call must report.
    if (expected.startsWith(QLatin1Char('!'))) {
        QVERIFY(failure);
        QCOMPARE(failure->code, expected.mid(1));
    } else {
        // On an unexpected failure, the core's message is shown in the test output.
        QVERIFY2(!failure, failure ? qPrintable(failure->message) : "");
        QCOMPARE(got, expected);
    }
}

void TestBridgeContract::sessionStream_data()
{
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("error"); // empty: none
    QTest::addColumn<bool>("done");

    // A stream item [0, [0, text]] becomes an event that carries the text, and [0, [1]] becomes a
    // frame.
    QTest::newRow("event") << QList<QByteArray> {"[0, [0, \"{\\\"name\\\":\\\"peer_info\\\"}\"]]"}
                           << QStringList {"EventToUI.event(field0: {\"name\":\"peer_info\"})"} << QString() << false;
    QTest::newRow("frame") << QList<QByteArray> {"[0, [1]]"} << QStringList {"EventToUI.rgba()"} << QString() << false;
    // An item kind that is not known delivers no item and is reported through the error callback
    // instead.
    QTest::newRow("unknown item kind") << QList<QByteArray> {"[0, [5]]"} << QStringList() << "unreachable" << false;
    QTest::newRow("end") << QList<QByteArray> {"[2]"} << QStringList() << QString() << true;
    // After a core error the stream stops, so the frame that follows is never delivered and the
    // end callback is not called.
    QTest::newRow("core error ends the stream")
        << QList<QByteArray> {"[1, \"E_S\", \"lost\", null]", "[0, [1]]"} << QStringList() << "lost" << false;
    QTest::newRow("unsupported action") << QList<QByteArray> {"[3]"} << QStringList()
                                        << "Unsupported message, action=3 raw=[3]" << false;
    // Items arrive in the order they were posted, and anything posted after [2] is dropped.
    QTest::newRow("items keep their order, nothing after the end")
        << QList<QByteArray> {"[0, [0, \"a\"]]", "[0, [1]]", "[0, [0, \"b\"]]", "[2]", "[0, [0, \"c\"]]"}
        << QStringList {"EventToUI.event(field0: a)", "EventToUI.rgba()", "EventToUI.event(field0: b)"} << QString() << true;
}

void TestBridgeContract::sessionStream()
{
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QStringList, items);
    QFETCH(QString, error);
    QFETCH(bool, done);

    // The session is registered before its stream is started. The call is expected to return an
    // empty string here.
    QVERIFY(m_impl->sessionAddSync(kSession, QStringLiteral("123456789"), false, false, false, {}, false, {}).isEmpty());
    BriskoStream<EventToUI> stream = m_impl->sessionStart(kSession, QStringLiteral("123456789"));
    QStringList got;
    QString gotError;
    bool gotDone = false;
    bool onUiThread = true;
    stream.listen(
        [&](EventToUI item) {
            // Records whether every item callback ran on the application thread; one call on
            // another thread makes the final check fail.
            onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
            got.append(item.toString());
        },
        [&](const BridgeError& e) { gotError = e.message(); }, [&] { gotDone = true; });

    // Session streams are looked up by the UUID's text without braces.
    const QString key = kSession.toString(QUuid::WithoutBraces);
    const int64_t port = StandinCore::instance().sessionStreamPort(key);
    // A non-zero port shows that listen() has already started the stream export for this session.
    QVERIFY(port != 0);
    for (const QByteArray& m : messages)
        StandinCore::instance().postRaw(port, m.constData());
    drainCore();

    QCOMPARE(got, items);
    QCOMPARE(gotError, error);
    QCOMPARE(gotDone, done);
    QVERIFY(onUiThread);
    // After an error or an end the stream must report Done. Otherwise its state is left unchecked.
    if (!error.isEmpty() || done)
        QCOMPARE(stream.state(), BriskoStreamState::State::Done);
}

void TestBridgeContract::streamCallsExportOnlyWhenListened()
{
    // Creating the stream converts "main" at once, which makes one 4-byte list. The export itself
    // is not called yet.
    BriskoStream<QString> stream = m_impl->startGlobalEventStream(QStringLiteral("main"));
    // The argument is converted at once, the export waits for a listener.
    QCOMPARE(StandinCore::instance().supportValues("new_uint_8_list_0"), QList<qint64> {4});
    QVERIFY(StandinCore::instance().calls().isEmpty());

    QStringList got;
    stream.listen([&](QString text) { got.append(text); });
    QCOMPARE(lastCall().value(QStringLiteral("export")).toString(), QStringLiteral("wire_start_global_event_stream"));
    // The injected event is expected to reach exactly one stream, the one started by listen().
    QCOMPARE(StandinCore::instance().injectGlobalEvent("main", "{\"name\":\"x\"}"), 1);
    drainCore();
    QCOMPARE(got, QStringList {"{\"name\":\"x\"}"});
    stream.cancel();
}

void TestBridgeContract::cancelledStreamAndClosedPortsDropAnswers()
{
    BriskoStream<QString> stream = m_impl->startGlobalEventStream(QStringLiteral("cm"));
    int items = 0;
    stream.listen([&](QString) { ++items; });
    // The port is read before cancel(), so that a message can still be posted to it afterwards.
    const int64_t streamPort = StandinCore::instance().globalStreamPort("cm");
    stream.cancel();
    // The late message reaches the port of a cancelled stream, and the item count must stay 0.
    StandinCore::instance().postRaw(streamPort, "[0, \"late\"]");

    // A finished call's port is closed too.
    testing::await(m_impl->mainGetMyId());
    // The journal stores the port as text, so it is parsed back into a 64-bit number here.
    const int64_t callPort = lastCall().value(QStringLiteral("port")).toString().toLongLong();
    StandinCore::instance().postRaw(callPort, "[0, \"again\"]");
    // Posts to a port that was never opened; the message must be dropped without effect.
    StandinCore::instance().postRaw(987654321, "[0, \"nobody\"]");
    drainCore();

    QCOMPARE(items, 0);
    QCOMPARE(m_impl->platform()->ports().openCount(), 0);
}

void TestBridgeContract::missingExportFailsOnlyItsOwnCalls()
{
    m_impl.reset();
    // Each binding in a process must be released before a new one can bind. Only these three
    // exports are hidden, one for each call kind.
    m_impl = std::make_unique<BriskoImpl>(
        lookupWithout({"wire_main_get_my_id", "wire_main_get_local_option", "wire_start_global_event_stream"}));
    StandinCore::instance().clearJournal();

    // Async: the call has failed before anything was awaited.
    BriskoCall<QString> call = m_impl->mainGetMyId();
    // await_ready() already returns true: the missing export is detected when the call is created,
    // so the failure is waiting before any await and no port is opened.
    QVERIFY(call.operator co_await().await_ready());
    auto failure = failureOf([&] { testing::await(std::move(call)); });
    QVERIFY(failure);
    QCOMPARE(failure->code, QStringLiteral("MISSING_EXPORT"));
    QCOMPARE(m_impl->platform()->ports().openCount(), 0);

    // Sync: the call itself broke, so nothing is released.
    failure = failureOf([&] { m_impl->mainGetLocalOption(QStringLiteral("theme")); });
    QVERIFY(failure);
    QCOMPARE(failure->code, QStringLiteral("EXECUTE_SYNC_ABORT"));
    // When the export cannot be called there is no return value, so free_WireSyncReturn is never
    // called.
    QCOMPARE(StandinCore::instance().supportCalls("free_WireSyncReturn"), 0);

    // Stream: the stream fails.
    QString streamError;
    // A stream reports the missing export through its error callback. That report is not
    // synchronous, so the test spins until it arrives.
    m_impl->startGlobalEventStream(QStringLiteral("main")).listen([](QString) {}, [&](const BridgeError& e) { streamError = e.code(); });
    QVERIFY(spinUntil([&] { return !streamError.isEmpty(); }));
    QCOMPARE(streamError, QStringLiteral("MISSING_EXPORT"));

    // Everything else still works.
    QVERIFY(!testing::await(m_impl->mainGetUuid()).isEmpty());
    QCOMPARE(m_impl->mainGetUserDefaultOption(QStringLiteral("image_quality")), QString());
}

void TestBridgeContract::missingPostRegistrationFailsConstruction()
{
    m_impl.reset();
    // Without the post-object registration export, building the binding throws MISSING_EXPORT.
    const auto failure = failureOf([] { BriskoImpl impl(lookupWithout({"store_post_object"})); });
    QVERIFY(failure);
    QCOMPARE(failure->code, QStringLiteral("MISSING_EXPORT"));
    // Nothing stayed registered: a complete core binds afterwards.
    m_impl = std::make_unique<BriskoImpl>(lookupWithout({}));
    QVERIFY(m_impl->isBound());
}

void TestBridgeContract::secondBindingFails()
{
    // The journal is cleared first, so the store_post_object count below reflects only the second
    // attempt.
    StandinCore::instance().clearJournal();
    const auto failure = failureOf([] { BriskoImpl second(lookupWithout({})); });
    QVERIFY(failure);
    QCOMPARE(failure->code, QStringLiteral("ALREADY_INITIALIZED"));
    // A count of 0 shows that the ALREADY_INITIALIZED check comes before any registration, so the
    // first binding's registration is left untouched.
    QCOMPARE(StandinCore::instance().supportCalls("store_post_object"), 0);
    // The first binding is unharmed.
    QVERIFY(!testing::await(m_impl->mainGetMyId()).isEmpty());
}

void TestBridgeContract::unboundBindingFails()
{
    // Default-constructed, with no symbol lookup, so there is nothing to call.
    BriskoImpl unbound;
    auto failure = failureOf([&] { unbound.mainGetLocalOption(QStringLiteral("theme")); });
    QVERIFY(failure);
    QCOMPARE(failure->code, QStringLiteral("NOT_INITIALIZED"));
    // An async call on an unbound binding fails with the same code, reported when the call is
    // awaited.
    failure = failureOf([&] { testing::await(unbound.mainGetMyId()); });
    QVERIFY(failure);
    QCOMPARE(failure->code, QStringLiteral("NOT_INITIALIZED"));
}

void TestBridgeContract::libraryThatDoesNotOpen()
{
    const auto failure = failureOf([] { NativeLibrary::open(QStringLiteral("libtessaro-absent.so")); });
    QVERIFY(failure);
    QCOMPARE(failure->code, QStringLiteral("OPEN_LIBRARY"));
    // The error message names the library path that could not be opened.
    QVERIFY(failure->message.contains(QLatin1String("libtessaro-absent.so")));
}

// Runs with a QCoreApplication and no GUI; qApp->thread() in sessionStream is that application's
// main thread.
QTEST_GUILESS_MAIN(TestBridgeContract)
#include "test_bridge_contract.moc"
