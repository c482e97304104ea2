/*
 * Hosts a window of remote session tabs: a DesktopTabController, registered in the shared
 * registry, holds one RemotePage per connection id, and a RemoteWindowHandler answers the window's
 * method calls and the window's close button. The constructor opens the first tab from the launch
 * arguments and only then installs the method handler; the destructor swaps it back out before the
 * handler goes. Each tab's context menu is built by tabMenu from RemoteTabMenu items into
 * MenuEntry values, which are listed as texts, triggered by index, or turned into a popup by
 * tabMenuBuilder.
 */
#include "connection_tab_page.h"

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
#include "menu_config.h"
#include "menu_entry_divider.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "peer_state.h"
#include "platform_ffi.h"
#include "platform_images.h"
#include "popup_menu.h"
#include "refresh_wrapper.h"
#include "remote_core_port.h"
#include "remote_page.h"
#include "remote_tab_label_view.h"
#include "remote_tab_menu.h"
#include "remote_window_handler.h"
#include "shared_registry.h"
#include "show_menu.h"
#include "show_right_menu.h"
#include "state_global.h"
#include "tab_window_chrome.h"
#include "toast.h"
#include "toolbar_state.h"
#include "translation_and_options.h"
#include "windows_runtime.h"

#include <QDebug>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The task and label are lambda parameters, not captures, so they live in the coroutine frame
// after the temporary lambda is gone; a std::exception from the task is logged with the label and
// goes no further.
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

// "Hide Toolbar" or "Show Toolbar", following the window's toolbar while
// the menu is open.
class ToolbarToggleText : public QLabel {
public:
    // Keeps the toolbar state alive while the label exists, and rewrites the text whenever the
    // state's show value changes.
    ToolbarToggleText(std::shared_ptr<ToolbarState> state, const MenuTextStyle& style) :
        state_(std::move(state))
    {
        setTextFormat(Qt::PlainText);
        setFont(style.font(font()));
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, style.color);
        setPalette(palette);
        show_ = rx::Subscription<bool>(state_->show, [this](bool) { refresh(); });
        refresh();
    }

private:
    void refresh() { setText(translate(state_->show() ? QStringLiteral("Hide Toolbar") : QStringLiteral("Show Toolbar"))); }

    std::shared_ptr<ToolbarState> state_;
    rx::Subscription<bool> show_;
};

} // namespace

ConnectionTabPage::ConnectionTabPage(QVariantMap arguments, std::shared_ptr<RemoteCorePort> core, QWidget* parent) :
    QWidget(parent),
    arguments_(std::move(arguments)),
    controller_(std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen)),
    core_(std::move(core))
{
    ensureShellAssets();
    setObjectName(QStringLiteral("ConnectionTabPage"));
    auto& reg = rx::SharedRegistry::instance();
    // A windowId in the launch arguments wins; otherwise the kit's own window id is used.
    windowId_ = arguments_.contains(QStringLiteral("windowId")) ? arguments_.value(QStringLiteral("windowId")).toInt()
                                                                : instanceContext().kitWindowId();
    reg.put(controller_);
    toolbar_ = std::make_shared<ToolbarState>(core_);
    // Both are looked up under the empty key and made only when none is registered yet, so an
    // existing instance is shared.
    closeSession_ = reg.putIfAbsent<CloseSessionOnDispose>(QString(), [] { return new CloseSessionOnDispose; });
    kbLayout_ = reg.putIfAbsent<KbLayoutChoice>(QString(), [this] { return new KbLayoutChoice(core_); });

    handler_ = std::make_unique<RemoteWindowHandler>(windowId_, controller_, toolbar_, closeSession_, *this,
                                                     RemoteWindowHandler::Ports {windowServices().kit, core_, &stateGlobal()});

    DesktopTabOptions o;
    // The close button, the tab labels and their right-click menu all go through this page, so the
    // options capture this.
    o.onWindowCloseButton = [this]() { return handler_->handleWindowCloseButton(); };
    o.labelGetter = [](const QString& label) { return DesktopTab::labelGetterAlias(label); };
    o.tabBuilder = [this](const QString& key, QWidget* icon, QWidget* label, TabThemeConf) -> QWidget* {
        return new RemoteTabLabelView(key, icon, label, [this](const QString& k, QPoint pos, bool isMouse, int buttons) {
            openTabMenu(k, pos, isMouse, buttons);
        });
    };
    o.tail = tab_window_chrome::addButtonTail();
    tab_ = new DesktopTab(controller_, o);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(tab_window_chrome::framed(windowId_, tab_));

    handler_->openFirstTab(RemoteTabArgs::fromLaunch(arguments_));
    // At once: calls that came while the window started wait for it.
    DesktopMultiWindow::setMethodHandler([this](MethodCall call, int from) { return handler_->handle(call.method, call.arguments, from); });
}

