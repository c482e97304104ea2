#pragma once

#include "menu_entry_button.h"
#include "popup_menu.h"
#include "remote_tab_host.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class CloseSessionOnDispose;
class DesktopTab;
class DesktopTabController;
class KbLayoutChoice;
class RemoteCorePort;
class RemotePage;
class RemoteWindowHandler;
class ToolbarState;

// The tab bar of a remote-desktop window with one remote page per peer,
// and the window's answers to the other windows.
class ConnectionTabPage : public QWidget, public RemoteTabHost {
    Q_OBJECT
public:
    ConnectionTabPage(QVariantMap arguments, std::shared_ptr<RemoteCorePort> core, QWidget* parent = nullptr);
    ~ConnectionTabPage() override;

    int windowId() const { return windowId_; }
    DesktopTabController& tabController() { return *controller_; }
    RemoteWindowHandler& handler() { return *handler_; }
    ToolbarState& toolbarState() { return *toolbar_; }
    DesktopTab* desktopTab() const { return tab_; }
    RemotePage* page(const QString& key) const;

    // The tab's context menu at the press position, when the press is a
    // mouse's secondary button and the peer's information is in; answers
    // whether it opened.
    bool openTabMenu(const QString& key, QPoint globalPos, bool isMouse, int buttons);
    // The tab's menu as a plain view; dismiss closes whatever shows it.
    PopupMenu* tabMenuBuilder(const QString& key, std::function<void()> dismiss) const;
    // The menu open now, or null.
    PopupMenu* openMenu() const { return openMenu_; }
    // The menu's entries in order (their shown texts), for a tab.
    QStringList tabMenuTexts(const QString& key) const;
    void triggerTabMenuEntry(const QString& key, int index);

    // RemoteTabHost
    void addTab(const RemoteTabArgs& args) override;
    QUuid sessionIdOf(const QString& key) override;
    QString cachedSessionData(const QString& key) override;
    QString windowTitle(const QString& key) override;
    QCoro::Task<> windowOnTop(int windowId) override;
    void rebuild() override;
    QCoro::Task<bool> confirmClosingTabs() override;

private:
    struct MenuEntry {
        using Action = std::function<void(std::function<void()> dismiss)>;
        MenuEntry(QString text, Action action, bool dismissOnClicked = false) :
            text(std::move(text)), action(std::move(action)), dismissOnClicked(dismissOnClicked) { }
        QString text; // empty: a divider
        // Gets the function that closes the menu, for entries that close
        // it once they are done.
        Action action;
        // Closed by the click itself, before the action runs.
        bool dismissOnClicked = false;
        // The face; the text when none.
        MenuEntryButton::ChildBuilder child;
    };
    std::vector<MenuEntry> tabMenu(const QString& key) const;

    QVariantMap arguments_;
    int windowId_ = 0;
    std::shared_ptr<DesktopTabController> controller_;
    std::shared_ptr<ToolbarState> toolbar_;
    std::shared_ptr<RemoteCorePort> core_;
    std::shared_ptr<CloseSessionOnDispose> closeSession_;
    std::shared_ptr<KbLayoutChoice> kbLayout_;
    std::unique_ptr<RemoteWindowHandler> handler_;
    DesktopTab* tab_ = nullptr;
    QPointer<PopupMenu> openMenu_;
};
