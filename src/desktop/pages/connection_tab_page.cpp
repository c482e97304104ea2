#include "connection_tab_page.h"

#include "platform_images.h"
#include "add_button.h"
#include "close_confirm_dialog.h"
#include "close_session_on_dispose.h"
#include "custom_alert_dialog.h"
#include "desktop_multi_window.h"
#include "desktop_tab.h"
#include "desktop_tab_controller.h"
#include "dialog_button.h"
#include "ffi.h"
#include "instance_context.h"
#include "kb_layout_choice.h"
#include "kit_vocabulary.h"
#include "multi_window_listener.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "peer_state.h"
#include "platform_ffi.h"
#include "qt_custom_cursors.h"
#include "refresh_wrapper.h"
#include "remote_core_port.h"
#include "remote_page.h"
#include "remote_tab_label_view.h"
#include "remote_tab_menu.h"
#include "remote_window_handler.h"
#include "shared_registry.h"
#include "state_global.h"
#include "sub_window_drag_to_resize_area.h"
#include "toast.h"
#include "toolbar_state.h"
#include "translation_and_options.h"
#include "windows_runtime.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace {

template <class Task>
void detachLogged(Task task, const char* what)
{
    [](Task task, QString what) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception& e) {
            qDebug().noquote() << what + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }(std::move(task), QString::fromLatin1(what));
}

// Asks before the peer restarts: the session's own question.
void confirmRestart(std::shared_ptr<FFI> ffi, const QString& key)
{
    auto* dialogs = dynamic_cast<OverlaySessionDialogs*>(ffi->dialogManager());
    if (!dialogs)
        return;
    const QUuid sid = ffi->sessionId;
    const QString host = ffi->ffiModel->pi.hostname;
    dialogs->manager().open([sid, key, host](std::function<void()>, OverlayDialogManager::Close close, QWidget*) -> QWidget* {
        auto* title = new QLabel(translate(QStringLiteral("Restart remote device")));
        auto* text = new QLabel(translate(QStringLiteral("Are you sure you want to restart")) + QLatin1Char('\n') + host + QStringLiteral(" (")
                                + key + QLatin1Char(')'));
        text->setTextFormat(Qt::PlainText);
        CustomAlertDialog::Config cfg;
        cfg.title = title;
        cfg.content = text;
        auto restart = [sid, close] {
            detachLogged(platformFFI().ffiBind.sessionRestartRemoteDevice(sid), "sessionRestartRemoteDevice");
            close(QVariant());
        };
        cfg.actions = {dialogButton(QStringLiteral("Cancel"), [close] { close(QVariant()); }, {}, {}, true),
                       dialogButton(QStringLiteral("OK"), restart)};
        cfg.onSubmit = restart;
        cfg.onCancel = [close] { close(QVariant()); };
        return new CustomAlertDialog(cfg);
    });
}

} // namespace

// A close request of the window (its system frame, the desktop) goes the
// way of the tab bar's close button: it may ask first with several tabs.
class ConnectionTabPage::CloseRequests : public MultiWindowListener {
public:
    explicit CloseRequests(ConnectionTabPage& page) :
        page_(&page) { }
    void onWindowClose() override
    {
        [](QPointer<ConnectionTabPage> page) -> QCoro::Task<> {
            if (!page)
                co_return;
            const int wid = page->windowId();
            auto ask = page->handler().handleWindowCloseButton();
            const std::optional<bool> close = co_await std::move(ask);
            if (!close.value_or(false))
                co_return;
            if (const auto kit = windowServices().kit) {
                try {
                    auto task = kit->close(wid);
                    co_await std::move(task);
                } catch (const std::exception& e) {
                    qDebug().noquote() << QStringLiteral("close window: ") + QString::fromUtf8(e.what());
                }
            }
        }(page_);
    }

private:
    QPointer<ConnectionTabPage> page_;
};

