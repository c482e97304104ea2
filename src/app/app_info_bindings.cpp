/*
 * Connects the application-info, connect-state and settings ports to the native bridge and the
 * window layer. installAppInfo builds an UpdateLauncher from process and interface callbacks. It
 * then registers an AppInfo built over a ConfigServer read from preferences and an FfiAppInfoPort
 * holding that launcher. Finally it fills the home services with the other two ports and the
 * feedback URL. The port classes mostly forward to the bridge from bind(), run fire-and-forget
 * tasks through runDetached with a label for each, and share one overlay dialog manager. AppInfo
 * is looked up in the registry on each use, and the code that uses it checks for its absence.
 */
#include "app_info_bindings.h"
#include "detached_task.h"

#include "account_api.h"
#include "app_info.h"
#include "app_info_port.h"
#include "app_settings_port.h"
#include "config_server.h"
#include "connect_state_port.h"
#include "ffi.h"
#include "home_services.h"
#include "launch_at_startup.h"
#include "overlay_dialog_manager.h"
#include "platform_ffi_access.h"
#include "preferences_store.h"
#include "reconnect_panel.h"
#include "refresh_wrapper.h"
#include "server_model.h"
#include "shared_registry.h"
#include "system_tray.h"
#include "toast.h"
#include "translation_and_options.h"
#include "update_launcher.h"
#include "update_panels.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtDebug>

namespace {

// The preferences entry that names the configuration server, with its scheme.
const QString kConfigServerKey = QStringLiteral("config-server");

#ifndef VANTIRO_FEEDBACK_URL
// Falls back to an empty literal when the build does not define the macro, so the file compiles
// either way.
#define VANTIRO_FEEDBACK_URL ""
#endif

// Fetched from platformFFI() on every call instead of being held by the ports.
BriskoImpl& bind()
{
    return platformFFI().ffiBind;
}

// Looked up anew on each call; callers check the result for null before using it.
std::shared_ptr<AppInfo> appInfo()
{
    return rx::SharedRegistry::instance().find<AppInfo>();
}

// The port AppInfo works through: option and server calls go to the bridge, and update panels use
// the dialog manager and launcher held here.
class FfiAppInfoPort : public AppInfoPort {
public:
    FfiAppInfoPort(std::shared_ptr<OverlayDialogManager> dialogs, std::shared_ptr<UpdateLauncher> launcher) :
        dialogs_(std::move(dialogs)), launcher_(std::move(launcher)) { }

    // co_return co_await turns the bridge's call into the Task that the interface declares.
    QCoro::Task<QString> mainTestIfValidServer(QString server) override { co_return co_await bind().mainTestIfValidServer(server); }
    QCoro::Task<QString> mainGetOption(QString key) override { co_return co_await bind().mainGetOption(key); }
    QCoro::Task<> mainSetOption(QString key, QString value) override { co_await bind().mainSetOption(key, value); }
    QCoro::Task<> logOutApiUser() override
    {
        // Without an address: the server configured before the change.
        if (const auto ffi = globalFfi())
            co_await ffi->userModel.logOut();
    }
    void startService() override
    {
        // Nothing happens without the global FFI object or its server model, and the detached task
        // reports no outcome back to the caller.
        if (const auto ffi = globalFfi(); ffi && ffi->serverModel)
            runDetached(ffi->serverModel->startService(), "startService");
    }
    void pluginSyncUi(QString syncTo) override { runDetached(bind().pluginSyncUi(syncTo), "pluginSyncUi"); }
    void pluginListReload() override { runDetached(bind().pluginListReload(), "pluginListReload"); }
    void toast(const QString& text) override { showToast(text); }
    // The :: prefix names the free function; without it, lookup would find this member of the same
    // name.
    void showUpdatePanel(const UpdatePanelContent& content) override { ::showUpdatePanel(*dialogs_, content, launcher_); }

private:
    std::shared_ptr<OverlayDialogManager> dialogs_;
    std::shared_ptr<UpdateLauncher> launcher_;
};

// The connect-state port for the home window: status comes from the bridge, service and user
// actions run detached, and dialogs go through the shared manager.
class WindowConnectStatePort : public ConnectStatePort {
public:
    explicit WindowConnectStatePort(std::shared_ptr<OverlayDialogManager> dialogs) :
        dialogs_(std::move(dialogs)) { }

    QCoro::Task<QString> mainGetConnectStatus() override { co_return co_await bind().mainGetConnectStatus(); }
    void stopService() override
    {
        if (const auto ffi = globalFfi(); ffi && ffi->serverModel)
            runDetached(ffi->serverModel->stopService(), "stopService");
    }
    void refreshCurrentUser() override
    {
        if (const auto ffi = globalFfi())
            runDetached(ffi->userModel.refreshCurrentUser(), "refreshCurrentUser");
    }
    void setupNetwork() override
    {
        if (auto info = appInfo())
            runDetached(info->setupNetwork(), "setupNetwork");
    }
    void showReconnectPanel(std::function<void()> onRetry, std::function<void()> onQuit) override
    {
        ::showReconnectPanel(*dialogs_, std::move(onRetry), std::move(onQuit));
    }
    QCoro::Task<> allowService() override { co_await bind().mainSetOption(QStringLiteral("stop-service"), QString()); }
    void dismissAllDialogs() override { dialogs_->dismissAll(); }
    void exitProgram() override { systemTray().exitProgram(); }
    void mainWindowClosing() override { runDetached(bind().mainOnMainWindowClose(), "mainOnMainWindowClose"); }
    void rebuildWindow() override { reloadCurrentWindow(); }

private:
    std::shared_ptr<OverlayDialogManager> dialogs_;
};

// The settings port: options go to the bridge, folders and launch-at-start are handled locally,
// and update checks go through the registered AppInfo.
class WindowAppSettingsPort : public AppSettingsPort {
public:
    explicit WindowAppSettingsPort(std::shared_ptr<OverlayDialogManager> dialogs) :
        dialogs_(std::move(dialogs)) { }