// The method handler is swapped for one that answers an empty value before handler_ is reset, so a
// call arriving later never reaches a destroyed handler.
ConnectionTabPage::~ConnectionTabPage()
{
    DesktopMultiWindow::setMethodHandler([](MethodCall, int) -> QCoro::Task<QVariant> { co_return QVariant(); });
    detachLogged(toolbar_->save(), "save toolbar state");
    handler_.reset();
}

// Null when the key is unknown or its widget is not a RemotePage.
RemotePage* ConnectionTabPage::page(const QString& key) const
{
    return qobject_cast<RemotePage*>(controller_->widget(key));
}

void ConnectionTabPage::addTab(const RemoteTabArgs& args)
{
    // A second add for an open id only switches to that tab.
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
    tab.page = new RemotePage(args, RemotePage::Deps {toolbar_, controller_, core_, kbLayout_});
    controller_->add(tab);
}

// Throws when the tab has no page or its page has no session yet; cachedSessionData does the same.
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

// Empty when the tab has no session. Shared pointers and the window id are copied into locals so
// the actions capture them by value and never touch this page when run.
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
    using Dismiss = std::function<void()>;
    // A divider is an entry with empty text and no action; tabMenuTexts and tabMenuBuilder both
    // take empty text to mean a divider.
    for (RemoteTabMenu::Item item : RemoteTabMenu::items(c)) {
        switch (item) {
        case RemoteTabMenu::Item::toggleToolbar: {
            // The text is fixed when the list is built; in a popup the child widget replaces it
            // and follows the toolbar state while the menu is open.
            MenuEntry e {translate(toolbar->show() ? QStringLiteral("Hide Toolbar") : QStringLiteral("Show Toolbar")),
                         [toolbar](Dismiss dismiss) {
                             toolbar->switchShow();
                             dismiss();
                         }};
            e.child = [toolbar](const MenuTextStyle& style) -> QWidget* { return new ToolbarToggleText(toolbar, style); };
            out.push_back(std::move(e));
            break;
        }
        case RemoteTabMenu::Item::moveToNewWindow:
            // Nothing in the main window takes it up yet; sent as the other
            // windows expect it, and the menu closes on the answer.
            out.push_back({translate(QStringLiteral("Move tab to new window")), [wid, key, sid](Dismiss dismiss) {
                               const auto kit = windowServices().kit;
                               // Without the kit, the menu just closes.
                               if (!kit) {
                                   dismiss();
                                   return;
                               }
                               // The menu closes whether the call succeeded or failed.
                               [](std::shared_ptr<WindowKitPort> kit, QString text, Dismiss dismiss) -> QCoro::Task<> {
                                   try {
                                       auto task = kit->invokeMethod(0, kit::call::moveTabToNewWindow, text);
                                       co_await std::move(task);
                                   } catch (const std::exception& e) {
                                       qDebug().noquote() << QStringLiteral("move_tab_to_new_window: ") + QString::fromUtf8(e.what());
                                   }
                                   dismiss();
                               }(kit, RemoteTabMenu::moveTabArgument(wid, key, sid.toString(QUuid::WithoutBraces)), dismiss);
                           }});
            break;
        case RemoteTabMenu::Item::restartRemoteDevice: {
            // A weak pointer, so an open menu does not keep a closed session alive; the action
            // does nothing once the session is gone.
            std::weak_ptr<FFI> weak = ffi;
            out.push_back({translate(QStringLiteral("Restart Remote Device")),
                           [weak, key](Dismiss) {
                               const auto f = weak.lock();
                               if (!f)
                                   return;
                               // Only an OverlaySessionDialogs manager can show the restart
                               // dialog; with any other manager the click does nothing. The
                               // trailing true is handed on as the button's dismissOnClicked.
                               if (auto* dialogs = dynamic_cast<OverlaySessionDialogs*>(f->dialogManager()))
                                   dialogs->showRestartRemoteDevice(f->sessionId, f->ffiModel->pi.username, f->ffiModel->pi.hostname, key);
                           },
                           true});
            break;
        }
        case RemoteTabMenu::Item::insertLock:
            out.push_back({translate(QStringLiteral("Insert Lock")), [core, sid](Dismiss dismiss) {
                               // Without a core the command is skipped, but the menu still closes.
                               if (core)
                                   detachLogged(core->sessionLockScreen(sid), "sessionLockScreen");
                               dismiss();
                           }});
            break;
        case RemoteTabMenu::Item::insertCtrlAltDel:
            out.push_back({translate(QStringLiteral("Insert")) + QStringLiteral(" Ctrl + Alt + Del"), [core, sid](Dismiss dismiss) {
                               if (core)
                                   detachLogged(core->sessionCtrlAltDel(sid), "sessionCtrlAltDel");
                               dismiss();
                           }});
            break;
        case RemoteTabMenu::Item::divider:
            out.push_back({QString(), nullptr});
            break;
        case RemoteTabMenu::Item::copyFingerprint:
            out.push_back({translate(QStringLiteral("Copy Fingerprint")),
                           [key](Dismiss) {
                               // No fingerprint found copies an empty string.
                               auto fp = FingerprintState::find(key);
                               onCopyFingerprint(fp ? fp->value() : QString());
                           },
                           true});
            break;
        case RemoteTabMenu::Item::close:
            out.push_back({translate(QStringLiteral("Close")), [controller, key](Dismiss dismiss) {
                               controller->closeBy(key);
                               dismiss();
                           }});
            break;
        }
    }
    return out;
}

