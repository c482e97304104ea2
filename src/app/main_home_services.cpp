/*
 * Builds the main window's home-page services once per process and keeps their owners alive in the
 * shared registry. The window adapters in the anonymous namespace turn the account, address-book,
 * connect-box, device-list and main-window ports into toasts, overlay dialogs, the login panel and
 * window-manager calls. installMainHomeServices stores a MainHomeRoot before filling it in. It
 * then wires the account context, the home services, the method handler other windows call and the
 * link subscription, and finally starts the global event listener. Later calls return the home
 * services already built.
 */
#include "main_home_services.h"

#include "ab_ui_port.h"
#include "account_api.h"
#include "account_context.h"
#include "account_session_port.h"
#include "account_ui_port.h"
#include "app_info_bindings.h"
#include "connect_box_port.h"
#include "desktop_multi_window.h"
#include "detached_task.h"
#include "device_list_ui_port.h"
#include "device_panel_state.h"
#include "ffi.h"
#include "ffi_device_list_core_port.h"
#include "ffi_home_core_port.h"
#include "ffi_server_core_port.h"
#include "file_registry_values.h"
#include "home_services.h"
#include "keychain_secret_store.h"
#include "login_dialogs.h"
#include "main_window_actions.h"
#include "main_window_method_handler.h"
#include "overlay_dialog_manager.h"
#include "plugin_ui_manager.h"
#include "preferences_store.h"
#include "qt_model_timers.h"
#include "refresh_wrapper.h"
#include "shared_registry.h"
#include "toast.h"
#include "translation_and_options.h"
#include "uni_links.h"
#include "user_instance.h"
#include "windows_runtime.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

// The preferences entry that names the account server, with its scheme.
const QString kAccountServerKey = QStringLiteral("account-api-server");

// Account UI port whose toasts and dialog dismissal go to the shared overlay dialog manager.
class WindowAccountUi : public AccountUiPort {
public:
    explicit WindowAccountUi(std::shared_ptr<OverlayDialogManager> dialogs) :
        dialogs_(std::move(dialogs)) { }
    void toast(const QString& text) override { showToast(text); }
    void dismissAllDialogs() override { dialogs_->dismissAll(); }

private:
    std::shared_ptr<OverlayDialogManager> dialogs_;
};

// Address-book UI port: translates text, shows toasts, and shows and dismisses loading dialogs by
// their tag.
class WindowAbUi : public AbUiPort {
public:
    explicit WindowAbUi(std::shared_ptr<OverlayDialogManager> dialogs) :
        dialogs_(std::move(dialogs)) { }
    QString translate(const QString& key) override { return ::translate(key); }
    void toast(const QString& text) override { showToast(text); }
    void errorToast(const QString& text) override { showErrorToast(text); }
    // Returns the tag of the loading dialog it opens, which the caller later passes to
    // dismissByTag.
    QString showLoading(const QString& text) override { return dialogs_->showLoading(text); }
    void dismissByTag(const QString& tag) override { dialogs_->dismissByTag(tag); }

private:
    std::shared_ptr<OverlayDialogManager> dialogs_;
};

// Tells the user their session has expired. It holds the user only weakly, so it never extends the
// user's lifetime.
class WindowAccountSession : public AccountSessionPort {
public:
    WindowAccountSession(std::shared_ptr<OverlayDialogManager> dialogs, std::weak_ptr<UserInstance> user) :
        dialogs_(std::move(dialogs)), user_(std::move(user)) { }
    // Clears every open dialog first, then shows a fixed toast, then logs out if the user still
    // exists.
    void sessionExpired() override
    {
        dialogs_->dismissAll();
        showToast(QStringLiteral("请重新登录"));
        if (auto user = user_.lock())
            user->logout();
    }

private:
    std::shared_ptr<OverlayDialogManager> dialogs_;
    std::weak_ptr<UserInstance> user_;
};

// Connect-box port: connecting opens the session from the instance's root view.
class WindowConnectBox : public ConnectBoxPort {
public:
    void showLogin() override { showLoginPanel(); }
    void toast(const QString& text) override { showToast(text); }
    QCoro::Task<> connect(QString id, bool isFileTransfer) override { co_await ::connect(instanceRootView(), id, isFileTransfer); }
};

// Device-list port. It reports signed-in only while the weakly held user still exists and is
// logged in.
class WindowDeviceListUi : public DeviceListUiPort {
public:
    explicit WindowDeviceListUi(std::weak_ptr<UserInstance> user) :
        user_(std::move(user)) { }
    bool signedIn() override
    {
        const auto user = user_.lock();
        return user && user->isLogin();
    }
    void showLogin() override { showLoginPanel(); }
    QCoro::Task<> connect(QString id, bool isFileTransfer) override { co_await ::connect(instanceRootView(), id, isFileTransfer); }
    void toast(const QString& text) override { showToast(text); }
    void copyText(const QString& text) override { QGuiApplication::clipboard()->setText(text); }

private:
    std::weak_ptr<UserInstance> user_;
};

