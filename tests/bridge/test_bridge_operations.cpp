// Every operation of the binding, called once through the stand-in core:
// its method's call kind, its export name, and the encoding of each
// argument as the core received it.
#include "await_task.h"
#include "brisko_impl.h"
#include "operation_macros.h"
#include "operation_table.h"
#include "standin_core.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// The operations as the core's interface lists them: method, call kind,
// result decoder and arguments in wire order ("name:TYPE", a fixed one as
// "name:TYPE=value").
struct Expected {
    // Used three ways: as the QTest row name, as the key passed to OperationTable::find, and as
    // the key into invokers().
    const char* method;
    // Must be "async", "sync" or "stream". These are the strings runOp returns, and the row
    // compares against them.
    const char* kind;
    // Compared as text with OperationInfo::decoder. The table never calls it.
    const char* decoder;
    // Specs are split on single spaces, and an empty string means no arguments. A spec ending in
    // '=' fixes the argument to empty text. For example, "value:TEXT=" expects len 0 and an empty
    // hex string.
    const char* args;
};

// operation_data makes one row from each entry. tableHasEveryOperationOnce sorts the method names
// and compares them with OperationTable::all(), so a missing operation, an extra one or a
// duplicate in either list fails.
const Expected kExpected[] = {
    {"mainGetOption", "async", "String", "key:TEXT"},
    {"mainSetOption", "async", "unit", "key:TEXT value:TEXT"},
    {"mainGetLocalOption", "sync", "String", "key:TEXT"},
    {"mainSetLocalOption", "async", "unit", "key:TEXT value:TEXT"},
    {"mainGetUserDefaultOption", "sync", "String", "key:TEXT"},
    {"mainSetUserDefaultOption", "async", "unit", "key:TEXT value:TEXT"},
    {"getLocalUiOption", "sync", "String", "k:TEXT"},
    {"setLocalUiOption", "async", "unit", "k:TEXT v:TEXT"},
    {"mainGetPeerOption", "async", "String", "id:TEXT key:TEXT"},
    {"mainGetPeerOptionSync", "sync", "String", "id:TEXT key:TEXT"},
    {"mainGetPeerUiOptionSync", "sync", "String", "id:TEXT k:TEXT"},
    {"mainSetPeerUiOptionSync", "sync", "unit", "id:TEXT k:TEXT v:TEXT"},
    {"optionSynced", "async", "bool", ""},
    {"mainGetEnv", "sync", "String", "key:TEXT=DISABLE_BRISKO_RESTORE_WINDOW_POSITION"},
    {"mainGetMyId", "async", "String", ""},
    {"mainGetUuid", "async", "String", ""},
    {"mainGetAppName", "async", "String", ""},
    {"mainGetHomeDir", "async", "String", ""},
    {"mainDefaultVideoSaveDirectory", "async", "String", ""},
    {"mainGetPermanentPassword", "async", "String", ""},
    {"mainSetPermanentPassword", "async", "unit", "password:TEXT"},
    {"mainGetTemporaryPassword", "async", "String", ""},
    {"mainUpdateTemporaryPassword", "async", "unit", ""},
    {"mainStartService", "async", "unit", ""},
    {"mainStopService", "async", "unit", ""},
    {"mainIsInstalled", "sync", "bool", ""},
    {"mainCheckConnectStatus", "async", "unit", ""},
    {"mainGetConnectStatus", "async", "String", ""},
    {"mainIsUsingPublicServer", "async", "bool", ""},
    {"mainGetApiServer", "async", "String", ""},
    {"mainTestIfValidServer", "async", "String", "server:TEXT"},
    {"mainGetError", "async", "String", ""},
    {"mainGetSoftwareUpdateUrl", "async", "String", ""},
    {"mainOnMainWindowClose", "async", "unit", ""},
    {"mainHideDocker", "sync", "bool", ""},
    {"mainLoadRecentPeers", "async", "unit", ""},
    {"mainLoadRecentPeersSync", "sync", "String", ""},
    {"mainLoadRecentPeersForAb", "async", "String", "filter:TEXT"},
    {"mainGetNewStoredPeers", "async", "String", ""},
    {"mainGetPeer", "async", "String", "id:TEXT"},
    {"mainSetPeerAlias", "async", "unit", "id:TEXT alias:TEXT"},
    {"mainRemovePeer", "async", "unit", "id:TEXT"},
    {"mainGetFav", "async", "StringList", ""},
    {"mainStoreFav", "async", "unit", "favs:STRLIST"},
    {"mainGetLastRemoteId", "async", "String", ""},
    {"mainHandleRelayId", "async", "String", "id:TEXT"},
    {"mainSaveAb", "async", "unit", "json:TEXT"},
    {"mainLoadAb", "async", "String", ""},
    {"mainClearAb", "async", "unit", ""},
    {"versionToNumber", "sync", "i64", "v:TEXT"},
    {"getDoubleClickTime", "sync", "i32", ""},
    {"mainChangeTheme", "async", "unit", "dark:TEXT"},
    {"sendUrlScheme", "async", "unit", "url:TEXT"},
    {"mainStartGrabKeyboard", "sync", "bool", ""},
    {"hostStopSystemKeyPropagate", "async", "unit", "stopped:BOOL"},
    {"mainCheckMouseTime", "async", "unit", ""},
    {"mainGetMouseTime", "async", "f64", ""},
    {"mainUseTextureRender", "sync", "bool", ""},
    {"getNextTextureKey", "sync", "i32", ""},
    {"getLocalKbLayoutType", "sync", "String", ""},
    {"setLocalKbLayoutType", "async", "unit", "kbLayoutType:TEXT"},
    {"setCurSessionId", "async", "unit", "sessionId:UUID"},
    {"sessionAddSync", "sync", "String", "sessionId:UUID id:TEXT isFileTransfer:BOOL isPortForward:BOOL isRdp:BOOL switchUuid:TEXT forceRelay:BOOL password:TEXT"},
    {"sessionStart", "stream", "event_to_ui", "sessionId:UUID id:TEXT"},
    {"sessionClose", "async", "unit", "sessionId:UUID"},
    {"sessionReconnect", "async", "unit", "sessionId:UUID forceRelay:BOOL"},
    {"sessionLogin", "async", "unit", "sessionId:UUID osUsername:TEXT osPassword:TEXT password:TEXT remember:BOOL"},
    {"sessionGetRemember", "async", "opt_box_autoadd_bool", "sessionId:UUID"},
    {"sessionInputOsPassword", "async", "unit", "sessionId:UUID value:TEXT="},
    {"sessionOnWaitingForImageDialogShow", "async", "unit", "sessionId:UUID"},
    {"sessionSwitchSides", "async", "unit", "sessionId:UUID"},
    {"sessionRefresh", "async", "unit", "sessionId:UUID"},
    {"sessionPeerOption", "async", "unit", "sessionId:UUID name:TEXT value:TEXT"},
    {"sessionGetPeerOption", "async", "String", "sessionId:UUID name:TEXT"},
    {"sessionGetOption", "async", "opt_String", "sessionId:UUID arg:TEXT"},
    {"sessionGetToggleOption", "async", "opt_box_autoadd_bool", "sessionId:UUID arg:TEXT=show-quality-monitor"},
    {"sessionGetToggleOptionSync", "sync", "bool", "sessionId:UUID arg:TEXT"},
    {"sessionToggleOption", "async", "unit", "sessionId:UUID value:TEXT=show-quality-monitor"},
    {"sessionSetUiOption", "async", "unit", "sessionId:UUID k:TEXT=canvas v:TEXT"},
    {"sessionGetUiOptionByPeerId", "async", "opt_String", "id:TEXT k:TEXT"},
    {"sessionGetViewStyle", "async", "opt_String", "sessionId:UUID"},
    {"sessionSetViewStyle", "async", "unit", "sessionId:UUID value:TEXT"},
    {"sessionGetScrollStyle", "async", "opt_String", "sessionId:UUID"},
    {"sessionSetScrollStyle", "async", "unit", "sessionId:UUID value:TEXT=scrollauto"},
    {"sessionSetSize", "async", "unit", "sessionId:UUID width:USIZE height:USIZE"},
    {"sessionSwitchDisplay", "async", "unit", "sessionId:UUID value:I32"},
    {"sessionSendMouse", "async", "unit", "sessionId:UUID msg:TEXT"},
    {"sessionSendPointer", "async", "unit", "sessionId:UUID msg:TEXT"},
    {"sessionInputKey", "async", "unit", "sessionId:UUID name:TEXT down:BOOL press:BOOL alt:BOOL ctrl:BOOL shift:BOOL command:BOOL"},
    {"sessionHandleUiKeyEvent", "async", "unit", "sessionId:UUID name:TEXT platformCode:I32 positionCode:I32 lockModes:I32 downOrUp:BOOL"},
    {"sessionGetKeyboardMode", "async", "opt_String", "sessionId:UUID"},
    {"sessionEnterOrLeave", "sync", "unit", "sessionId:UUID enter:BOOL"},
    {"sessionCtrlAltDel", "async", "unit", "sessionId:UUID"},
    {"sessionLockScreen", "async", "unit", "sessionId:UUID"},
    {"sessionRestartRemoteDevice", "async", "unit", "sessionId:UUID"},
    {"sessionElevateDirect", "async", "unit", "sessionId:UUID"},
    {"sessionElevateWithLogon", "async", "unit", "sessionId:UUID username:TEXT password:TEXT"},
    {"sessionRecordScreen", "async", "unit", "sessionId:UUID start:BOOL width:USIZE height:USIZE"},
    {"sessionRecordStatus", "async", "unit", "sessionId:UUID status:BOOL"},
    {"sessionSendChat", "async", "unit", "sessionId:UUID text:TEXT"},
    {"sessionReadRemoteDir", "async", "unit", "sessionId:UUID path:TEXT includeHidden:BOOL"},
    {"sessionReadLocalDirSync", "async", "String", "sessionId:UUID path:TEXT showHidden:BOOL"},
    {"sessionSendFiles", "async", "unit", "sessionId:UUID actId:I32 path:TEXT to:TEXT fileNum:I32=0 includeHidden:BOOL isRemote:BOOL"},
    {"sessionAddJob", "async", "unit", "sessionId:UUID actId:I32 path:TEXT to:TEXT fileNum:I32 includeHidden:BOOL isRemote:BOOL"},
    {"sessionCancelJob", "async", "unit", "sessionId:UUID actId:I32"},
    {"sessionResumeJob", "async", "unit", "sessionId:UUID actId:I32 isRemote:BOOL"},
    {"sessionCreateDir", "async", "unit", "sessionId:UUID actId:I32 path:TEXT isRemote:BOOL"},
    {"sessionSetConfirmOverrideFile", "async", "unit", "sessionId:UUID actId:I32 fileNum:I32 needOverride:BOOL remember:BOOL isUpload:BOOL"},
    {"sessionAddPortForward", "async", "unit", "sessionId:UUID localPort:I32 remoteHost:TEXT remotePort:I32"},
    {"sessionRemovePortForward", "async", "unit", "sessionId:UUID localPort:I32"},
    {"sessionNewRdp", "async", "unit", "sessionId:UUID"},
    {"cmGetClientsState", "async", "String", ""},
    {"cmCheckClientsLength", "async", "opt_String", "length:USIZE"},
    {"cmGetClientsLength", "async", "usize", ""},
    {"cmRemoveDisconnectedConnection", "async", "unit", "connId:I32"},
    {"cmLoginRes", "async", "unit", "connId:I32 res:BOOL"},
    {"cmCloseConnection", "async", "unit", "connId:I32"},
    {"cmSwitchPermission", "async", "unit", "connId:I32 name:TEXT=keyboard enabled:BOOL"},
    {"cmElevatePortable", "async", "unit", "connId:I32"},
    {"cmCanElevate", "sync", "bool", ""},
    {"cmSwitchBack", "async", "unit", "connId:I32"},
    {"cmSendChat", "async", "unit", "connId:I32 msg:TEXT"},
    {"cmHandleIncomingVoiceCall", "async", "unit", "id:I32 accept:BOOL"},
    {"cmCloseVoiceCall", "async", "unit", "id:I32"},
    {"cmCheckClickTime", "async", "unit", "connId:I32"},
    {"cmGetClickTime", "async", "f64", ""},
    {"installInstallPath", "sync", "String", ""},
    {"installShowRunWithoutInstall", "sync", "bool", ""},
    {"installRunWithoutInstall", "async", "unit", ""},
    {"installInstallMe", "async", "unit", "options:TEXT path:TEXT"},
    {"pluginSyncUi", "async", "unit", "syncTo:TEXT"},
    {"pluginListReload", "async", "unit", ""},
    {"startGlobalEventStream", "stream", "String", "appType:TEXT"},
    {"cmInit", "async", "unit", ""},
    {"mainDeviceId", "async", "unit", "id:TEXT"},
    {"mainDeviceName", "async", "unit", "name:TEXT"},
    {"mainSetHomeDir", "async", "unit", "home:TEXT="},
    {"mainInit", "async", "unit", "appDir:TEXT"},
    {"translate", "sync", "String", "name:TEXT locale:TEXT"},
    {"sessionGetRgbaSize", "sync", "usize", "sessionId:UUID"},
    {"sessionNextRgba", "sync", "unit", "sessionId:UUID"},
    {"sessionRegisterTexture", "sync", "unit", "sessionId:UUID ptr:USIZE"},
};

