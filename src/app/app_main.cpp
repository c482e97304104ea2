#include "detached_task.h"
#include "main_entry.h"

#include "app_info.h"
#include "app_window.h"
#include "bridge_core_events.h"
#include "bridge_core_helpers.h"
#include "bridge_link_core_port.h"
#include "cm_window_port.h"
#include "desktop_file_transfer_screen.h"
#include "desktop_multi_window.h"
#include "desktop_port_forward_screen.h"
#include "desktop_remote_screen.h"
#include "desktop_server_page.h"
#include "desktop_tab.h"
#include "event_handlers.h"
#include "ffi.h"
#include "ffi_remote_core_port.h"
#include "first_launch.h"
#include "formatting.h"
#include "install_model.h"
#include "install_page.h"
#include "instance_bindings.h"
#include "instance_context.h"
#include "kit_host.h"
#include "kit_native.h"
#include "launch_at_startup.h"
#include "launch_plan.h"
#include "main_home.h"
#include "main_home_services.h"
#include "my_theme.h"
#include "native_ui_binding.h"
#include "platform_ffi_access.h"
#include "preferences_store.h"
#include "qt_translations.h"
#include "refresh_wrapper.h"
#include "remote_tab_label_view.h"
#include "remote_toolbar.h"
#include "second_start.h"
#include "shared_registry.h"
#include "state_global.h"
#include "system_tray.h"
#include "translation_and_options.h"
#include "uni_links.h"
#include "window_manager.h"
#include "window_options.h"
#include "windows_runtime.h"

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QtDebug>

namespace {

constexpr QSize kMainSize {820, 550};
constexpr QSize kCmSize {300, 490};
constexpr QSize kInstallSize {800, 600};

// Starts a task without waiting for it; what it throws is printed.
// The first step of every role. An instance whose core cannot start shows
// no window and does not linger: its entry ends with exit code 1.
QCoro::Task<bool> startCore(QString appType)
{
    try {
        co_await initEnv(appType);
    } catch (const std::exception& e) {
        qDebug() << "the core did not start, this window will not open:" << e.what();
        co_return false;
    }
    co_return true;
}

QCoro::Task<> maximizeWindow(int id)
{
    const auto w = WindowController::fromWindowId(id);
    co_await w->maximize();
}

QCoro::Task<> checkUpdateIgnoringResult(std::shared_ptr<AppInfo> info)
{
    co_await info->checkUpdate();
}

} // namespace

QCoro::Task<> initGlobalFFI()
{
    qDebug() << "_globalFFI init";
    auto global = FFI::create(windowServices().bindings->sessionPorts(), instanceContext().isMain());
    qDebug() << "_globalFFI init end";
    rx::SharedRegistry::instance().put<FFI>(std::move(global));
    co_return;
}

QCoro::Task<> initEnv(QString appType)
{
    const int windowId = instanceContext().kitWindowId();
    co_await platformFFI().init(appType, windowId);
    co_await initGlobalFFI();
    BridgeCoreEvents events;
    registerEventHandler(instanceContext().isMain(), events, bindNativeUi());
    co_await MyTheme::updateSystemWindowTheme();
}

