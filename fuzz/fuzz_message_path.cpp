// Fuzz target of the core's message path. The fuzzer's bytes become message
// objects (see MessageReader) that are posted, through the post function the
// core was given, to a pending async call, to a listened stream (global or
// session) and to the loader's global event stream, or returned from a sync
// call. Whatever arrives, the process must stay up, every call must end with
// its value or a BridgeError, a sync return must be released once, and a
// lent buffer must go back once if its message was taken and never if not.
#include "message_reader.h"
#include "native_library.h"
#include "platform_ffi_access.h"
#include "receive_ports.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace {

// The hooks of the fake core beside this program.
struct CoreHooks {
    int64_t (*lastPort)();
    int64_t (*streamPort)(const char* appType);
    void (*setSyncReturn)(WireSyncReturn value);
    int (*syncFrees)();
};

struct Instance {
    CoreHooks hooks;
    int64_t globalPort = 0;
    MessagePool shared;
    MessageObject* millionDeep = nullptr;
};

// Set up once by LLVMFuzzerInitialize: the fuzzer keeps one process.
Instance* g_instance = nullptr;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "message path fault: %s\n", what);
    std::abort();
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

void spin()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

template <typename T>
struct Outcome {
    bool done = false;
    bool failedOtherwise = false;
};

template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, Outcome<T>* outcome)
{
    try {
        co_await std::move(task);
    } catch (const BridgeError&) {
    } catch (...) {
        outcome->failedOtherwise = true;
    }
    outcome->done = true;
}

template <typename T>
void expectEnded(QCoro::Task<T> task, int64_t port, MessageObject* message, bool again)
{
    Outcome<T> outcome;
    collect(std::move(task), &outcome);
    const bool taken = ReceivePorts::post(port, message);
    // A single-use port takes nothing after its first message.
    if (again && ReceivePorts::post(port, message))
        fail("a single-use port took a second message");
    (void)taken;
    spin();
    if (!outcome.done)
        fail("an async call posted to did not end");
    if (outcome.failedOtherwise)
        fail("an async call failed with something other than a BridgeError");
}

// An async operation's call, run as the task it converts to.
template <typename T>
void expectEnded(BriskoCall<T> call, int64_t port, MessageObject* message, bool again)
{
    expectEnded(QCoro::Task<T>(std::move(call)), port, message, again);
}

// Lent buffers reachable from a message that was taken, each once.
std::unordered_set<const MessageObject*> reachableLent(const MessageObject* root)
{
    std::unordered_set<const MessageObject*> seen;
    std::unordered_set<const MessageObject*> lent;
    std::vector<const MessageObject*> todo {root};
    while (!todo.empty()) {
        const MessageObject* o = todo.back();
        todo.pop_back();
        if (!o || !seen.insert(o).second)
            continue;
        if (o->type == kMessageExternalTypedData)
            lent.insert(o);
        if (o->type == kMessageArray) {
            for (intptr_t i = 0; i < o->value.as_array.length; ++i)
                todo.push_back(o->value.as_array.values[i]);
        }
    }
    return lent;
}

void checkLent(const MessageReader& reader, const MessageObject* message, bool taken)
{
    std::unordered_set<const MessageObject*> expected;
    if (taken)
        expected = reachableLent(message);
    for (const MessageReader::Lent& l : reader.lent()) {
        const int want = expected.count(l.object) ? 1 : 0;
        if (*l.released != want)
            fail(taken ? "a lent buffer of a taken message went back other than once"
                       : "a lent buffer of a message not taken went back");
    }
}

void postToAsyncCall(MessageReader& reader, MessageObject* message, uint8_t choice)
{
    BriskoImpl& b = platformFFI().ffiBind;
    const bool again = choice & 0x80;
    switch (choice % 4) {
    case 0:
        expectEnded(b.mainGetOption(QStringLiteral("key")), g_instance->hooks.lastPort(), message, again);
        break;
    case 1:
        expectEnded(b.cmGetClientsLength(), g_instance->hooks.lastPort(), message, again);
        break;
    case 2:
        expectEnded(b.mainGetFav(), g_instance->hooks.lastPort(), message, again);
        break;
    default: {
        // The lent buffers' account, on a port that takes one message.
        QCoro::Task<QStringList> task = b.mainGetFav();
        Outcome<QStringList> outcome;
        collect(std::move(task), &outcome);
        const bool taken = ReceivePorts::post(g_instance->hooks.lastPort(), message);
        checkLent(reader, message, taken);
        spin();
        if (!outcome.done || outcome.failedOtherwise)
            fail("an async call posted to did not end with a value or a BridgeError");
        break;
    }
    }
}

template <typename Call>
void callSync(Call&& call)
{
    const int before = g_instance->hooks.syncFrees();
    try {
        call();
    } catch (const BridgeError&) {
    } catch (...) {
        fail("a sync call failed with something other than a BridgeError");
    }
    if (g_instance->hooks.syncFrees() != before + 1)
        fail("a sync return was not released exactly once");
}