// init() opens a session under this id, and sample_UUID hands it to every UUID argument. Session
// operations therefore act on a session that exists.
const QUuid kSession(QStringLiteral("{9b2c4f1e-0a7d-4e3b-8c21-5f6e7d8c9b0a}"));

// Each text argument gets a value that differs by argument name and contains non-ASCII characters.
// expectedArg rebuilds the same string and checks its multi-byte UTF-8 form as length and hex.
QString sample_TEXT(const char* name)
{
    return QString::fromUtf8(name) + QStringLiteral("·值");
}
// Ignores the argument name. Every UUID argument gets the session opened in init().
QUuid sample_UUID(const char*)
{
    return kSession;
}
// Three items, the last an empty QString. expectedArg expects that last item as len 0 and hex "".
QStringList sample_STRLIST(const char* name)
{
    return {QString::fromUtf8(name), QStringLiteral("中"), QString()};
}
// Ignores the name. expectedArg always expects `true` for a BOOL.
bool sample_BOOL(const char*)
{
    return true;
}
// expectedArg calls this with nullptr and expects the decimal text "-123456".
int sample_I32(const char*)
{
    return -123456;
}
// This is 4294967297, which does not fit in 32 bits. expectedArg expects it as the decimal string
// "4294967297".
quint64 sample_USIZE(const char*)
{
    return 0x100000001ULL;
}

