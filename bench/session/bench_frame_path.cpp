// The frame path of a session at 1080p and 4K, each in its steady state:
// every buffer is written a few times before anything is timed, so that
// the first writes into fresh pages are not counted.
//   - a plain memcpy of one frame, the floor;
//   - the copy from the core's buffer into the session's image (what the
//     model does per frame, the hand-back to the core included), and how
//     many image buffers a run of frames used;
//   - painting the image at the scale that fits a 1080p view, and the
//     remote view's whole paint at 1:1 beside a bare drawImage;
//   - frames per second end to end: the stand-in's simulated peer as fast
//     as the UI takes its frames (no frame rate limit), through the bridge,
//     the model and the painted widget, with the heap allocations of the
//     whole process per frame.
// Prints min/median/max and the ratios against the baselines at the end.
// BENCH_SMOKE=1, the test suite's smoke run, takes 1080p alone and one
// second end to end (with --benchmark_min_time small): it shows that the
// bench runs and prints its table, its figures measure nothing.
#include "bridge_session_core_port.h"
#include "ffi.h"
#include "image_paint.h"
#include "image_painter.h"
#include "platform_ffi_access.h"
#include "widget_canvas_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <link.h>
#include <map>
#include <string>
#include <vector>

// Counts every heap allocation of the process (the stand-in core and Qt
// included) by taking malloc, calloc and realloc over from the C library.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
}
static std::atomic<long> g_allocations {0};
// BENCH_ALLOCATION_SITES=1: the call stacks of allocations during the 4K
// run end to end are sampled and the commonest printed, to find them.
static std::atomic<bool> g_sampling {false};
constexpr int kSampleDepth = 12;
constexpr int kSamples = 4096;
static void* g_samples[kSamples][kSampleDepth];
static std::atomic<int> g_sampleCount {0};
static thread_local bool t_inSample = false;
static void sample()
{
    if (!g_sampling.load(std::memory_order_relaxed) || t_inSample)
        return;
    const int i = g_sampleCount.fetch_add(1);
    if (i >= kSamples)
        return;
    t_inSample = true;
    backtrace(g_samples[i], kSampleDepth);
    t_inSample = false;
}
// While attributing, each allocation's stack is walked up to its first
// frame in the stand-in core or in the client: this program or any of the
// project's own libraries it loads (the bridge, the models, the views);
// frames of Qt and of the C and C++ libraries are passed over, so that what
// Qt allocates for the core counts as the core's and what it allocates for
// the client as the client's. A callback of the client's that the core's
// thread runs counts as the client's.
static std::atomic<bool> g_attributing {false};
static std::atomic<long> g_coreAllocations {0};
static std::atomic<long> g_clientAllocations {0};
static uintptr_t g_coreText[2] = {0, 0};
// The client's executable code: this program and the project's libraries.
constexpr int kClientObjects = 64;
static uintptr_t g_clientText[kClientObjects][2];
static int g_clientTexts = 0;
static bool inClient(uintptr_t a)
{
    for (int i = 0; i < g_clientTexts; ++i)
        if (a >= g_clientText[i][0] && a < g_clientText[i][1])
            return true;
    return false;
}
__attribute__((noinline)) static void attribute()
{
    if (!g_attributing.load(std::memory_order_relaxed) || t_inSample)
        return;
    t_inSample = true;
    void* frames[32];
    const int n = backtrace(frames, 32);
    bool core = false;
    // 0 is here, 1 the allocator.
    for (int i = 2; i < n; ++i) {
        const auto a = reinterpret_cast<uintptr_t>(frames[i]);
        if (a >= g_coreText[0] && a < g_coreText[1]) {
            core = true;
            break;
        }
        if (inClient(a))
            break;
    }
    (core ? g_coreAllocations : g_clientAllocations).fetch_add(1, std::memory_order_relaxed);
    t_inSample = false;
}
extern "C" void* malloc(size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    sample();
    attribute();
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    attribute();
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    attribute();
    return __libc_realloc(p, n);
}