ConnectionTabPage::ConnectionTabPage(QVariantMap arguments, QWidget* parent) :
    QWidget(parent),
    arguments_(std::move(arguments)),
    controller_(std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen))
{
    ensureShellAssets();
    setObjectName(QStringLiteral("ConnectionTabPage"));
    auto& reg = rx::SharedRegistry::instance();
    windowId_ = arguments_.contains(QStringLiteral("windowId")) ? arguments_.value(QStringLiteral("windowId")).toInt()
                                                                 : instanceContext().kitWindowId();
    reg.put(controller_);
    core_ = reg.find<RemoteCorePort>();
    toolbar_ = std::make_shared<ToolbarState>(core_);
    closeSession_ = reg.putIfAbsent<CloseSessionOnDispose>(QString(), [] { return new CloseSessionOnDispose; });
    kbLayout_ = reg.putIfAbsent<KbLayoutChoice>(QString(), [this] { return new KbLayoutChoice(core_); });
    cursors_ = std::make_shared<QtCustomCursors>([this] { return devicePixelRatioF(); });
    if (!reg.find<CustomCursorPort>())
        reg.put<CustomCursorPort>(cursors_);

    handler_ = std::make_unique<RemoteWindowHandler>(windowId_, controller_, toolbar_, closeSession_, *this,
                                                     RemoteWindowHandler::Ports {windowServices().kit, core_, &stateGlobal()});

    DesktopTabOptions o;
    o.onWindowCloseButton = [this]() { return handler_->handleWindowCloseButton(); };
    o.labelGetter = [](const QString& label) { return DesktopTab::labelGetterAlias(label); };
    o.tabBuilder = [this](const QString& key, QWidget* icon, QWidget* label, TabThemeConf) -> QWidget* {
        return new RemoteTabLabelView(key, icon, label, [this](const QString& k, QPoint pos, bool isMouse, int buttons) {
            openTabMenu(k, pos, isMouse, buttons);
        });
    };
    auto* tail = new QWidget;
    auto* tl = new QHBoxLayout(tail);
    tl->setContentsMargins(10, 0, 0, 0);
    tl->addWidget(new AddButton);
    o.tail = tail;
    tab_ = new DesktopTab(controller_, o);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    if (windowServices().core && windowServices().core->useCompatibleUiMode())
        l->addWidget(tab_);
    else
        l->addWidget(new SubWindowDragToResizeArea(windowId_, tab_, stateGlobal().resizeEdgeSize.value()));

    handler_->openFirstTab(RemoteTabArgs::fromLaunch(arguments_));
    closeRequests_ = std::make_unique<CloseRequests>(*this);
    DesktopMultiWindow::addListener(closeRequests_.get());
    // At once: calls that came while the window started wait for it.
    DesktopMultiWindow::setMethodHandler([this](MethodCall call, int from) { return handler_->handle(call.method, call.arguments, from); });
}

ConnectionTabPage::~ConnectionTabPage()
{
    DesktopMultiWindow::removeListener(closeRequests_.get());
    DesktopMultiWindow::setMethodHandler([](MethodCall, int) -> QCoro::Task<QVariant> { co_return QVariant(); });
    detachLogged(toolbar_->save(), "save toolbar state");
    handler_.reset();
}

RemotePage* ConnectionTabPage::page(const QString& key) const
{
    return qobject_cast<RemotePage*>(controller_->widget(key));
}

void ConnectionTabPage::addTab(const RemoteTabArgs& args)
{
    if (controller_->indexOf(args.id) >= 0) {
        controller_->jumpToByKey(args.id);
        return;
    }
    TabInfo tab;
    tab.key = args.id;
    tab.label = args.id;
    tab.selectedIcon = QStringLiteral("desktop_windows_sharp");
    tab.unselectedIcon = QStringLiteral("desktop_windows_outlined");
    tab.closable = true;
    const QString id = args.id;
    tab.onClose = [this, id] { controller_->closeBy(id); };
    tab.page = new RemotePage(args, RemotePage::Deps {toolbar_, controller_, core_, kbLayout_, cursors_});
    controller_->add(tab);
}

QUuid ConnectionTabPage::sessionIdOf(const QString& key)
{
    RemotePage* p = page(key);
    if (!p || !p->ffi())
        throw std::runtime_error("the page of " + key.toStdString() + " has no session yet");
    return p->ffi()->sessionId;
}

QString ConnectionTabPage::cachedSessionData(const QString& key)
{
    RemotePage* p = page(key);
    if (!p || !p->ffi())
        throw std::runtime_error("the page of " + key.toStdString() + " has no session yet");
    return p->ffi()->ffiModel->cachedData.toString();
}

QString ConnectionTabPage::windowTitle(const QString& key)
{
    return getWindowNameWithId(key);
}

QCoro::Task<> ConnectionTabPage::windowOnTop(int windowId)
{
    auto task = ::windowOnTop(windowId);
    co_await std::move(task);
}

void ConnectionTabPage::rebuild()
{
    reloadCurrentWindow();
}

QCoro::Task<bool> ConnectionTabPage::confirmClosingTabs()
{
    auto task = closeConfirmDialog();
    co_return co_await std::move(task);
}

