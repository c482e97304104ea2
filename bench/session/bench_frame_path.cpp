// The frame path of a session at 1080p and 4K:
//   - a plain memcpy of one frame, the floor;
//   - the copy from the core's buffer into the session's image (what the
//     model does per frame, the hand-back to the core included), and how
//     many image buffers a run of frames used;
//   - painting the image at scale 1, and a 4K image into a 1080p view;
//   - frames per second end to end: the stand-in's simulated peer as fast
//     as the UI takes its frames, through the bridge, the model and the
//     painted widget.
// Prints the copy-to-memcpy ratio at the end; the copy aims at 1.3x.
#include "ffi.h"
#include "image_paint.h"
#include "image_painter.h"
#include "platform_ffi.h"
#include "widget_canvas_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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
    auto ffi = FFI::create();
    platformFFI().ffiBind.sessionAddSync(ffi->sessionId, QStringLiteral("1"), false, false, false, {}, false, {});
    ffi->id = QStringLiteral("1");
    ffi->ffiModel->activeDisplay.width = s.w;
    ffi->ffiModel->activeDisplay.height = s.h;
    const QByteArray src = pattern(s.w, s.h);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(src.constData()), size_t(src.size()));
    QSet<const uchar*> buffers;
    QElapsedTimer t;
    t.start();
    qint64 copyNs = 0;
    for (auto _ : state) {
        QElapsedTimer one;
        one.start();
        ffi->imageModel->copyFrame(bytes);
        copyNs += one.nsecsElapsed();
        // Showing it swaps the two images, as each frame does.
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

double endToEndFps(const Size& s)
{
    void (*configure)(int, int, int, int) = nullptr;
    hook("tessaro_test_sim_configure", &configure);
    if (!configure)
        return 0;
    configure(1, s.w, s.h, 0);
    auto ffi = FFI::create();
    auto* view = new ImagePaint(ffi, {});
    view->resize(1920, 1080);
    view->show();
    ffi->canvasModel->setViewPort(std::make_shared<WidgetCanvasView>(view));
    int shown = 0;
    QObject::connect(ffi->imageModel.get(), &ImageModel::changed, view, [&] {
        ++shown;
        view->repaint();
    });
    ffi->start(QStringLiteral("2"));
    QElapsedTimer warm;
    warm.start();
    while (shown < 3 && warm.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const int start = shown;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double fps = (shown - start) * 1000.0 / double(t.elapsed());
    QCoro::waitFor(ffi->close());
    delete view;
    configure(0, 0, 0, -1);
    return fps;
}

} // namespace

BENCHMARK(BM_Memcpy)->Args({1920 * 1080 * 4, 0})->Args({3840 * 2160 * 4, 1})->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CopyIntoImage)->Args({1920 * 1080 * 4, 0})->Args({3840 * 2160 * 4, 1})->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Paint)->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir state;
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(state.path()));
    QApplication app(argc, argv);
    QCoro::waitFor(platformFFI().init(QStringLiteral("remote"), 1));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nmedians of the repetitions:\n");
    for (const auto& [key, ns] : g_nsPerFrame)
        std::printf("%-28s %10.1f us per frame\n", key.c_str(), median(ns) / 1000.0);
    for (const Size& s : kSizes) {
        const double copy = median(g_nsPerFrame[std::string("copy ") + s.name]);
        const double base = median(g_nsPerFrame[std::string("memcpy ") + s.name]);
        if (base > 0)
            std::printf("copy into the image / memcpy, %s: %.2fx (target 1.30x)\n", s.name, copy / base);
    }
    std::printf("image buffers used over a run of frames: 1080p %d, 4K %d (2: no allocation per frame)\n", g_buffers[0], g_buffers[1]);
    for (const Size& s : kSizes)
        std::printf("end to end, %s peer into a 1080p view: %.1f frames per second\n", s.name, endToEndFps(s));
    return 0;
}