namespace {

// The application view of an instance; also its own window, made with the
// flags of `options` when they are known already.
// `handlers`: what the window's own events do (a close request while
// closing is prevented among them).
AppWindow* runApp(const QString& title, std::function<QWidget*(QWidget* parent)> home, ThemeMode mode, bool mainInstance,
                  const std::optional<WindowOptions>& options = std::nullopt, AppWindow::Handlers handlers = {})
{
    // The title bar the kit asked for before the window existed, too.
    std::optional<WindowOptions> flagsFrom = options;
    if (const std::optional<bool> titleBar = KitNative::instance().binding().titleBarAsked()) {
        if (!flagsFrom)
            flagsFrom = WindowOptions {};
        flagsFrom->titleBarHidden = !*titleBar;
    }
    // The window, with its flags and its theme's style sheet, comes first
    // and the view is built inside it: a view built on its own is laid out
    // in the plain style, and putting it into the window then restyles,
    // repolishes and measures every widget of it again.
    auto* window = new AppWindow(title, nullptr, mode, mainInstance, flagsFrom, std::move(handlers));
    // The whole tree can be built again (a language change rebuilds it).
    // The main instance reads the theme mode again at every rebuild; the
    // others keep the one they were told.
    auto* wrapper = new RefreshWrapper(
        std::move(home),
        [mainInstance](QWidget& shown) {
            if (auto* appWindow = qobject_cast<AppWindow*>(&shown))
                appWindow->setThemeMode(mainInstance ? MyTheme::currentThemeMode() : appWindow->themeMode());
        },
        window);
    window->setHome(wrapper);
    windowManager().attach(window);
    KitNative::instance().attachWindow(window);
    window->followAppliedTheme();
    return window;
}

// ---- main window ----

// After the core started; `links` is where the links this instance
// handles go.
QCoro::Task<> runMainApp(std::shared_ptr<UniLinkTarget> links)
{
    try {
        co_await platformFFI().ffiBind.mainCheckConnectStatus();
    } catch (const std::exception& e) {
        qDebug() << "mainCheckConnectStatus failed:" << e.what();
    }
    const std::shared_ptr<HomeServices> home = installMainHomeServices(links);
    const auto global = globalFfi();
    runDetached(global->abModel->loadCache(), "loadCache");
    runDetached(global->userModel.refreshCurrentUser(), "refreshCurrentUser");

    WindowOptions options = getHiddenTitleBarWindowOptions(kUseCompatibleUiMode());
    options.titleBarHidden = options.titleBarHidden && mainHomeDrawsWindowButtons();
    options.size = kMainSize;
    // Whether there is a tray is asked of the session bus, and connecting to
    // it blocks for milliseconds (seconds where a bus must be started): asked
    // once the window shows its first frame, or at once when it stays hidden.
    // The window's close handling follows the answer.
    const auto setUpTray = [](AppWindow& window) {
        systemTray().init();
        window.setMinimiseInsteadOfHide(!systemTray().isAvailable());
    };
    AppWindow::Handlers handlers;
    // A close request hides the main window (or asks the tray what to do).
    handlers.closeRequest = [] { systemTray().onMainWindowCloseRequest(); };
    // Fixed at 820 x 550 logical pixels once the first frame is drawn.
    handlers.firstFrame = [setUpTray](AppWindow& window) {
        qDebug() << "queryData.devicePixelRatio = " << window.devicePixelRatioF();
        windowManager().setFixedLogicalSize(kMainSize);
        setUpTray(window);
    };
    AppWindow* window = runApp(
        QStringLiteral("Vantiro"), [home](QWidget* parent) { return createMainHomeView(home, parent); }, MyTheme::currentThemeMode(), true, options,
        std::move(handlers));
    applyWindowOptions(window, options);

    // The ready step: the saved position, then the start-up link. A link
    // that opened a session leaves the main window hidden; otherwise it is
    // shown, focused and registered as active window 0.
    try {
        const bool restored = co_await restoreWindowPosition(WindowType::Main);
        qDebug() << "main window position restored:" << restored;
    } catch (const std::exception& e) {
        qDebug() << "restoreWindowPosition failed:" << e.what();
    }
    bool openedSession = false;
    try {
        const QStringList bootArgs = instanceContext().launchArgs;
        openedSession = co_await handleStartupLinks(links, bootArgs);
    } catch (const std::exception& e) {
        qDebug() << "start-up link failed:" << e.what();
    }
    if (openedSession) {
        windowManager().hide();
        setUpTray(*window);
    } else {
        windowManager().show();
        windowManager().focus();
        runDetached(briskoWinManager().registerActiveWindow(0), "registerActiveWindow");
    }
    windowManager().setOpacity(1.0);
    windowManager().setTitle(QStringLiteral("Vantiro"));
}

// The background operations need the main home services, which exist once
// the core runs; a core slower than two seconds delays them until then.
void runStartupTasks(int triesLeft)
{
    const auto info = rx::SharedRegistry::instance().find<AppInfo>();
    if (!info) {
        if (triesLeft > 0)
            QTimer::singleShot(500, [triesLeft] { runStartupTasks(triesLeft - 1); });
        else
            qDebug() << "the main home services never came: no online report, update check or server set-up";
        return;
    }
    runDetached(info->online(), "online");
    runDetached(checkUpdateIgnoringResult(info), "checkUpdate");
    runDetached(info->setupNetwork(), "setupNetwork");
}

// A spare session window process waits from then on, so that a link or a
// connection starts its window without the process's own start
// (docs/performance.md, "A link"). VANTIRO_SPARE_WINDOW=0 keeps none, for
// tests that count the window processes.
void keepSpareWindow()
{
    if (qEnvironmentVariable("VANTIRO_SPARE_WINDOW") == QLatin1String("0"))
        return;
    if (KitHost* host = KitNative::instance().host())
        host->setKeepSpare(true);
}

FirstLaunchSetup platformFirstLaunch()
{
    FirstLaunchSetup s;
    s.store = &PreferencesStore::instance();
    s.appName = [] { return QCoreApplication::applicationName(); };
    s.appPath = [] { return QCoreApplication::applicationFilePath(); };
    s.registerAtLogin = [](const QString& name, const QString& path) { LaunchAtStartup::enable(name, path); };
    return s;
}

void scheduleStartupTasks()
{
    QTimer::singleShot(2000, [] {
        runStartupTasks(120);
        configFirstLaunch(platformFirstLaunch());
        keepSpareWindow();
    });
}

void startMainWindow()
{
    KitNative::instance().ensureHost();
    windowManager().setPreventClose(true);
    qApp->setQuitOnLastWindowClosed(false);
}

// ---- session windows ----

QCoro::Task<QVariant> answerNothing(MethodCall call, int from)
{
    qDebug().noquote() << "call" << call.method << "from" << from;
    co_return QVariant();
}

// The view of a session window's kind; none for other kinds.
std::function<QWidget*(QWidget*)> sessionView(std::optional<DesktopType> desktopType, const QVariantMap& args)
{
    if (desktopType == DesktopType::remote)
        return [args](QWidget*) { return new DesktopRemoteScreen(args, std::make_shared<FfiRemoteCorePort>()); };
    if (desktopType == DesktopType::fileTransfer)
        return [args](QWidget*) { return new DesktopFileTransferScreen(args); };
    if (desktopType == DesktopType::portForward)
        return [args](QWidget*) { return new DesktopPortForwardScreen(args); };
    return {};
}

// After the core started.
QCoro::Task<> runMultiWindow(QVariantMap args, std::function<QWidget*(QWidget*)> build, QString title)
{
    const int id = instanceContext().windowId.value_or(0);
    const auto controller = WindowController::fromWindowId(id);
    co_await controller->setPreventClose(true);
    const bool remote = instanceContext().desktopType == DesktopType::remote;
    if (remote)
        QTimer::singleShot(1000, [id] { runDetached(maximizeWindow(id), "maximize"); });
    runApp(title, build, MyTheme::currentThemeMode(), false);
    // A remote-desktop window's tab page answers the other windows itself.
    // Close requests go to the window's tab bar, which asks as its close
    // button does.
    if (!remote)
        DesktopMultiWindow::setMethodHandler(answerNothing);
    if (kUseCompatibleUiMode())
        co_await controller->showTitleBar(true);
    try {
        const std::optional<int> windowId = id;
        std::optional<QString> peerId;
        if (remote)
            peerId = args.value(QString::fromLatin1("id")).toString();
        const WindowType type = instanceContext().windowType.value_or(WindowType::Unknown);
        co_await restoreWindowPosition(type, windowId, peerId);
    } catch (const std::exception& e) {
        qDebug() << "restoreWindowPosition failed:" << e.what();
    }
    co_await controller->show();
}

} // namespace