// The executable code of the loaded stand-in core, of this program and of
// the project's libraries. A library is known by its own file name, not by
// the folder it was loaded from: the same libraries loaded from elsewhere
// (LD_LIBRARY_PATH, a copy of the build) are the client all the same.
static const std::vector<std::string>& projectLibraries()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const QString& n : QStringLiteral(VANTIRO_CLIENT_LIBRARIES).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.push_back(n.toStdString());
        return out;
    }();
    return names;
}
static std::string fileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
static std::vector<std::string> g_librariesSeen;
static bool g_clientTextsFull = false;
static int findText(dl_phdr_info* info, size_t, void*)
{
    const std::string name = info->dlpi_name ? info->dlpi_name : "";
    const std::string file = fileName(name);
    const bool core = file == "libtessaro.so";
    if (core && g_coreText[1])
        return 0;
    const auto& project = projectLibraries();
    // The program itself has no name.
    const bool own = name.empty();
    if (!core && !own) {
        if (std::find(project.begin(), project.end(), file) == project.end())
            return 0;
        g_librariesSeen.push_back(file);
    }
    if (!core && g_clientTexts == kClientObjects) {
        g_clientTextsFull = true;
        return 0;
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X))
            continue;
        uintptr_t* range = core ? g_coreText : g_clientText[g_clientTexts++];
        range[0] = info->dlpi_addr + ph.p_vaddr;
        range[1] = range[0] + ph.p_memsz;
        if (core || g_clientTexts == kClientObjects)
            break;
    }
    return 0;
}
// Finds the code of the core and of the client. A library of the client's
// that nothing here uses is not loaded, so one missing is no fault; none
// found means the client's libraries go by other names here (or are no
// shared libraries), and the client's count would hold this program's own
// allocations only: it says so.
static void findTexts()
{
    g_coreText[1] = 0;
    g_clientTexts = 0;
    g_librariesSeen.clear();
    g_clientTextsFull = false;
    dl_iterate_phdr(&findText, nullptr);
    if (!projectLibraries().empty() && g_librariesSeen.empty())
        std::fprintf(stderr, "warning: none of the client's libraries (%s) is loaded under its name; only this "
                             "program's own allocations count as the client's\n",
                     VANTIRO_CLIENT_LIBRARIES);
    if (g_clientTextsFull)
        std::fprintf(stderr, "warning: more than %d code ranges of the client; the rest are not counted as "
                             "the client's\n",
                     kClientObjects);
}

