#include "windows_runtime.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "desktop_tab_controller.h"
#include "ffi_window_core_port.h"
#include "kit_native.h"
#include "kit_window_port.h"
#include "main_entry.h"
#include "peer_label.h"
#include "shared_registry.h"
#include "state_global.h"
#include "widget_main_window_port.h"
#include "window_positions.h"

namespace {

std::optional<InstanceInfo>& instanceOverride()
{
    static std::optional<InstanceInfo> info;
    return info;
}

// Full screen of this instance's window: a session window through the kit,
// the instance's own window directly.
class StateGlobalWindowPort : public StateGlobal::WindowPort {
public:
    void setFullscreen(int windowId, bool fullscreen, std::function<void()> done) override
    {
        if (windowId <= 0) {
            if (QWidget* w = mainWindowPort().window()) {
                if (fullscreen)
                    w->showFullScreen();
                else
                    w->showNormal();
            }
            done();
            return;
        }
        run(windowServices().kit->setFullscreen(windowId, fullscreen), std::move(done));
    }

    void getFrame(int windowId, std::function<void(QRectF)> result) override
    {
        if (windowId <= 0) {
            result(mainWindowPort().frame());
            return;
        }
        [](int id, std::function<void(QRectF)> r) -> QCoro::Task<> {
            try {
                const QRectF f = co_await windowServices().kit->getFrame(id);
                r(f);
            } catch (...) {
            }
        }(windowId, std::move(result));
    }

    void setFrame(int windowId, QRectF frame) override
    {
        if (windowId <= 0) {
            mainWindowPort().setPosition(frame.topLeft());
            mainWindowPort().setSize(frame.size());
            return;
        }
        windowServices().kit->setFrame(windowId, frame);
    }

private:
    static QCoro::Task<> run(QCoro::Task<> task, std::function<void()> done)
    {
        try {
            co_await std::move(task);
        } catch (...) {
        }
        done();
    }
};

} // namespace

WidgetMainWindowPort& mainWindowPort()
{
    static auto port = std::make_shared<WidgetMainWindowPort>();
    return *port;
}

void setWindowInstanceInfo(const InstanceInfo& info)
{
    instanceOverride() = info;
    if (info.windowId)
        stateGlobal().windowId = *info.windowId;
}

InstanceInfo windowInstanceInfo()
{
    if (instanceOverride())
        return *instanceOverride();
    InstanceInfo info;
    if (instanceDesktopType) {
        info.isMain = *instanceDesktopType == DesktopType::main;
        info.isPortForward = *instanceDesktopType == DesktopType::portForward;
        info.windowType = instanceWindowType;
        info.windowId = instanceWindowId;
        return info;
    }
    int id = stateGlobal().windowId;
    if (id <= 0 && KitNative::instance().mode() == KitNative::Mode::Child)
        id = KitNative::instance().windowId();
    if (id > 0)
        info.windowId = id;
    else
        info.isMain = !QCoreApplication::arguments().contains(QStringLiteral("--cm"));
    return info;
}

WindowServices& windowServices()
{
    static WindowServices* services = [] {
        auto* s = new WindowServices;
        s->kit = std::make_shared<KitWindowPort>();
        // The same object the accessor hands out, shared without owning twice.
        s->mainWindow = std::shared_ptr<MainWindowPort>(&mainWindowPort(), [](MainWindowPort*) {});
        s->core = std::make_shared<FfiWindowCorePort>();
        s->instance = [] { return windowInstanceInfo(); };
        s->state = &stateGlobal();
        if (!stateGlobal().windowPort())
            stateGlobal().setWindowPort(std::make_shared<StateGlobalWindowPort>());
        return s;
    }();
    return *services;
}

BriskoMultiWindowManager& briskoWinManager()
{
    static BriskoMultiWindowManager* manager = [] {
        auto* m = new BriskoMultiWindowManager(windowServices());
        m->labelOf = [](const QString& peerId) {
            return peerAliasLabel(windowServices().core.get(), peerId)->value();
        };
        return m;
    }();
    return *manager;
}

QCoro::Task<> saveWindowPosition(WindowType type, std::optional<int> windowId)
{
    co_await WindowPositions(windowServices()).save(type, windowId);
}

QCoro::Task<bool> restoreWindowPosition(WindowType type, std::optional<int> windowId, std::optional<QString> peerId)
{
    const bool applied = co_await WindowPositions(windowServices()).restore(type, windowId, peerId);
    co_return applied;
}

QCoro::Task<> connect(QWidget* context, QString id, bool isFileTransfer, bool isTcpTunneling, bool isRDP)
{
    QPointer<QWidget> from = context;
    co_await briskoWinManager().connect(id, isFileTransfer, isTcpTunneling, isRDP);
    // The connect box gives up the focus once the session is on its way.
    if (from) {
        QWidget* focused = QApplication::focusWidget();
        if (focused && from->isAncestorOf(focused))
            focused->clearFocus();
    }
}

QCoro::Task<> windowOnTop(std::optional<int> windowId)
{
    co_await briskoWinManager().windowOnTop(windowId);
}

QString getWindowNameWithId(const QString& peerId, std::optional<WindowType> overrideType)
{
    return briskoWinManager().getWindowNameWithId(peerId, overrideType);
}

void closeConnection(const std::optional<QString>& id)
{
    if (auto controller = rx::SharedRegistry::instance().find<DesktopTabController>())
        controller->closeBy(id);
}
