// Bridge costs beside a bare queued call on the same loop:
//   - an async round trip through the binding, over a core that answers at
//     once from the calling thread (the bridge alone) and over the stand-in
//     core (which answers from its own thread);
//   - a sync call, as the per-frame size query makes it;
//   - global-event dispatch through PlatformFFI's handler registry.
// Prints the ratios at the end; the round trip aims at 3x the bare call.
#include "brisko_impl.h"
#include "platform_ffi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <new>
#include <string>

// Counts heap allocations, to report allocations per call.
static std::atomic<long> g_allocations{0};
void *operator new(std::size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

std::map<std::string, double> g_nsPerOp;

struct Measure {
    benchmark::State &state;
    const char *name;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    long allocationsAtStart = g_allocations.load();
    ~Measure()
    {
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        const double n = double(state.iterations());
        if (n > 0) {
            g_nsPerOp[name] = ns / n;
            state.counters["allocs/op"] = double(g_allocations.load() - allocationsAtStart) / n;
        }
    }
};

// A core that answers every call at once, from the calling thread, out of
// static memory, so that only the bridge's own work is measured.
namespace inline_core {
PostObjectFn post = nullptr;
uint8_t buffer[256];
wire_uint_8_list list;
MessageObject action{};
MessageObject value{};
MessageObject *items[2] = {&action, &value};
MessageObject reply{};

void storePost(PostObjectFn fn)
{
    post = fn;
}
wire_uint_8_list *newList(int32_t len)
{
    list.ptr = buffer;
    list.len = len;
    return &list;
}
void optionSynced(int64_t port)
{
    action.type = 3;
    action.value.as_int64 = 0;
    value.type = 1;
    value.value.as_bool = true;
    reply.type = 6;
    reply.value.as_array.length = 2;
    reply.value.as_array.values = items;
    post(port, &reply);
}
MessageObject size{};
MessageObject ok{};
MessageObject *syncItems[2] = {&size, &ok};
MessageObject syncReturn{};
MessageObject *rgbaSize(wire_uint_8_list *)
{
    size.type = 3;
    size.value.as_int64 = 1920 * 1080 * 4;
    ok.type = 1;
    ok.value.as_bool = true;
    syncReturn.type = 6;
    syncReturn.value.as_array.length = 2;
    syncReturn.value.as_array.values = syncItems;
    return &syncReturn;
}
void freeReturn(MessageObject *) {}
void *lookup(const char *name)
{
    if (!std::strcmp(name, "wire_session_get_rgba_size"))
        return reinterpret_cast<void *>(&rgbaSize);
    if (!std::strcmp(name, "free_WireSyncReturn"))
        return reinterpret_cast<void *>(&freeReturn);
    if (!std::strcmp(name, "store_post_object"))
        return reinterpret_cast<void *>(&storePost);
    if (!std::strcmp(name, "new_uint_8_list_0"))
        return reinterpret_cast<void *>(&newList);
    if (!std::strcmp(name, "wire_option_synced"))
        return reinterpret_cast<void *>(&optionSynced);
    return nullptr;
}
}  // namespace inline_core

void *standInSymbol(const char *name)
{
    static void *handle = dlopen(
        QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("libtessaro.so")))
            .constData(),
        RTLD_NOW | RTLD_LOCAL);
    return handle ? dlsym(handle, name) : nullptr;
}

QCoro::Task<void> oneRoundTrip(BriskoImpl &bridge, bool &done)
{
    benchmark::DoNotOptimize(co_await bridge.optionSynced());
    done = true;
}

void runUntil(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void BM_BareQueuedCall(benchmark::State &state)
{
    QObject target;
    Measure m{state, "bare queued call"};
    for (auto _ : state) {
        bool done = false;
        QMetaObject::invokeMethod(&target, [&done] { done = true; }, Qt::QueuedConnection);
        runUntil(done);
    }
}
BENCHMARK(BM_BareQueuedCall);

void BM_AsyncRoundTrip(benchmark::State &state)
{
    BriskoImpl bridge(&inline_core::lookup);
    Measure m{state, "async round trip"};
    for (auto _ : state) {
        bool done = false;
        oneRoundTrip(bridge, done);
        runUntil(done);
    }
}
BENCHMARK(BM_AsyncRoundTrip);

// A per-frame sync call: no port, no turn of the loop.
void BM_SyncCall(benchmark::State &state)
{
    BriskoImpl bridge(&inline_core::lookup);
    const QUuid session = QUuid::createUuid();
    Measure m{state, "sync call"};
    for (auto _ : state)
        benchmark::DoNotOptimize(bridge.sessionGetRgbaSize(session));
}
BENCHMARK(BM_SyncCall);

void BM_AsyncRoundTripStandIn(benchmark::State &state)
{
    BriskoImpl bridge(&standInSymbol);
    Measure m{state, "async round trip, stand-in core"};
    for (auto _ : state) {
        bool done = false;
        oneRoundTrip(bridge, done);
        runUntil(done);
    }
}
BENCHMARK(BM_AsyncRoundTripStandIn);

constexpr int kEvents = 1000;

void BM_BareQueuedDispatch(benchmark::State &state)
{
    QObject target;
    int handled = 0;
    Measure m{state, "bare queued dispatch"};
    for (auto _ : state) {
        handled = 0;
        for (int i = 0; i < kEvents; ++i)
            QMetaObject::invokeMethod(&target, [&handled] { ++handled; }, Qt::QueuedConnection);
        while (handled < kEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_BareQueuedDispatch);

void BM_GlobalEventDispatch(benchmark::State &state)
{
    static bool started = false;
    static int handled = 0;
    if (!started) {
        started = true;
        bool done = false;
        [](bool &d) -> QCoro::Task<void> {
            co_await platformFFI().init(QStringLiteral("main"));
            d = true;
        }(done);
        runUntil(done);
        platformFFI().registerEventHandler(QStringLiteral("bench"), QStringLiteral("bench"),
                                           [](const EventMap &) -> QCoro::Task<void> {
                                               ++handled;
                                               co_return;
                                           });
    }
    using Inject = int (*)(const char *, const char *);
    static Inject inject = reinterpret_cast<Inject>(standInSymbol("tessaro_test_inject_global_event"));
    Measure m{state, "global event dispatch"};
    for (auto _ : state) {
        handled = 0;
        for (int i = 0; i < kEvents; ++i)
            inject("main", "{\"name\":\"bench\",\"id\":\"123456789\"}");
        while (handled < kEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_GlobalEventDispatch);

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir state;
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(state.path()));
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto ratio = [](const char *a, const char *b) {
        if (!g_nsPerOp.count(a) || !g_nsPerOp.count(b))
            return;
        std::printf("%-34s %8.0f ns  = %5.2fx %s (%.0f ns)\n", a, g_nsPerOp[a], g_nsPerOp[a] / g_nsPerOp[b], b, g_nsPerOp[b]);
    };
    std::printf("\n");
    ratio("async round trip", "bare queued call");
    ratio("async round trip, stand-in core", "bare queued call");
    ratio("sync call", "bare queued call");
    ratio("global event dispatch", "bare queued dispatch");
    std::printf("target: async round trip within 3x the bare queued call\n");
    return 0;
}