// ---- connection manager ----

QCoro::Task<> showCmWindow(bool isStartup)
{
    WindowManager& wm = windowManager();
    if (isStartup) {
        applyWindowOptions(wm.window(), getHiddenTitleBarWindowOptions(kUseCompatibleUiMode(), kCmSize));
        (void)platformFFI().ffiBind.mainHideDocker();
        wm.setSkipTaskbar(true);
        wm.show();
        wm.focus();
        wm.setOpacity(1.0);
        wm.alignTopRight(kCmSize);
        co_return;
    }
    // A hide just before (the first empty client list, then the first
    // arrival) may still be read by the window manager.
    co_await wm.untilReshowable();
    // Shown is opaque and on the screen (minimised counts): a window that
    // something else hid is shown again too.
    if (wm.opacity() == 1.0 && wm.isVisible())
        co_return;
    wm.setOpacity(1.0);
    wm.focus();
    wm.minimize();
    wm.alignTopRight(kCmSize);
    // A hidden window was shown minimised just now: restored before the
    // window manager has it, it can be lost.
    co_await wm.untilTaken();
    wm.show();
    wm.focus();
}

QCoro::Task<> hideCmWindow(bool isStartup)
{
    WindowManager& wm = windowManager();
    if (!isStartup && wm.opacity() == 0.0 && !wm.isVisible())
        co_return;
    if (isStartup)
        applyWindowOptions(wm.window(), getHiddenTitleBarWindowOptions(kUseCompatibleUiMode(), kCmSize));
    wm.setOpacity(0.0);
    (void)platformFFI().ffiBind.mainHideDocker();
    wm.minimize();
    wm.hide();
}