// What the core must have received for an argument of `type` that was
// passed the sample value, or is fixed to `fixed`.
QJsonObject expectedArg(const QString& name, const QString& type, const std::optional<QString>& fixed)
{
    // Holds the UTF-8 bytes so the constData() pointers passed to the sample functions stay valid
    // for the whole function.
    const QByteArray n = name.toUtf8();
    QJsonObject o {{QStringLiteral("name"), name}, {QStringLiteral("type"), type}};
    // Shared by TEXT and UUID: byte length, lowercase hex of the bytes, and a null flag that is
    // always false.
    auto text = [&](const QByteArray& utf8) {
        o.insert(QStringLiteral("len"), utf8.size());
        o.insert(QStringLiteral("hex"), QString::fromLatin1(utf8.toHex()));
        o.insert(QStringLiteral("null"), false);
    };
    // A fixed value replaces the sample. For example, "k:TEXT=canvas" expects len 6 and the hex of
    // "canvas" instead of the hex of sample_TEXT("k").
    if (type == QLatin1String("TEXT")) {
        text(fixed ? fixed->toUtf8() : sample_TEXT(n.constData()).toUtf8());
    } else if (type == QLatin1String("UUID")) {
        // A UUID travels as its 16 RFC 4122 bytes, so len is 16. A fixed value is ignored here.
        text(kSession.toRfc4122());
    } else if (type == QLatin1String("STRLIST")) {
        // Each item records only length and hex. The null flag sits once on the list, not on each
        // item.
        QJsonArray items;
        for (const QString& s : sample_STRLIST(n.constData())) {
            const QByteArray u = s.toUtf8();
            items.append(QJsonObject {{QStringLiteral("len"), u.size()}, {QStringLiteral("hex"), QString::fromLatin1(u.toHex())}});
        }
        o.insert(QStringLiteral("items"), items);
        // Marks the list as present, as for a single text.
        o.insert(QStringLiteral("null"), false);
    } else if (type == QLatin1String("BOOL")) {
        // The core records a BOOL as a JSON boolean.
        o.insert(QStringLiteral("value"), true);
    } else if (type == QLatin1String("I32")) {
        // The core records an I32 as a string. For example, "fileNum:I32=0" expects "0", and an
        // unfixed I32 expects "-123456".
        o.insert(QStringLiteral("value"), fixed ? *fixed : QString::number(sample_I32(nullptr)));
    } else if (type == QLatin1String("USIZE")) {
        // USIZE is also recorded as a string, here "4294967297". A fixed USIZE is not read.
        o.insert(QStringLiteral("value"), QString::number(sample_USIZE(nullptr)));
    }
    // Any other type name yields only the name and type members, and the row's comparison fails
    // against a richer record.
    return o;
}

