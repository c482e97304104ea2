// Bridge costs beside their baselines:
//   - an async round trip through the binding, over a core that answers at
//     once from the calling thread (the bridge alone), beside a bare queued
//     call on the same loop;
//   - the same round trip over the stand-in core, which answers from its
//     own thread, beside the matched thread hop: a call handed to another
//     thread that answers with an event posted back to the loop;
//   - a sync call, as the per-frame size query makes it;
//   - global-event dispatch through PlatformFFI's handler registry, in
//     events per second of wall clock.
// Heap allocations per call count every malloc of the process (the core
// included); the round trip's caller is a coroutine of its own, as a real
// caller is, and its frame counts too. Prints min/median/max of the
// repetitions and the ratios.
#include "brisko_impl.h"
#include "platform_ffi_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

// Counts heap allocations of the whole process (operator new, Qt and the
// core included), to report allocations per call.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}
static std::atomic<long> g_allocations {0};
extern "C" void* malloc(size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

namespace {

// Every repetition's time per operation and allocations per operation.
std::map<std::string, std::vector<double>> g_nsPerOp;
std::map<std::string, std::vector<double>> g_allocsPerOp;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Measure {
    benchmark::State& state;
    const char* name;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    long allocationsAtStart = g_allocations.load();
    ~Measure()
    {
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        const double n = double(state.iterations());
        if (n > 0) {
            const double allocs = double(g_allocations.load() - allocationsAtStart) / n;
            g_nsPerOp[name].push_back(ns / n);
            g_allocsPerOp[name].push_back(allocs);
            state.counters["allocs/op"] = allocs;
        }
    }
};

// A core that answers every call at once, from the calling thread, out of
// static memory, so that only the bridge's own work is measured.
namespace inline_core {
PostObjectFn post = nullptr;
uint8_t buffer[256];
wire_uint_8_list list;
MessageObject action {};
MessageObject value {};
MessageObject* items[2] = {&action, &value};
MessageObject reply {};

void storePost(PostObjectFn fn)
{
    post = fn;
}
wire_uint_8_list* newList(int32_t len)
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
MessageObject size {};
MessageObject ok {};
MessageObject* syncItems[2] = {&size, &ok};
MessageObject syncReturn {};
MessageObject* rgbaSize(wire_uint_8_list*)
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
void freeReturn(MessageObject*) { }
void* lookup(const char* name)
{
    if (!std::strcmp(name, "wire_session_get_rgba_size"))
        return reinterpret_cast<void*>(&rgbaSize);
    if (!std::strcmp(name, "free_WireSyncReturn"))
        return reinterpret_cast<void*>(&freeReturn);
    if (!std::strcmp(name, "store_post_object"))
        return reinterpret_cast<void*>(&storePost);
    if (!std::strcmp(name, "new_uint_8_list_0"))
        return reinterpret_cast<void*>(&newList);
    if (!std::strcmp(name, "wire_option_synced"))
        return reinterpret_cast<void*>(&optionSynced);
    return nullptr;
}
} // namespace inline_core

void* standInSymbol(const char* name)
{
    static void* handle = dlopen(
        QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("libtessaro.so")))
            .constData(),
        RTLD_NOW | RTLD_LOCAL);
    return handle ? dlsym(handle, name) : nullptr;
}

QCoro::Task<void> oneRoundTrip(BriskoImpl& bridge, bool& done)
{
    benchmark::DoNotOptimize(co_await bridge.optionSynced());
    done = true;
}