    QCoro::Task<QString> mainGetOption(QString key) override { co_return co_await bind().mainGetOption(key); }
    QCoro::Task<> mainSetOption(QString key, QString value) override { co_await bind().mainSetOption(key, value); }
    // The bridge returns this value directly, without co_await, so the Task only wraps a result
    // that is already there.
    QCoro::Task<QString> mainGetUserDefaultOption(QString key) override { co_return bind().mainGetUserDefaultOption(key); }
    QCoro::Task<> mainSetUserDefaultOption(QString key, QString value) override
    {
        co_await bind().mainSetUserDefaultOption(key, value);
    }
    QCoro::Task<QString> mainDefaultVideoSaveDirectory() override { co_return co_await bind().mainDefaultVideoSaveDirectory(); }
    bool folderExists(const QString& path) override { return QFileInfo(path).isDir(); }
    // QDir::mkdir creates a single level and returns false when the folder already exists or its
    // parent is missing.
    bool makeFolder(const QString& path) override { return QDir().mkdir(path); }

    // Launch at start is keyed by the application name, and enabling it registers the running
    // executable's path.
    bool launchAtStartEnabled() override { return LaunchAtStartup::isEnabled(appName()); }
    void enableLaunchAtStart() override { LaunchAtStartup::enable(appName(), QCoreApplication::applicationFilePath()); }
    void disableLaunchAtStart() override { LaunchAtStartup::disable(appName()); }

    QCoro::Task<AppInfo::UpdateCheck> checkUpdate() override
    {
        const auto info = appInfo();
        // With no AppInfo registered, a default UpdateCheck stands in for the result.
        if (!info)
            co_return AppInfo::UpdateCheck {};
        co_return co_await info->checkUpdate();
    }
    void showLoading(const QString& text) override { dialogs_->showLoading(::translate(text), {}, false); }
    void dismissAllDialogs() override { dialogs_->dismissAll(); }
    void toast(const QString& text) override { showToast(text); }
    void openUrl(const QUrl& url) override { QDesktopServices::openUrl(url); }

private:
    static QString appName() { return QCoreApplication::applicationName(); }
    std::shared_ptr<OverlayDialogManager> dialogs_;
};

// Returns nullopt when the updater starts detached; otherwise it returns a message for a toast. A
// program that is not a file is refused before any start is tried, and the message names its path.
std::optional<QString> startDetached(const QString& program, const QStringList& arguments)
{
    if (!QFileInfo(program).isFile())
        return QStringLiteral("未找到更新程序：") + program;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        // The system's words go to the log; the toast speaks the
        // interface's language.
        qDebug().noquote() << "the updater did not start:" << program << process.errorString();
        return QStringLiteral("更新程序无法启动");
    }
    return std::nullopt;
}

} // namespace

// The launcher is built first because the AppInfo port holds it; the home ports get the same
// dialog manager that AppInfo's port uses.
void installAppInfo(std::shared_ptr<AccountApi> api, std::shared_ptr<OverlayDialogManager> dialogs, HomeServices& home)
{
    auto& registry = rx::SharedRegistry::instance();
    UpdateLauncher::Services launch;
    launch.programFolder = QCoreApplication::applicationDirPath();
    launch.programPath = QCoreApplication::applicationFilePath();
    launch.start = startDetached;
    launch.endProgram = [] { systemTray().exitProgram(); };
    // The lambda captures the shared pointer by value, so the dialog manager lives at least as
    // long as the launcher keeps this callback.
    launch.dismissAllDialogs = [dialogs] { dialogs->dismissAll(); };
    launch.toast = [](const QString& text) { showToast(text); };
    auto launcher = std::make_shared<UpdateLauncher>(std::move(launch));

    AppInfo::Services s;
    s.api = std::move(api);
    // The address is read from the preferences once, here, and passed into the ConfigServer.
    s.config = std::make_shared<ConfigServer>(
        ConfigServer::addressFromSetting(PreferencesStore::instance().value(kConfigServerKey).toString()));
    s.port = std::make_shared<FfiAppInfoPort>(dialogs, launcher);
    s.preferences = &PreferencesStore::instance();
    s.translate = [](const QString& text) { return translate(text); };
    registry.put<AppInfo>(std::make_shared<AppInfo>(std::move(s)));

    home.connectState = std::make_shared<WindowConnectStatePort>(dialogs);
    home.settings = std::make_shared<WindowAppSettingsPort>(dialogs);
    home.feedbackUrl = QUrl(QString::fromUtf8(VANTIRO_FEEDBACK_URL));
}