// Builds the expected export symbol from the method name. For example, "mainGetMyId" becomes
// "wire_main_get_my_id" and "sessionGetRgbaSize" becomes "wire_session_get_rgba_size".
QString snakeExport(const QString& method)
{
    QString out = QStringLiteral("wire_");
    for (const QChar c : method) {
        // Each upper-case letter starts a new word. A run of capitals would give one underscore
        // per letter.
        if (c.isUpper())
            out += QLatin1Char('_') + c.toLower();
        else
            out += c;
    }
    return out;
}

// IsCall and IsStream match exactly BriskoCall<T> and BriskoStream<T>. runOp uses them to tell an
// operation's kind at compile time.
template <typename T>
struct IsCall : std::false_type {
};
template <typename T>
struct IsCall<BriskoCall<T>> : std::true_type {
};
template <typename T>
struct IsStream : std::false_type {
};
template <typename T>
struct IsStream<BriskoStream<T>> : std::true_type {
};

// Calls an operation and tells its kind by what the method returns.
template <typename Fn>
QString runOp(Fn&& fn)
{
    using R = decltype(fn());
    // An async call is complete only after its reply comes back, so it is awaited before the
    // journal is read.
    if constexpr (IsCall<R>::value) {
        testing::await(fn());
        return QStringLiteral("async");
    } else if constexpr (IsStream<R>::value) {
        // A stream is listened to with a handler that does nothing and the core is drained. The
        // stream is then cancelled, so it does not stay open into the next row.
        R stream = fn();
        stream.listen([](auto) {});
        drainCore();
        stream.cancel();
        return QStringLiteral("stream");
    } else {
        // Anything that is neither a call nor a stream counts as sync. Its result is discarded.
        fn();
        return QStringLiteral("sync");
    }
}