QStringList ConnectionTabPage::tabMenuTexts(const QString& key) const
{
    QStringList out;
    // Dividers are listed as "-".
    for (const MenuEntry& e : tabMenu(key))
        out << (e.text.isEmpty() ? QStringLiteral("-") : e.text);
    return out;
}

void ConnectionTabPage::triggerTabMenuEntry(const QString& key, int index)
{
    const auto entries = tabMenu(key);
    // Indices out of range and dividers are ignored; the action gets a no-op dismiss since no
    // popup is open.
    if (index >= 0 && index < int(entries.size()) && entries[size_t(index)].action)
        entries[size_t(index)].action([] {});
}

PopupMenu* ConnectionTabPage::tabMenuBuilder(const QString& key, std::function<void()> dismiss) const
{
    std::vector<std::shared_ptr<MenuEntryBase>> entries;
    for (MenuEntry& e : tabMenu(key)) {
        if (e.text.isEmpty()) {
            entries.push_back(std::make_shared<MenuEntryDivider>());
            continue;
        }
        // Each action is moved out of its entry into the button's callback, which passes it the
        // popup's dismiss.
        auto action = std::move(e.action);
        entries.push_back(std::make_shared<MenuEntryButton>(
            e.child ? e.child : MenuEntryButton::text(e.text),
            [action, dismiss] {
                if (action)
                    action(dismiss);
            },
            QMargins(8, 0, 5, 0), e.dismissOnClicked));
    }
    // buildMenuItems wants a non-const parent, hence the const_cast in this const method.
    auto* menu = new PopupMenu(buildMenuItems(entries, const_cast<ConnectionTabPage*>(this), MenuConfig::tabMenu()));
    menu->setObjectName(QStringLiteral("remoteTabMenu"));
    menu->onDismiss = dismiss;
    return menu;
}

bool ConnectionTabPage::openTabMenu(const QString& key, QPoint globalPos, bool isMouse, int buttons)
{
    RemotePage* p = page(key);
    // received is true only when the session's peer info has arrived; RemoteTabMenu decides from
    // it, the input kind and the buttons whether the menu opens.
    const bool received = p && p->ffi() && p->ffi()->ffiModel->pi.received();
    if (!RemoteTabMenu::opensOnPress(isMouse, buttons, received))
        return false;
    // The menu closes through the function that showing it answers.
    auto close = std::make_shared<std::function<void()>>();
    const auto dismiss = [close] {
        if (*close)
            (*close)();
    };
    // The builder may run after the page is gone; the QPointer then reads as null and no menu is
    // built.
    QPointer<ConnectionTabPage> self(this);
    *close = showRightMenu(
        [self, key, dismiss]() -> QWidget* {
            if (!self)
                return nullptr;
            PopupMenu* menu = self->tabMenuBuilder(key, dismiss);
            menu->setPalette(self->palette());
            self->openMenu_ = menu;
            return menu;
        },
        globalPos);
    return true;
}