void returnFromSyncCall(MessageObject* message, uint8_t choice)
{
    BriskoImpl& b = platformFFI().ffiBind;
    g_instance->hooks.setSyncReturn(message);
    switch (choice % 4) {
    case 0:
        callSync([&] { b.mainGetLocalOption(QStringLiteral("key")); });
        break;
    case 1:
        callSync([&] { b.getDoubleClickTime(); });
        break;
    case 2:
        callSync([&] { b.versionToNumber(QStringLiteral("1.2.3")); });
        break;
    default:
        callSync([&] { b.sessionGetRgbaSize(QUuid()); });
        break;
    }
    g_instance->hooks.setSyncReturn(nullptr);
}

template <typename T>
void postToStream(BriskoStream<T> stream, MessageReader& reader, MessageObject* first, bool throwing)
{
    int ended = 0;
    stream.listen(
        [throwing](T) {
            if (throwing)
                throw 1;
        },
        [&](const BridgeError&) {
            ++ended;
            if (throwing)
                throw std::runtime_error("error handler");
        },
        [&] { ++ended; });
    const int64_t port = g_instance->hooks.lastPort();
    MessageObject* message = first;
    for (int i = 0; i < 8; ++i) {
        ReceivePorts::post(port, message);
        if (reader.atEnd())
            break;
        message = reader.read();
    }
    spin();
    if (ended > 1)
        fail("a stream ended twice");
    if (ended && stream.state() != BriskoStreamState::State::Done)
        fail("a stream that ended is still listened to");
    stream.cancel();
    if (ReceivePorts::post(port, first))
        fail("a cancelled stream's port took a message");
}

// The loader's own stream lives as long as the instance and stays open only
// while every item decodes, so it gets event texts only.
void postToGlobalStream(MessageReader& reader, MessagePool& pool)
{
    const QByteArray text = reader.bytes(size_t(-1));
    MessageObject* item = pool.array({pool.int32(0), pool.text(text)});
    if (!ReceivePorts::post(g_instance->globalPort, item))
        fail("the global event stream is gone");
    spin();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qInstallMessageHandler(quiet);
    static QCoreApplication app(*argc, *argv);
    static Instance instance;

    QCoro::Task<void> init = platformFFI().init(QStringLiteral("main"));
    for (int i = 0; i < 100 && !init.isReady(); ++i)
        spin();
    if (!init.isReady() || !platformFFI().ffiBind.isBound())
        fail("the loader did not start over the fuzz core");

    const NativeLibrary core = NativeLibrary::open(NativeLibrary::coreFileName());
    instance.hooks.lastPort = reinterpret_cast<int64_t (*)()>(core.symbol("fuzz_core_last_port"));
    instance.hooks.streamPort = reinterpret_cast<int64_t (*)(const char*)>(core.symbol("fuzz_core_stream_port"));
    instance.hooks.setSyncReturn = reinterpret_cast<void (*)(WireSyncReturn)>(core.symbol("fuzz_core_set_sync_return"));
    instance.hooks.syncFrees = reinterpret_cast<int (*)()>(core.symbol("fuzz_core_sync_frees"));
    if (!instance.hooks.lastPort || !instance.hooks.streamPort || !instance.hooks.setSyncReturn || !instance.hooks.syncFrees)
        fail("the core beside this program is not the fuzz core");
    instance.globalPort = instance.hooks.streamPort("main");
    instance.millionDeep = instance.shared.nested(1000000, instance.shared.null());

    // Handlers that fail in both ways, and a fallback.
    platformFFI().registerEventHandler(QStringLiteral("fuzz"), QStringLiteral("fuzz"), [](const EventMap& event) -> QCoro::Task<void> {
        if (event.contains(QStringLiteral("throw")))
            throw 1;
        if (event.contains(QStringLiteral("fail")))
            throw std::runtime_error("handler failed");
        co_return;
    });
    platformFFI().setEventCallback([](const EventMap& event) -> QCoro::Task<void> {
        if (event.size() > 3)
            throw std::runtime_error("fallback failed");
        co_return;
    });
    g_instance = &instance;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MessagePool pool;
    MessageReader reader(data, size, pool, g_instance->millionDeep);
    const uint8_t target = reader.byte();
    const uint8_t choice = reader.byte();
    // Most messages the core sends are replies: wrap some as one, so that
    // the decoders see the value.
    MessageObject* message = reader.read();
    if (target & 0x10)
        message = pool.array({pool.int32(0), message});
    else if (target & 0x20)
        message = pool.array({message, pool.boolean(choice & 0x40)});

    switch (target % 5) {
    case 0:
        postToAsyncCall(reader, message, choice);
        break;
    case 1:
        returnFromSyncCall(message, choice);
        break;
    case 2:
        postToStream(platformFFI().ffiBind.startGlobalEventStream(QStringLiteral("fuzz")), reader, message, choice & 1);
        break;
    case 3:
        postToStream(platformFFI().ffiBind.sessionStart(QUuid(), QStringLiteral("peer")), reader, message, choice & 1);
        break;
    default:
        postToGlobalStream(reader, pool);
        break;
    }
    spin();
    return 0;
}