// args is a run of parenthesised groups, for example (A,TEXT,key)(A,TEXT,value). The trailing ()
// gives an empty group, and __VA_OPT__ ends the walk on it. The result above expands to ",
// sample_TEXT("key") , sample_TEXT("value")".
#define TST_SAMPLES(args) TST_SAMPLES_A args()
// A and B take turns because a macro cannot expand itself again. Each one handles one group and
// hands the rest to the other.
#define TST_SAMPLES_A(...) __VA_OPT__(TST_SAMPLES_ITEM(__VA_ARGS__) TST_SAMPLES_B)
#define TST_SAMPLES_B(...) __VA_OPT__(TST_SAMPLES_ITEM(__VA_ARGS__) TST_SAMPLES_A)
// The first member of a group picks A (an argument the caller passes) or F (an argument fixed by
// the binding).
#define TST_SAMPLES_ITEM(k, ...) TST_SAMPLES_ARG_##k(__VA_ARGS__)
// Each passed argument starts with a comma. BRISKO_STRIP_COMMA receives the list with its leading
// comma.
#define TST_SAMPLES_ARG_A(t, n) , sample_##t(#n)
// Fixed arguments produce nothing, so the test calls the method without them. expectedArg then
// expects the fixed value in the core's record.
#define TST_SAMPLES_ARG_F(t, n, v)