namespace {

struct Size {
    int w;
    int h;
    const char* name;
};
const Size kSizes[] = {{1920, 1080, "1080p"}, {3840, 2160, "4K"}};

// Every repetition's time per frame; the medians are printed.
std::map<std::string, std::vector<double>> g_nsPerFrame;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string stats(std::vector<double> v, double div = 1)
{
    if (v.empty())
        return "-";
    std::sort(v.begin(), v.end());
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.1f / %.1f / %.1f", v.front() / div, median(v) / div, v.back() / div);
    return buf;
}

// Warm-up rounds before anything is timed.
constexpr int kWarmUp = 4;
int g_buffers[2] = {0, 0};

template <class F>
void hook(const char* name, F** fn)
{
    static QLibrary core(QCoreApplication::applicationDirPath() + QStringLiteral("/libtessaro.so"));
    *fn = reinterpret_cast<F*>(core.resolve(name));
    if (!*fn)
        std::fprintf(stderr, "the stand-in core lacks %s\n", name);
}

QByteArray pattern(int w, int h)
{
    QByteArray bytes(qsizetype(w) * h * 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[int(i)] = char(i * 7);
    return bytes;
}

void BM_Memcpy(benchmark::State& state)
{
    const Size s = kSizes[state.range(1)];
    const QByteArray src = pattern(s.w, s.h);
    std::vector<char> dst(size_t(src.size()));
    for (int i = 0; i < kWarmUp; ++i)
        std::memcpy(dst.data(), src.constData(), size_t(src.size()));
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        std::memcpy(dst.data(), src.constData(), size_t(src.size()));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    g_nsPerFrame[std::string("memcpy ") + s.name].push_back(double(t.nsecsElapsed()) / double(state.iterations()));
}

void BM_CopyIntoImage(benchmark::State& state)
{
    const Size s = kSizes[state.range(1)];
    auto ffi = FFI::create(bridgeSessionPorts());
    platformFFI().ffiBind.sessionAddSync(ffi->sessionId, QStringLiteral("1"), false, false, false, {}, false, {});
    ffi->id = QStringLiteral("1");
    ffi->ffiModel->activeDisplay.width = s.w;
    ffi->ffiModel->activeDisplay.height = s.h;
    const QByteArray src = pattern(s.w, s.h);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(src.constData()), size_t(src.size()));
    QSet<const uchar*> buffers;
    // Both images written before the timing starts.
    for (int i = 0; i < kWarmUp; ++i) {
        ffi->imageModel->copyFrame(bytes);
        QCoro::waitFor(ffi->imageModel->update(ffi->id, ffi->imageModel->frameNumber()));
    }
    qint64 copyNs = 0;
    for (auto _ : state) {
        QElapsedTimer one;
        one.start();
        ffi->imageModel->copyFrame(bytes);
        copyNs += one.nsecsElapsed();
        // Shown, as each frame is; later frames are copied over it.
        state.PauseTiming();
        QCoro::waitFor(ffi->imageModel->update(ffi->id, ffi->imageModel->frameNumber()));
        buffers.insert(ffi->imageModel->image().constBits());
        state.ResumeTiming();
    }
    g_nsPerFrame[std::string("copy ") + s.name].push_back(double(copyNs) / double(state.iterations()));
    g_buffers[state.range(1)] = int(buffers.size());
}

void BM_Paint(benchmark::State& state)
{
    const Size s = kSizes[state.range(1)];
    QImage frame(s.w, s.h, QImage::Format_RGB32);
    std::memcpy(frame.bits(), pattern(s.w, s.h).constData(), size_t(frame.sizeInBytes()));
    // The view is 1080p; the frame is drawn at the scale that fits it.
    QImage target(1920, 1080, QImage::Format_RGB32);
    const double scale = double(1920) / s.w;
    for (int i = 0; i < kWarmUp; ++i) {
        QPainter p(&target);
        ImagePainter {&frame, 0, 0, scale}.paint(p);
    }
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        QPainter p(&target);
        ImagePainter {&frame, 0, 0, scale}.paint(p);
        p.end();
        benchmark::ClobberMemory();
    }
    g_nsPerFrame[std::string("paint ") + s.name + " into 1080p"].push_back(double(t.nsecsElapsed()) / double(state.iterations()));
}

// A frame as large as the view drawn as it is: the bare drawImage, the
// floor, and the remote view's whole paint (what it fills around the
// frame, and the frame).
void BM_BareDrawImage(benchmark::State& state)
{
    const Size s = kSizes[state.range(1)];
    QImage frame(s.w, s.h, QImage::Format_RGB32);
    std::memcpy(frame.bits(), pattern(s.w, s.h).constData(), size_t(frame.sizeInBytes()));
    QImage target(s.w, s.h, QImage::Format_RGB32);
    for (int i = 0; i < kWarmUp; ++i) {
        QPainter p(&target);
        p.drawImage(QPointF(0, 0), frame);
    }
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        QPainter p(&target);
        p.drawImage(QPointF(0, 0), frame);
        p.end();
        benchmark::ClobberMemory();
    }
    g_nsPerFrame[std::string("bare drawImage 1:1 ") + s.name].push_back(double(t.nsecsElapsed()) / double(state.iterations()));
}