namespace {

// After the core started.
QCoro::Task<> runConnectionManagerScreen(bool hide)
{
    const QPointer<DesktopServerPage> page = new DesktopServerPage(std::make_shared<CmWindowPort>());
    AppWindow::Handlers handlers;
    handlers.closeRequest = [page] {
        if (page)
            page->onWindowCloseRequest();
    };
    // A window manager's close (Alt+F4, a taskbar) asks as the window's own
    // close button does.
    handlers.userClose = [page] {
        if (page)
            page->onWindowCloseButton();
    };
    runApp(
        QString(), [page](QWidget*) { return page.data(); }, MyTheme::currentThemeMode(), false,
        getHiddenTitleBarWindowOptions(kUseCompatibleUiMode(), kCmSize), std::move(handlers));
    qApp->setQuitOnLastWindowClosed(false);
    globalFfi()->serverModel->hideCm = hide;
    if (hide)
        co_await hideCmWindow(true);
    else
        co_await showCmWindow(true);
    windowManager().setResizable(false);
    // Links handed to the running program go to the core, which passes
    // them on to the instances.
    static UniLinksSubscription links;
    links = listenUniLinks(std::make_shared<BridgeLinkCorePort>());
}

// ---- installer ----

// The installer's close request goes to its page; should the page be gone,
// the window just closes, once its refused close is over.
void installerCloseRequest(InstallPage* page)
{
    if (page) {
        page->onWindowClose();
        return;
    }
    WindowManager& wm = windowManager();
    wm.setPreventClose(false);
    if (QWidget* window = wm.window())
        QTimer::singleShot(0, window, [] { windowManager().close(); });
}

// After the core started.
QCoro::Task<> runInstallPage()
{
    const WindowOptions options = getHiddenTitleBarWindowOptions(kUseCompatibleUiMode(), kInstallSize, true);
    const QPointer<InstallPage> page = new InstallPage({}, nullptr, {}, [] {
        return PreferencesStore::instance().value(InstallModel::licenseAddressKey()).toString();
    });
    runApp(
        QString(), [page](QWidget*) { return page.data(); }, MyTheme::currentThemeMode(), false, options,
        {.closeRequest = [page] { installerCloseRequest(page); }, .userClose = {}, .firstFrame = {}});
    WindowManager& wm = windowManager();
    applyWindowOptions(wm.window(), options);
    wm.show();
    wm.focus();
    wm.setOpacity(1.0);
    wm.center();
    wm.setTitle(QStringLiteral("Vantiro"));
    // Without an await or co_return this would be no coroutine and would
    // end without returning its task.
    co_return;
}

} // namespace

namespace {

// What the host runner is told when the core does not start.
constexpr EntryResult kCoreFailed {false, 1};

} // namespace

void releaseInstance()
{
    rx::SharedRegistry::instance().clear();
    // The handlers hold views too (the native UI's dialogs): the core's
    // process-wide binding would release them only after the application.
    platformFFI().releaseHandlers();
}