// Maps each method name to a closure that calls that BriskoImpl method with sample arguments and
// returns the kind runOp found. A missing name gives an empty std::function.
const QHash<QString, std::function<QString(BriskoImpl&)>>& invokers()
{
    // A function-local static, built the first time invokers() is called; C++ makes that
    // initialisation happen once.
    static const QHash<QString, std::function<QString(BriskoImpl&)>> table = [] {
        QHash<QString, std::function<QString(BriskoImpl&)>> t;
// Defined just for this include, so operations.def expands into one insert per operation. It is
// undefined right after.
#define BRISKO_OP(kind, method, exp, decoder, args) \
    t.insert(QStringLiteral(#method),               \
             [](BriskoImpl& b) { return runOp([&] { return b.method(BRISKO_STRIP_COMMA(TST_SAMPLES(args))); }); });
#include "operations.def"
#undef BRISKO_OP
        // The table is moved out of the lambda into the static.
        return t;
    }();
    return table;
}

} // namespace

// A single BriskoImpl is shared by all rows. Its state is reset before each one by init().
class TestBridgeOperations : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any test function.
    void initTestCase();
    // QTest runs this before every test function and every data row.
    void init();
    // Runs once, after all test functions.
    void cleanupTestCase();

    // Checks OperationTable against kExpected: counts by kind, uniqueness, and equality of the
    // sorted name lists.
    void tableHasEveryOperationOnce();
    // One row per kExpected entry, with columns method, kind, decoder and args.
    void operation_data();
    // Calls one operation and checks its table entry, its kind, the export it reached and each
    // argument as recorded.
    void operation();

private:
    // A temporary directory, removed when the fixture is destroyed. Its path is exported as
    // TESSARO_STATE_DIR.
    QTemporaryDir m_state;
    // Created once in initTestCase and released in cleanupTestCase after the core is drained.
    std::unique_ptr<BriskoImpl> m_impl;
};

void TestBridgeOperations::initTestCase()
{
    // Stops here if the temporary directory could not be created, before the environment points at
    // it.
    QVERIFY(m_state.isValid());
    // The variable is set before the BriskoImpl below is built.
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(m_state.path()));
    // With the journal on, StandinCore::calls() lists each export call. The operation row relies
    // on it.
    StandinCore::instance().enableJournal(true);
    m_impl = std::make_unique<BriskoImpl>([](const char* name) { return StandinCore::instance().symbol(name); });
}

void TestBridgeOperations::init()
{
    // Session operations need a session; a row that closed it must not
    // spoil the next one.
    StandinCore::instance().reset();
    // This call is itself journalled. Clearing the journal afterwards leaves the row's own call as
    // the only entry, which the check for exactly one call needs.
    m_impl->sessionAddSync(kSession, QStringLiteral("123456789"), false, false, false, {}, false, {});
    StandinCore::instance().clearJournal();
}

void TestBridgeOperations::cleanupTestCase()
{
    drainCore();
    m_impl.reset();
}

void TestBridgeOperations::tableHasEveryOperationOnce()
{
    // Built from kExpected, the independent list the table is checked against.
    QStringList expected;
    for (const Expected& e : kExpected)
        expected.append(QString::fromLatin1(e.method));
    QStringList actual;
    QHash<int, int> kinds;
    for (const OperationInfo& op : OperationTable::all()) {
        actual.append(op.method);
        // Counts taken from the table's own kind field. The operation rows check the kind again by
        // return type.
        ++kinds[int(op.kind)];
    }
    // 114 async + 26 sync + 2 stream = 142.
    QCOMPARE(actual.size(), 142);
    QCOMPARE(kinds.value(int(OperationInfo::Kind::Async)), 114);
    QCOMPARE(kinds.value(int(OperationInfo::Kind::Sync)), 26);
    QCOMPARE(kinds.value(int(OperationInfo::Kind::Stream)), 2);
    // A set of 142 distinct names out of 142 entries means no method appears twice.
    QCOMPARE(QSet<QString>(actual.begin(), actual.end()).size(), 142);
    // Both lists are sorted, because the comparison checks content, not table order.
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    QCOMPARE(actual, expected);
}