void BM_ViewPaint(benchmark::State& state)
{
    const Size s = kSizes[state.range(1)];
    auto ffi = FFI::create(bridgeSessionPorts());
    platformFFI().ffiBind.sessionAddSync(ffi->sessionId, QStringLiteral("1"), false, false, false, {}, false, {});
    ffi->id = QStringLiteral("1");
    ffi->ffiModel->activeDisplay.width = s.w;
    ffi->ffiModel->activeDisplay.height = s.h;
    // Inside a widget, so that no screen limits its size.
    QWidget host;
    host.resize(s.w, s.h);
    ImagePaint& view = *new ImagePaint(ffi, {}, &host);
    view.resize(s.w, s.h);
    ffi->canvasModel->setViewPort(std::make_shared<WidgetCanvasView>(&view));
    QCoreApplication::processEvents();
    const QByteArray src = pattern(s.w, s.h);
    ffi->imageModel->copyFrame(std::span(reinterpret_cast<const uint8_t*>(src.constData()), size_t(src.size())));
    QCoro::waitFor(ffi->imageModel->update(ffi->id, ffi->imageModel->frameNumber()));
    // One remote pixel per pixel.
    QCoro::waitFor(platformFFI().ffiBind.sessionSetViewStyle(ffi->sessionId, QStringLiteral("original")));
    QCoro::waitFor(ffi->canvasModel->updateViewStyle());
    QImage target(s.w, s.h, QImage::Format_RGB32);
    for (int i = 0; i < kWarmUp; ++i)
        view.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
    // The frame is what was drawn, or this measures something else.
    const QImage frame(reinterpret_cast<const uchar*>(src.constData()), s.w, s.h, QImage::Format_RGB32);
    const QPoint probe(s.w / 2, s.h / 3);
    if (target.pixel(probe) != frame.pixel(probe - QPoint(int(ffi->canvasModel->x()), int(ffi->canvasModel->y()))))
        std::fprintf(stderr, "the view did not draw the frame at 1:1 (canvas %gx%g, scale %g, at %g,%g)\n", ffi->canvasModel->size().width(), ffi->canvasModel->size().height(), ffi->canvasModel->scale(), ffi->canvasModel->x(), ffi->canvasModel->y());
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        view.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::ClobberMemory();
    }
    g_nsPerFrame[std::string("view paint 1:1 ") + s.name].push_back(double(t.nsecsElapsed()) / double(state.iterations()));
}

