// A remote session's window offscreen with its real widgets (the tab strip
// whose label is the peer's alias, the quality panel shown), over recording
// ports, timed in process CPU time: one event of each kind whose text the
// peer fills with 10 MB (the alias, a quality figure, the peer's user name,
// which this window keeps for the chat), from the event's JSON text as the core hands it
// over, decoded as the session's stream decodes it, through the session's
// dispatcher, to the window drawn: UI-thread CPU per event.
// Every figure is the median of repeated runs (argument 1, default 5).
// Run: build/bin/bench_ui_session [runs]   (QT_QPA_PLATFORM=offscreen is set;
// BENCH_SMOKE=1, the test suite's smoke run, runs it once: it shows that the
// bench runs and prints its table, its figures measure nothing)
#include "await_task.h"
#include "bench_clock.h"
#include "desktop_tab.h"
#include "desktop_tab_controller.h"
#include "fakes.h"
#include "ffi.h"
#include "ffi_model.h"
#include "flat_json.h"
#include "platform_ffi_access.h"
#include "quality_monitor.h"
#include "quality_monitor_model.h"
#include "recording_session_core.h"
#include "windows_runtime.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

[[gnu::noinline]] void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class ShownQuality : public QualityCorePort {
public:
    QCoro::Task<std::optional<bool>> showQualityMonitor(QUuid) override { co_return true; }
};

const QString kPeer = QStringLiteral("123456789");

// The window of one session: its tab strip labelled by the peer's alias,
// the quality panel over the page.
struct SessionWindow {
    FakeSessionPorts fakes;
    std::shared_ptr<FFI> ffi;
    std::shared_ptr<DesktopTabController> tabs = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
    QWidget window;
    FfiModel::Dispatcher dispatch;

    SessionWindow()
    {
        SessionPorts ports = fakes.ports();
        ports.quality = std::make_shared<ShownQuality>();
        ffi = FFI::create(ports);
        dispatch = ffi->ffiModel->startEventListener(ffi->sessionId, kPeer);
        DesktopTabOptions o;
        o.labelGetter = [](const QString& label) { return DesktopTab::labelGetterAlias(label); };
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(new DesktopTab(tabs, o));
        auto* page = new QWidget;
        new QualityMonitor(ffi->qualityMonitorModel.get(), page);
        TabInfo tab;
        tab.key = kPeer;
        tab.label = kPeer;
        tab.page = page;
        tabs->add(tab);
        testing::await(ffi->qualityMonitorModel->checkShowQualityMonitor(ffi->sessionId));
        window.resize(900, 600);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        QTest::qWait(150);
        settle();
    }
};

std::map<std::string, std::vector<double>> g_results;

QString eventText(const QJsonObject& event)
{
    return QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
}

// As the session's stream decodes an event.
EventMap decoded(const QString& text)
{
    return readJsonEventMap(text).value_or(EventMap {});
}

void hugeTexts()
{
    const QString huge(10 * 1000 * 1000, QLatin1Char('n'));
    const QJsonObject quality {{"name", "update_quality_status"}, {"speed", huge}, {"fps", "30"}, {"delay", "20"}, {"target_bitrate", "2000"}, {"codec_format", "VP9"}};
    const std::vector<std::pair<std::string, QString>> events {
        {"alias", eventText({{"name", "alias"}, {"id", kPeer}, {"alias", huge}})},
        {"update_quality_status (the speed)", eventText(quality)},
        {"peer_info (the user name)", eventText({{"name", "peer_info"}, {"username", huge}, {"hostname", "host"}, {"platform", "Linux"}, {"version", "1.2.3"}, {"sas_enabled", "false"}, {"current_display", "0"}, {"displays", "[]"}, {"features", "{}"}})},
    };
    for (const auto& [what, text] : events) {
        SessionWindow w;
        const double t = cpuMs();
        testing::await(w.dispatch(decoded(text)));
        settle();
        g_results["10 MB text, " + what + ": UI-thread CPU, ms"].push_back(cpuMs() - t);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir state;
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(state.path()));
    // The views translate their labels through the core.
    testing::await(platformFFI().init(QStringLiteral("remote"), 1));
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(m.left(300)));
    });
    for (int r = 0; r < runs; ++r) {
        windowServices().mainWindow = std::make_shared<FakeMainWindow>();
        hugeTexts();
    }
    std::printf("%-66s %10s\n", "session window (median of runs)", "value");
    for (const auto& [name, values] : g_results)
        std::printf("%-66s %10.2f\n", name.c_str(), median(values));
    std::printf("runs: %d\n", runs);
    return 0;
}