void TestBridgeOperations::operation_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QString>("args");
    // The row name is the method name, so a failure report names the operation.
    for (const Expected& e : kExpected) {
        QTest::newRow(e.method) << QString::fromLatin1(e.method) << QString::fromLatin1(e.kind)
                                << QString::fromLatin1(e.decoder) << QString::fromUtf8(e.args);
    }
}

void TestBridgeOperations::operation()
{
    QFETCH(QString, method);
    QFETCH(QString, kind);
    QFETCH(QString, decoder);
    QFETCH(QString, args);

    // Looked up by method name; a missing entry fails the row here.
    const OperationInfo* op = OperationTable::find(method);
    QVERIFY(op);
    const QString exportName = snakeExport(method);
    // The export name in the table must follow the snakeExport rule.
    QCOMPARE(op->exportName, exportName);
    QCOMPARE(op->decoder, decoder);

    // The method's return type gives its call kind.
    QString ranAs;
    try {
        // A BridgeError from the call becomes a test failure that carries the error's text,
        // instead of an uncaught exception.
        ranAs = invokers().value(method)(*m_impl);
    } catch (const BridgeError& e) {
        QFAIL(qPrintable(QStringLiteral("call failed: ") + e.toString()));
    }
    // The kind shown by the method's return type must match the interface list.
    QCOMPARE(ranAs, kind);

    // init() cleared the journal, so this is the row's call only.
    const QJsonArray calls = StandinCore::instance().calls();
    QCOMPARE(calls.size(), 1);
    const QJsonObject call = calls.at(0).toObject();
    // The journal's export name must match the derived one.
    QCOMPARE(call.value(QStringLiteral("export")).toString(), exportName);
    // Async and stream exports get a reply port ahead of the arguments.
    QCOMPARE(call.contains(QStringLiteral("port")), kind != QLatin1String("sync"));
    // A sync call's return buffer is handed back to the core through free_WireSyncReturn exactly
    // once.
    if (kind == QLatin1String("sync"))
        QCOMPARE(StandinCore::instance().supportCalls("free_WireSyncReturn"), 1);

    // SkipEmptyParts turns an empty args string into zero specs, matching operations with no
    // arguments.
    const QStringList specs = args.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QJsonArray got = call.value(QStringLiteral("args")).toArray();
    // Fixed arguments are counted too, because the binding still sends them to the core.
    QCOMPARE(got.size(), specs.size());
    QCOMPARE(op->argNames.size(), specs.size());
    for (int i = 0; i < specs.size(); ++i) {
        const QString argSpec = specs.at(i);
        // For example, "fileNum:I32=0" gives name "fileNum", type "I32" and fixed "0".
        const QString name = argSpec.section(QLatin1Char(':'), 0, 0);
        // section(':', 1) keeps everything after the first colon, so a fixed value could itself
        // contain ':'.
        const QString typeAndValue = argSpec.section(QLatin1Char(':'), 1);
        const QString type = typeAndValue.section(QLatin1Char('='), 0, 0);
        std::optional<QString> fixed;
        // "value:TEXT=" contains '=', so it gives an empty fixed value, not none.
        if (typeAndValue.contains(QLatin1Char('=')))
            fixed = typeAndValue.section(QLatin1Char('='), 1);
        // The table's argument names are checked in wire order.
        QCOMPARE(op->argNames.at(i), name);
        // The whole recorded argument must equal the expected record, including len, hex, null,
        // value or items.
        QCOMPARE(got.at(i).toObject(), expectedArg(name, type, fixed));
    }
}

// Builds a main function that runs the test without a GUI application.
QTEST_GUILESS_MAIN(TestBridgeOperations)
#include "test_bridge_operations.moc"