struct EndToEnd {
    // Frames per second over each measured second.
    std::vector<double> fps;
    double allocationsPerFrame = 0;
    // Of those, the stand-in core's (its threads, and its side of each call
    // the client makes), measured over a further second.
    double coreAllocationsPerFrame = 0;
    double clientAllocationsPerFrame = 0;
    double paintsPerFrame = 0;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

EndToEnd endToEnd(const Size& s, int seconds)
{
    void (*configure)(int, int, int, int) = nullptr;
    hook("tessaro_test_sim_configure", &configure);
    if (!configure)
        return {};
    // No frame rate limit: the peer sends each frame once the last one was
    // handed back.
    configure(1, s.w, s.h, 0);
    auto ffi = FFI::create(bridgeSessionPorts());
    auto* view = new ImagePaint(ffi, {});
    view->resize(1920, 1080);
    view->show();
    ffi->canvasModel->setViewPort(std::make_shared<WidgetCanvasView>(view));
    int shown = 0;
    PaintCounter painted;
    view->installEventFilter(&painted);
    QObject::connect(ffi->imageModel.get(), &ImageModel::changed, view, [&] {
        ++shown;
        view->repaint();
    });
    ffi->start(QStringLiteral("2"));
    // A second of frames before the count starts.
    QElapsedTimer warm;
    warm.start();
    while ((shown < 3 || warm.elapsed() < 1000) && warm.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EndToEnd result;
    const bool sampling = qEnvironmentVariableIntValue("BENCH_ALLOCATION_SITES") == 1 && s.w > 1920;
    if (sampling) {
        void* warmBacktrace[2];
        backtrace(warmBacktrace, 2);
        g_sampling = true;
    }
    const int first = shown;
    const int paintsAtStart = painted.paints;
    const long allocationsAtStart = g_allocations.load();
    for (int i = 0; i < seconds; ++i) {
        const int start = shown;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        result.fps.push_back((shown - start) * 1000.0 / double(t.elapsed()));
    }
    if (shown > first) {
        result.allocationsPerFrame = double(g_allocations.load() - allocationsAtStart) / double(shown - first);
        result.paintsPerFrame = double(painted.paints - paintsAtStart) / double(shown - first);
    }
    {
        findTexts();
        void* warmBacktrace[2];
        backtrace(warmBacktrace, 2);
        const long core = g_coreAllocations.load();
        const long client = g_clientAllocations.load();
        const int start = shown;
        g_attributing = true;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        g_attributing = false;
        if (shown > start) {
            result.coreAllocationsPerFrame = double(g_coreAllocations.load() - core) / double(shown - start);
            result.clientAllocationsPerFrame = double(g_clientAllocations.load() - client) / double(shown - start);
        }
    }
    if (sampling) {
        g_sampling = false;
        // Sites by the first frames outside the allocator and the C++
        // runtime's operator new.
        std::map<std::string, int> sites;
        const int n = std::min(g_sampleCount.load(), kSamples);
        for (int i = 0; i < n; ++i) {
            char** names = backtrace_symbols(g_samples[i], kSampleDepth);
            std::string key;
            int kept = 0;
            for (int d = 2; d < kSampleDepth && kept < 4 && names; ++d) {
                if (!g_samples[i][d])
                    break;
                const std::string f = names[d];
                if (f.find("operator new") != std::string::npos || f.find("_Znwm") != std::string::npos)
                    continue;
                key += f.substr(f.find('(') == std::string::npos ? 0 : f.find('(')) + " <- ";
                ++kept;
            }
            std::free(names);
            ++sites[key];
        }
        std::vector<std::pair<int, std::string>> top;
        for (const auto& [k, c] : sites)
            top.push_back({c, k});
        std::sort(top.rbegin(), top.rend());
        std::printf("allocation sites of %d sampled allocations:\n", n);
        for (size_t i = 0; i < top.size() && i < 25; ++i)
            std::printf("%5d %s\n", top[i].first, top[i].second.c_str());
    }
    QCoro::waitFor(ffi->close());
    delete view;
    configure(0, 0, 0, -1);
    return result;
}

} // namespace

BENCHMARK(BM_Memcpy)->Args({1920 * 1080 * 4, 0})->Args({3840 * 2160 * 4, 1})->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CopyIntoImage)->Args({1920 * 1080 * 4, 0})->Args({3840 * 2160 * 4, 1})->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Paint)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareDrawImage)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ViewPaint)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir state;
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(state.path()));
    QApplication app(argc, argv);
    QCoro::waitFor(platformFFI().init(QStringLiteral("remote"), 1));

    const bool smoke = qEnvironmentVariableIntValue("BENCH_SMOKE") == 1;
    benchmark::Initialize(&argc, argv);
    if (smoke)
        benchmark::RunSpecifiedBenchmarks(std::string("/0/repeats")); // the 1080p rows
    else
        benchmark::RunSpecifiedBenchmarks();

    std::printf("\nper frame, min / median / max of the repetitions, us:\n");
    for (const auto& [key, ns] : g_nsPerFrame)
        std::printf("%-30s %s\n", key.c_str(), stats(ns, 1000.0).c_str());
    for (const Size& s : kSizes) {
        const double copy = median(g_nsPerFrame[std::string("copy ") + s.name]);
        const double base = median(g_nsPerFrame[std::string("memcpy ") + s.name]);
        if (base > 0)
            std::printf("copy into the image / memcpy, %s: %.2fx (target 1.30x)\n", s.name, copy / base);
        const double view = median(g_nsPerFrame[std::string("view paint 1:1 ") + s.name]);
        const double bare = median(g_nsPerFrame[std::string("bare drawImage 1:1 ") + s.name]);
        if (bare > 0)
            std::printf("view paint / bare drawImage at 1:1, %s: %.2fx\n", s.name, view / bare);
    }
    std::printf("image buffers used over a run of frames: 1080p %d, 4K %d (1: each frame is copied over the shown one, no allocation per frame)\n", g_buffers[0], g_buffers[1]);
    for (const Size& s : kSizes) {
        if (smoke && s.w > 1920)
            break;
        const int seconds = smoke ? 1 : 5;
        const EndToEnd e = endToEnd(s, seconds);
        std::printf("end to end, %s peer into a 1080p view: %s frames per second (min / median / max of %d s), "
                    "%.1f allocations (client %.1f, stand-in core %.1f) and %.2f paints per frame%s\n",
                    s.name, stats(e.fps).c_str(), seconds, e.allocationsPerFrame, e.clientAllocationsPerFrame,
                    e.coreAllocationsPerFrame, e.paintsPerFrame,
                    std::string(s.name) == "4K" ? " (targets: 200 fps, 20 allocations of the client)" : "");
    }
    std::printf("the client's code: this program and %d of its %d libraries, known by their names\n",
                int(g_librariesSeen.size()), int(projectLibraries().size()));
    return 0;
}