std::vector<ConnectionTabPage::MenuEntry> ConnectionTabPage::tabMenu(const QString& key) const
{
    std::vector<MenuEntry> out;
    RemotePage* p = page(key);
    if (!p || !p->ffi())
        return out;
    std::shared_ptr<FFI> ffi = p->ffi();
    RemoteTabMenu::Context c;
    c.tabCount = controller_->length();
    c.permissions = ffi->ffiModel->permissions;
    c.platform = ffi->ffiModel->pi.platform;
    c.viewOnly = ffi->ffiModel->viewOnly;
    c.sasEnabled = ffi->ffiModel->pi.sasEnabled;
    const QUuid sid = ffi->sessionId;
    auto core = core_;
    auto toolbar = toolbar_;
    auto controller = controller_;
    const int wid = windowId_;
    for (RemoteTabMenu::Item item : RemoteTabMenu::items(c)) {
        switch (item) {
        case RemoteTabMenu::Item::toggleToolbar:
            out.push_back({translate(toolbar->show() ? QStringLiteral("Hide Toolbar") : QStringLiteral("Show Toolbar")),
                           [toolbar] { toolbar->switchShow(); }});
            break;
        case RemoteTabMenu::Item::moveToNewWindow:
            // Nothing in the main window takes it up yet; sent as the other
            // windows expect it.
            out.push_back({translate(QStringLiteral("Move tab to new window")), [wid, key, sid] {
                               if (const auto kit = windowServices().kit)
                                   detachLogged(kit->invokeMethod(0, kit::call::moveTabToNewWindow,
                                                                  RemoteTabMenu::moveTabArgument(wid, key, sid.toString(QUuid::WithoutBraces))),
                                                "move_tab_to_new_window");
                           }});
            break;
        case RemoteTabMenu::Item::restartRemoteDevice:
            out.push_back({translate(QStringLiteral("Restart Remote Device")), [ffi, key] { confirmRestart(ffi, key); }});
            break;
        case RemoteTabMenu::Item::insertLock:
            out.push_back({translate(QStringLiteral("Insert Lock")), [core, sid] {
                               if (core)
                                   detachLogged(core->sessionLockScreen(sid), "sessionLockScreen");
                           }});
            break;
        case RemoteTabMenu::Item::insertCtrlAltDel:
            out.push_back({translate(QStringLiteral("Insert")) + QStringLiteral(" Ctrl + Alt + Del"), [core, sid] {
                               if (core)
                                   detachLogged(core->sessionCtrlAltDel(sid), "sessionCtrlAltDel");
                           }});
            break;
        case RemoteTabMenu::Item::divider:
            out.push_back({QString(), nullptr});
            break;
        case RemoteTabMenu::Item::copyFingerprint:
            out.push_back({translate(QStringLiteral("Copy Fingerprint")), [key] {
                               auto fp = FingerprintState::find(key);
                               onCopyFingerprint(fp ? fp->value() : QString());
                           }});
            break;
        case RemoteTabMenu::Item::close:
            out.push_back({translate(QStringLiteral("Close")), [controller, key] { controller->closeBy(key); }});
            break;
        }
    }
    return out;
}

QStringList ConnectionTabPage::tabMenuTexts(const QString& key) const
{
    QStringList out;
    for (const MenuEntry& e : tabMenu(key))
        out << (e.text.isEmpty() ? QStringLiteral("-") : e.text);
    return out;
}

void ConnectionTabPage::triggerTabMenuEntry(const QString& key, int index)
{
    const auto entries = tabMenu(key);
    if (index >= 0 && index < int(entries.size()) && entries[size_t(index)].action)
        entries[size_t(index)].action();
}

bool ConnectionTabPage::openTabMenu(const QString& key, QPoint globalPos, bool isMouse, int buttons)
{
    RemotePage* p = page(key);
    const bool received = p && p->ffi() && p->ffi()->ffiModel->pi.received();
    if (!RemoteTabMenu::opensOnPress(isMouse, buttons, received))
        return false;
    const auto entries = tabMenu(key);
    QPointer<QMenu> menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("remoteTabMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { height: 20px; padding: 0 5px 0 8px; } QMenu::item:selected { color: #FF2C8CFF; }"
                                       "QMenu::separator { height: 1px; margin: 5px 0; }"));
    for (const MenuEntry& e : entries) {
        if (e.text.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(e.text);
        auto action = e.action;
        connect(a, &QAction::triggered, this, [action] {
            if (action)
                action();
        });
    }
    menu->popup(globalPos);
    return true;
}