void warmUpWindowProcess()
{
    // The tab bar's icons are the style's, which looks them up in the
    // desktop's icon theme first (its folders read and searched): the
    // largest single step of a window's view. The look-ups stay in this
    // process's icon cache, the same icons as a fresh start finds.
    QStyle* style = QApplication::style();
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_ComputerIcon, QStyle::SP_FileIcon, QStyle::SP_ArrowForward, QStyle::SP_TitleBarCloseButton})
        (void)style->standardIcon(icon).pixmap(18, 18);
    // The remote toolbar's icons, the tab bar's logo and the connection
    // icons, drawn from their pictures into Qt's pixmap cache the way the
    // views draw them, at the application's ratio (a view on a screen of
    // another ratio draws its own).
    const qreal ratio = qApp->devicePixelRatio();
    RemoteToolbar::drawIconsAhead(ratio);
    RemoteTabLabelView::drawIconsAhead(ratio);
    DesktopTab::drawLogoAhead(ratio);
    // The font configuration, the UI font and the fallback for Chinese
    // text, which every window's first label loads, at the sizes of the
    // tab bar's title and the remote toolbar's labels.
    QFont font = QApplication::font();
    (void)QFontMetrics(font).boundingRect(QStringLiteral("Vantiro 远程桌面 123"));
    font.setPointSizeF(13);
    (void)QFontMetrics(font).boundingRect(QStringLiteral("Vantiro -v1.0"));
    font.setPixelSize(12);
    (void)QFontMetrics(font).boundingRect(QStringLiteral("录制传输聊天桌面质量原始尺寸停止"));
    // The quality monitor's labels (and the recording clock) start at 14.
    font.setPixelSize(14);
    (void)QFontMetrics(font).horizontalAdvance(QStringLiteral("Target Bitrate 0ms"));
    font.setPixelSize(12);
    font.setBold(true);
    (void)QFontMetrics(font).boundingRect(QStringLiteral("12"));
    // Qt's accessibility bridge, which a window's first label starts: it
    // connects to the session bus on a thread of its own.
    (void)QAccessible::isActive();
}

QCoro::Task<EntryResult> appMain(QStringList args)
{
    qDebug().noquote() << "launch args: " + printableLaunchArgs(args);
    const LaunchPlan plan = planLaunch(args);
    // Which instance this is, once, before any view or service starts.
    setInstanceContext(instanceContextFor(plan, args));
    // Qt's own dialogs and buttons speak the language the core's texts are
    // asked in.
    installQtTranslations(*QCoreApplication::instance(), QLocale::system(), supportedLocales(), qtTranslationsFolder());
    const InstanceBindings bound = bindInstanceServices();
    switch (plan.role) {
    case LaunchPlan::Role::NoView: {
        qDebug().noquote() << "this window runs no view:" << plan.whyNoView;
        const EntryResult none {false, 0};
        co_return none;
    }
    case LaunchPlan::Role::SessionWindow: {
        const auto controller = WindowController::fromWindowId(plan.windowId);
        co_await controller->showTitleBar(false);
        if (!co_await startCore(plan.appType))
            co_return kCoreFailed;
        auto view = sessionView(plan.desktopType, plan.sessionArguments);
        if (!view) {
            const EntryResult none {false, 0};
            co_return none;
        }
        runDetached(runMultiWindow(plan.sessionArguments, std::move(view), plan.title), "runMultiWindow");
        co_return EntryResult {};
    }
    case LaunchPlan::Role::ConnectionManager:
        qDebug() << "--cm started";
        if (!co_await startCore(plan.appType))
            co_return kCoreFailed;
        runDetached(runConnectionManagerScreen(plan.hide), "runConnectionManagerScreen");
        co_return EntryResult {};
    case LaunchPlan::Role::Install:
        if (!co_await startCore(plan.appType))
            co_return kCoreFailed;
        runDetached(runInstallPage(), "runInstallPage");
        co_return EntryResult {};
    case LaunchPlan::Role::Main: {
        // A second start is always a hand-over, made before it starts a
        // core, a tray, a kit socket or a window of its own: its link goes
        // to the running main instance (the session window appears that much
        // sooner), a plain start brings that instance's main window forward.
        // The runner tries the same before the application exists; a start
        // with Qt's own options, or one whose main instance came up only
        // after the runner looked, hands over here.
        if (const std::optional<int> ended = endAsSecondStart(plan.handOver)) {
            const EntryResult handedOver {false, *ended};
            co_return handedOver;
        }
        startMainWindow();
        // The core starts first; the start-up tasks are scheduled while it
        // does, and the view follows once it runs.
        QCoro::Task<bool> core = startCore(plan.appType);
        scheduleStartupTasks();
        if (!co_await std::move(core))
            co_return kCoreFailed;
        runDetached(runMainApp(bound.links), "runMainApp");
        co_return EntryResult {};
    }
    }
    co_return EntryResult {};
}