void runUntil(const bool& done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void BM_BareQueuedCall(benchmark::State& state)
{
    QObject target;
    Measure m {state, "bare queued call"};
    for (auto _ : state) {
        bool done = false;
        QMetaObject::invokeMethod(
            &target, [&done] { done = true; }, Qt::QueuedConnection);
        runUntil(done);
    }
}
BENCHMARK(BM_BareQueuedCall)->Repetitions(5);

// The matched thread hop: the loop hands a call to another thread, which
// answers with an event posted back to the loop.
class HopTarget : public QObject {
public:
    bool done = false;

protected:
    void customEvent(QEvent*) override { done = true; }
};

void BM_ThreadHop(benchmark::State& state)
{
    HopTarget target;
    std::mutex lock;
    std::condition_variable wake;
    bool request = false;
    bool quit = false;
    std::thread other([&] {
        std::unique_lock l(lock);
        while (true) {
            wake.wait(l, [&] { return request || quit; });
            if (quit)
                return;
            request = false;
            QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
        }
    });
    {
        Measure m {state, "thread hop"};
        for (auto _ : state) {
            target.done = false;
            {
                std::lock_guard l(lock);
                request = true;
            }
            wake.notify_one();
            runUntil(target.done);
        }
    }
    {
        std::lock_guard l(lock);
        quit = true;
    }
    wake.notify_one();
    other.join();
}
BENCHMARK(BM_ThreadHop)->Repetitions(5);

void BM_AsyncRoundTrip(benchmark::State& state)
{
    BriskoImpl bridge(&inline_core::lookup);
    Measure m {state, "async round trip"};
    for (auto _ : state) {
        bool done = false;
        oneRoundTrip(bridge, done);
        runUntil(done);
    }
}
BENCHMARK(BM_AsyncRoundTrip)->Repetitions(5);

// A per-frame sync call: no port, no turn of the loop.
void BM_SyncCall(benchmark::State& state)
{
    BriskoImpl bridge(&inline_core::lookup);
    const QUuid session = QUuid::createUuid();
    Measure m {state, "sync call"};
    for (auto _ : state)
        benchmark::DoNotOptimize(bridge.sessionGetRgbaSize(session));
}
BENCHMARK(BM_SyncCall)->Repetitions(5);

void BM_AsyncRoundTripStandIn(benchmark::State& state)
{
    BriskoImpl bridge(&standInSymbol);
    Measure m {state, "async round trip, stand-in core"};
    for (auto _ : state) {
        bool done = false;
        oneRoundTrip(bridge, done);
        runUntil(done);
    }
}
BENCHMARK(BM_AsyncRoundTripStandIn)->Repetitions(5);

constexpr int kEvents = 1000;

void BM_BareQueuedDispatch(benchmark::State& state)
{
    QObject target;
    int handled = 0;
    Measure m {state, "bare queued dispatch"};
    for (auto _ : state) {
        handled = 0;
        for (int i = 0; i < kEvents; ++i)
            QMetaObject::invokeMethod(
                &target, [&handled] { ++handled; }, Qt::QueuedConnection);
        while (handled < kEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_BareQueuedDispatch)->Repetitions(5);

void BM_GlobalEventDispatch(benchmark::State& state)
{
    static bool started = false;
    static int handled = 0;
    if (!started) {
        started = true;
        bool done = false;
        [](bool& d) -> QCoro::Task<void> {
            co_await platformFFI().init(QStringLiteral("main"));
            d = true;
        }(done);
        runUntil(done);
        platformFFI().registerEventHandler(QStringLiteral("bench"), QStringLiteral("bench"),
                                           [](const EventMap&) -> QCoro::Task<void> {
                                               ++handled;
                                               co_return;
                                           });
    }
    using Inject = int (*)(const char*, const char*);
    static Inject inject = reinterpret_cast<Inject>(standInSymbol("tessaro_test_inject_global_event"));
    Measure m {state, "global event dispatch"};
    for (auto _ : state) {
        handled = 0;
        for (int i = 0; i < kEvents; ++i)
            inject("main", "{\"name\":\"bench\",\"id\":\"123456789\"}");
        while (handled < kEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_GlobalEventDispatch)->Repetitions(5);

// The UI's side alone: the events are in the UI's queue before the clock
// runs, so the stand-in's injection and posting are not counted.
void BM_GlobalEventDispatchQueued(benchmark::State& state)
{
    using Inject = int (*)(const char*, const char*);
    using WaitIdle = void (*)();
    static Inject inject = reinterpret_cast<Inject>(standInSymbol("tessaro_test_inject_global_event"));
    static WaitIdle waitIdle = reinterpret_cast<WaitIdle>(standInSymbol("tessaro_test_wait_idle"));
    static int handled = 0;
    static bool registered = false;
    if (!registered) {
        registered = true;
        platformFFI().registerEventHandler(QStringLiteral("bench_queued"), QStringLiteral("bench"),
                                           [](const EventMap&) -> QCoro::Task<void> {
                                               ++handled;
                                               co_return;
                                           });
    }
    std::vector<double> ns;
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        handled = 0;
        for (int i = 0; i < kEvents; ++i)
            inject("main", "{\"name\":\"bench_queued\",\"id\":\"123456789\"}");
        waitIdle();
        const long before = g_allocations.load();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        while (handled < kEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
        allocations += g_allocations.load() - before;
    }
    if (!ns.empty()) {
        double sum = 0;
        for (double v : ns)
            sum += v;
        g_nsPerOp["global event dispatch, UI side"].push_back(sum / double(ns.size()));
        g_allocsPerOp["global event dispatch, UI side"].push_back(double(allocations) / double(ns.size()));
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_GlobalEventDispatchQueued)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir state;
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(state.path()));
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto stats = [](std::vector<double> v, double scale) {
        char buf[96];
        if (v.empty())
            return std::string("-");
        std::sort(v.begin(), v.end());
        std::snprintf(buf, sizeof buf, "%.0f / %.0f / %.0f", v.front() * scale, median(v) * scale, v.back() * scale);
        return std::string(buf);
    };
    std::printf("\nmin / median / max of the repetitions\n");
    for (const auto& [name, ns] : g_nsPerOp)
        std::printf("%-34s %26s ns per op  %5.1f allocations per op\n", name.c_str(), stats(ns, 1).c_str(),
                    median(g_allocsPerOp[name]));
    auto ratio = [](const char* a, const char* b, const char* target) {
        if (!g_nsPerOp.count(a) || !g_nsPerOp.count(b))
            return;
        const double na = median(g_nsPerOp[a]);
        const double nb = median(g_nsPerOp[b]);
        std::printf("%-34s %8.0f ns  = %5.2fx %s (%.0f ns)%s\n", a, na, na / nb, b, nb, target);
    };
    std::printf("\n");
    ratio("async round trip", "bare queued call", "");
    ratio("async round trip, stand-in core", "thread hop", "  (target 1.3x, 3 allocations)");
    ratio("sync call", "bare queued call", "");
    ratio("global event dispatch", "bare queued dispatch", "");
    ratio("global event dispatch, UI side", "bare queued dispatch", "");
    // Per event, wall clock: the dispatch benchmark handles kEvents per
    // iteration.
    for (const char* name : {"global event dispatch", "global event dispatch, UI side", "bare queued dispatch"}) {
        if (g_nsPerOp.count(name))
            std::printf("%-34s %8.0f events per second (wall clock)%s\n", name,
                        1e9 * kEvents / median(g_nsPerOp[name]),
                        std::string(name) == "bare queued dispatch" ? "" : "  (target 400000)");
    }
    std::printf("allocations per round trip over the stand-in core: %.1f (target 3)\n",
                median(g_allocsPerOp["async round trip, stand-in core"]));
    return 0;
}