class WindowMainActions : public MainWindowActions {
public:
    QCoro::Task<> windowOnTop() override { co_await ::windowOnTop(std::nullopt); }
    // Returns no screen when there is no root view, the window has no native handle, or the handle
    // has no screen. Otherwise it gives the full and available geometry and the device pixel
    // ratio.
    std::optional<Screen> mainWindowScreen() override
    {
        QWidget* root = instanceRootView() ? instanceRootView()->window() : nullptr;
        QScreen* screen = root && root->windowHandle() ? root->windowHandle()->screen() : nullptr;
        if (!screen)
            return std::nullopt;
        return Screen {QRectF(screen->geometry()), QRectF(screen->availableGeometry()), screen->devicePixelRatio()};
    }
    void rebuild() override { reloadCurrentWindow(); }
    // Active-window registration and main-desktop connects all go to the multi-window manager.
    QCoro::Task<> registerActiveWindow(int id) override { co_await briskoWinManager().registerActiveWindow(id); }
    QCoro::Task<> unregisterActiveWindow(int id) override { co_await briskoWinManager().unregisterActiveWindow(id); }
    QCoro::Task<> connectMainDesktop(QString id, std::optional<bool> forceRelay, bool ft, bool tcp, bool rdp) override
    {
        co_await briskoWinManager().connectMainDesktop(id, forceRelay, ft, tcp, rdp);
    }
};

// What lives as long as the instance and has no other owner.
struct MainHomeRoot {
    // Each member lives exactly as long as the root does, and the root is held by the registry.
    // The account API points to `registry` and `session`, and the method handler points to
    // `actions`, so none of these may be dropped on its own.
    FileRegistryValues registry;
    KeychainSecretStore secrets;
    WindowMainActions actions;
    std::unique_ptr<WindowAccountSession> session;
    std::unique_ptr<MainWindowMethodHandler> handler;
    UniLinksSubscription links;
    std::shared_ptr<HomeServices> home;
};

} // namespace

std::shared_ptr<HomeServices> installMainHomeServices(std::shared_ptr<UniLinkTarget> links)
{
    auto& registry = rx::SharedRegistry::instance();
    // Makes the function idempotent: a second call returns the first home, and its `links`
    // argument is ignored.
    if (const auto installed = registry.find<MainHomeRoot>())
        return installed->home;
    auto root = registry.put<MainHomeRoot>(std::make_shared<MainHomeRoot>());
    // Reuses a dialog manager already in the registry, so every port shares one set of overlay
    // dialogs.
    const auto dialogs = registry.putIfAbsent<OverlayDialogManager>(QString(), [] { return new OverlayDialogManager; });

    auto account = std::make_shared<AccountContext>();
    account->user = std::make_shared<UserInstance>(PreferencesStore::instance(), root->secrets);
    // The session gets only a weak pointer to the user, while the account context holds the strong
    // one.
    root->session = std::make_unique<WindowAccountSession>(dialogs, account->user);
    const auto endpoint = AccountApiEndpoint::fromSetting(PreferencesStore::instance().value(kAccountServerKey).toString());
    // The API receives a plain pointer to the session, which stays valid because the root owns the
    // session and the registry keeps the root.
    account->api = std::make_shared<AccountApi>(endpoint, root->registry, root->session.get());
    account->ui = std::make_shared<WindowAccountUi>(dialogs);
    account->timers = std::make_shared<QtModelTimers>();
    registry.put<AccountContext>(account);
    // The address books of the instance's sessions show through this
    // window from now on: the slot every session was handed is filled.
    if (const auto ffi = globalFfi(); ffi && ffi->ports().abUi)
        ffi->ports().abUi->fill(std::make_shared<WindowAbUi>(dialogs));

    auto home = std::make_shared<HomeServices>();
    // These getters look up globalFfi() on every call, so they give null or an empty QUuid while
    // no global FFI exists.
    home->server = [] { const auto ffi = globalFfi();
        return ffi ? ffi->serverModel.get() : nullptr; };
    home->serverCore = std::make_shared<FfiServerCorePort>();
    home->homeCore = std::make_shared<FfiHomeCorePort>();
    home->connectBox = std::make_shared<WindowConnectBox>();
    home->state = registry.putIfAbsent<DevicePanelState>(QString(), [] { return new DevicePanelState; });
    home->dialogs = dialogs;
    home->account = account;
    home->translate = [](const QString& text) { return translate(text); };
    home->plugins = registry.putIfAbsent<PluginUiManager>(QString(), [] { return new PluginUiManager; });
    // installAppInfo fills in further fields of `home` using the account API and the dialogs.
    installAppInfo(account->api, dialogs, *home);
    home->globalSessionId = [] { const auto ffi = globalFfi();
        return ffi ? ffi->sessionId : QUuid(); };
    // Does nothing, without failing, when there is no global FFI.
    home->readScrollStyle = []() -> QCoro::Task<> {
        if (const auto ffi = globalFfi())
            co_await ffi->canvasModel->updateScrollStyle();
    };
    home->deviceListCore = std::make_shared<FfiDeviceListCorePort>();
    home->deviceListUi = std::make_shared<WindowDeviceListUi>(account->user);
    home->abModel = []() -> AbModel* { const auto ffi = globalFfi();
        return ffi ? ffi->abModel.get() : nullptr; };
    root->home = home;

    // The page is rebuilt with the window; these belong to the window.
    root->handler = std::make_unique<MainWindowMethodHandler>(root->actions);
    MainWindowMethodHandler* handler = root->handler.get();
    DesktopMultiWindow::setMethodHandler([handler](MethodCall call, int fromWindowId) {
        return handler->handle(call.method, call.arguments, fromWindowId);
    });
    // Storing the subscription in the root keeps link handling active for the instance's lifetime.
    root->links = listenUniLinks(std::move(links));
    // The core's global events that no named handler takes (the plugins'
    // among them) reach the window's own models from the start, not only
    // once the service runs.
    if (const auto ffi = globalFfi())
        runDetached(ffi->ffiModel->updateEventListener(ffi->sessionId, QString()), "global event listener");
    return home;
}
