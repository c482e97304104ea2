// A remote session's window offscreen with its real widgets, over the
// stand-in core's simulated peer, under a burst of "msgbox" events of the
// peer: each of the kinds the session shows as its own dialog, in turn, as
// the core hands them over at once. Timed in process CPU time, from the
// first event posted to the window at rest again (every event handled,
// every dialog gone that went): the cost per box at two sizes of burst,
// which is the same when the work per box does not grow with the boxes
// before it.
// Every figure is the median of repeated runs (argument 1, default 3).
// Run: build/bin/bench_ui_msgbox_burst [runs [boxes...]]   (400 and 4000
// boxes unless told; QT_QPA_PLATFORM=offscreen
// is set; BENCH_SMOKE=1, the test suite's smoke run, runs the small bursts
// once: it shows that the bench runs and prints its table, its figures
// measure nothing)
#include "../../tests/remote/remote_window_support.h"
#include "../../tests/windows/fakes.h"
#include "app_window.h"
#include "await_task.h"
#include "bench_clock.h"
#include "bridge_core_bindings.h"
#include "connection_tab_page.h"
#include "desktop_remote_screen.h"
#include "desktop_tab_controller.h"
#include "dialog_port.h"
#include "ffi_model.h"
#include "ffi_remote_core_port.h"
#include "image_model.h"
#include "instance_context.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "platform_ffi_access.h"
#include "shared_registry.h"
#include "state_global.h"
#include "translation_and_options.h"
#include "windows_runtime.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// The window's dialogs as the program shows them: over the window.
class WindowDialogPort : public DialogPort {
public:
    QPointer<QWidget> overlay;
    QString translate(const QString& text) override { return ::translate(text); }
    void closeConnection(const std::optional<QString>&) override { }
    QWidget* rootOverlay() override { return overlay; }
};

// The kinds of box the session tells apart, each with the texts the core
// sends; none of them ends the session.
QJsonObject box(int i)
{
    static const char* const kinds[][3] = {
        {"re-input-password", "Password Error", "Wrong Password"},
        {"input-password", "Password Required", ""},
        {"session-login", "Password Required", ""},
        {"session-login-password", "Password Required", ""},
        {"restarting", "Restarting remote device", "remote_restarting_tip"},
        {"wait-remote-accept-nook", "Prompt", "Please wait for the remote side to accept your session request..."},
        {"on-uac", "Prompt", "Please wait for confirmation of UAC..."},
        {"on-foreground-elevated", "Prompt", "elevated_foreground_window_tip"},
        {"wait-uac", "", ""},
        {"elevation-error", "Elevation Error", "Failed to elevate"},
        {"relay-hint", "Connection Error", "Connection reset by peer"},
        {"success", "Successful", "Connected, waiting for image..."},
        {"error", "Connection Error", "Connection reset by peer"},
    };
    const auto& k = kinds[i % (sizeof kinds / sizeof kinds[0])];
    return {{"name", "msgbox"}, {"type", k[0]}, {"title", k[1]}, {"text", QString::fromUtf8(k[2]) + QString::number(i)}, {"link", ""}, {"hasRetry", "false"}};
}

// The UI loop and the core until nothing is left to do: every event
// posted, handled, and what went deleted.
void settleAll()
{
    for (int idle = 0; idle < 3;) {
        drainCore();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        idle = QCoreApplication::instance()->eventDispatcher()->hasPendingEvents() ? 0 : idle + 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(root.path() + "/state"));
    qputenv("TESSARO_SIM_PROFILES", R"({"*":{"own_picture":true,"view_style":"adaptive"}})");
    QApplication app(argc, argv);
    const bool smoke = qEnvironmentVariableIsSet("BENCH_SMOKE");
    const int runs = smoke ? 1 : std::max(1, argc > 1 ? atoi(argv[1]) : 3);
    std::vector<int> bursts = smoke ? std::vector<int> {14, 28} : std::vector<int> {400, 4000};
    if (!smoke && argc > 2) {
        bursts.clear();
        for (int i = 2; i < argc; ++i)
            bursts.push_back(std::max(1, atoi(argv[i])));
    }

    setInstanceContext({DesktopType::remote, WindowType::RemoteDesktop, 5, {}});
    testing::await(platformFFI().init(QStringLiteral("remote"), 5));
    STANDIN_HOOK(tessaro_test_connect_clock_manual)
    (0);
    STANDIN_HOOK(tessaro_test_sim_configure)
    (1, 64, 48, 30);
    windowServices().kit = std::make_shared<FakeKit>();
    windowServices().core = std::make_shared<FakeCore>();
    windowServices().bindings = std::make_shared<BridgeCoreBindings>();
    auto port = std::make_shared<WindowDialogPort>();
    rx::SharedRegistry::instance().put<DialogPort>(port);
    stateGlobal().setMaximized(false);

    std::printf("%-44s %8s %12s %12s\n", "burst of msgbox events", "boxes", "CPU ms", "ms per box");
    for (int n : bursts) {
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            const QString peer = QStringLiteral("1234567%1").arg(r % 10) + QString::number(n % 10);
            auto* window = new AppWindow(QStringLiteral("Vantiro"), nullptr, ThemeMode::light, false, std::nullopt, {});
            auto* screen = new DesktopRemoteScreen({{"id", peer}, {"windowId", 5}}, std::make_shared<FfiRemoteCorePort>(), window);
            window->setHome(screen);
            window->resize(1280, 720);
            window->show();
            port->overlay = window;
            RemotePage* page = nullptr;
            const bool up = spinUntil([&] {
                page = screen->tabPage()->page(peer);
                return page && page->ffi()->ffiModel->pi.received() && page->ffi()->imageModel->hasImage();
            });
            if (!up) {
                std::fprintf(stderr, "the session did not connect\n");
                return 1;
            }
            settleAll();
            // Posted as the core posts them, from a thread of its own, all
            // before the UI loop turns.
            const QByteArray session = testing::sessionIdOf(page);
            std::vector<QByteArray> events;
            for (int i = 0; i < n; ++i)
                events.push_back(testing::json(box(i)).toUtf8());
            const double start = cpuMs();
            std::thread core([&] {
                auto inject = STANDIN_HOOK(tessaro_test_inject_session_event);
                for (const QByteArray& e : events)
                    inject(session.constData(), e.constData());
            });
            core.join();
            settleAll();
            ms.push_back(cpuMs() - start);
            delete window;
            settleAll();
        }
        const double m = median(ms);
        std::printf("%-44s %8d %12.1f %12.3f\n", "13 kinds in turn, posted at once", n, m, m / n);
    }
    return 0;
}
