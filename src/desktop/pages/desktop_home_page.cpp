/*
 * Home page of the main window: a fixed left column (logo, account panel, three-row side list,
 * server-connection light, plugin entries) beside a right area that shows the page of the selected
 * side entry. The HomePageModel's left list holds the selection and hover; each SideRow pushes
 * hover and clicks into it, and the list's change notice comes back as refreshSideList plus
 * showSelected. Sign-in and profile changes only update the account widgets already made, and
 * plugin changes only add views for new titles. Without services the page is one placeholder
 * label.
 */
#include "desktop_home_page.h"

#include "account_context.h"
#include "app_setting_page.h"
#include "asset_pixmap.h"
#include "connect_state_sign.h"
#include "device_list_panel.h"
#include "device_peer_search_text.h"
#include "home_page_model.h"
#include "home_services.h"
#include "login_dialogs.h"
#include "model_timers.h"
#include "network_image.h"
#include "plugin_entry_view.h"
#include "plugin_ui_manager.h"
#include "right_panel_page.h"
#include "server_model.h"
#include "shared_registry.h"
#include "state_button.h"
#include "state_global.h"
#include "user_instance.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Label text of a side-list entry and the stem of its icon's file name.
struct SideEntry {
    const char* label;
    const char* icon;
};

// Entries in row order; a row's index picks both its entry here and the page showSelected builds
// for it.
const SideEntry kEntries[] = {
    {"远程控制", "home_1"},
    {"设备列表", "home_2"},
    {"高级设置", "home_3"},
};

// Takes items off the front until none is left, freeing each layout item at once but only
// scheduling its widget with deleteLater, so a widget still handling the current event is not
// destroyed under it.
void clearLayout(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

// One row of the side list: hover and click go to the list's model; the
// row redraws itself from it.
class SideRow : public QFrame {
public:
    SideRow(LeftListItem& list, int index, QWidget* parent) :
        QFrame(parent), list_(list), index_(index)
    {
        setFixedHeight(40);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("sideRow%1").arg(index));
        auto* row = new QHBoxLayout(this);
        row->addStretch();
        icon_ = new QLabel(this);
        row->addWidget(icon_);
        text_ = new QLabel(QString::fromUtf8(kEntries[index].label), this);
        row->addWidget(text_);
        row->addStretch();
        refresh();
    }

    // Restyles the row from the model: a selected or hovered row gets the light background, and
    // only the selected one gets the _selected icon and the blue text; row 0 selected loads
    // home_1_selected.png, otherwise home_1.png.
    void refresh()
    {
        const bool selected = list_.selected() == index_;
        const bool lit = selected || list_.hover() == index_;
        // The selector names only this frame's object name, so the background and rounded corners
        // do not cascade into the child labels.
        setStyleSheet(lit ? QStringLiteral("#sideRow%1 { background: #E8F1FF; border-radius: 6px; }").arg(index_) : QString());
        const QString name = QLatin1String(kEntries[index_].icon) + (selected ? QStringLiteral("_selected.png") : QStringLiteral(".png"));
        icon_->setPixmap(assetPixmap(name, 16));
        text_->setStyleSheet(selected ? QStringLiteral("color: #0070FF;") : QString());
    }

protected:
    void enterEvent(QEvent*) override { list_.setHover(index_); }
    void leaveEvent(QEvent*) override
    {
        // Hover is cleared only while it still points at this row, so a leave that comes after the
        // next row has taken the hover does not wipe it.
        if (list_.hover() == index_)
            list_.setHover(-1);
    }
    // A release selects this row in the model; the page's listener on the list's change then
    // restyles every row and switches the right page.
    void mouseReleaseEvent(QMouseEvent*) override { list_.changeIndex(index_); }

private:
    LeftListItem& list_;
    int index_;
    QLabel* icon_;
    QLabel* text_;
};

QWidget* placeholderPage(const QString& text)
{
    auto* page = new QLabel(text);
    page->setAlignment(Qt::AlignCenter);
    page->setStyleSheet(QStringLiteral("color: #999999;"));
    return page;
}

} // namespace

DesktopHomePage::DesktopHomePage(std::shared_ptr<HomeServices> services, QWidget* parent) :
    QWidget(parent), s_(std::move(services))
{
    setObjectName(QStringLiteral("DesktopHomePage"));
    // Without services no model is made, so model_ stays null and the destructor skips
    // unlistening.
    if (!s_) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(placeholderPage(QStringLiteral("Vantiro")));
        return;
    }
    // With no global-session function the model is given an empty QUuid.
    model_ = new HomePageModel({s_->server(), s_->homeCore, s_->account->timers, s_->globalSessionId ? s_->globalSessionId() : QUuid(),
                                s_->readScrollStyle},
                               this);
    build();
    // The service-stopped state: the light follows the flag by itself, and
    // nothing else the page shows depends on it, so nothing is made anew.
    QObject::connect(model_, &HomePageModel::rebuildRequested, this, [this] {
        refreshUserPanel();
        refreshSideList();
    });
    // The listener is kept by its id, which the destructor hands back to unlisten.
    listSub_ = model_->leftList.changed.listen([this](int) {
        refreshSideList();
        showSelected();
    });
    // Sign-in and profile changes only refresh the account panel; the right page stays as it is.
    loginSub_ = rx::Subscription<bool>(s_->account->user->isLogin, [this](bool) { refreshUserPanel(); });
    profileSub_ = rx::Subscription<UserInfoItem>(s_->account->user->userInfo, [this](const UserInfoItem&) { refreshUserPanel(); });
    // Started last, once every listener above is in place.
    model_->start();
}

DesktopHomePage::~DesktopHomePage()
{
    if (model_)
        model_->leftList.changed.unlisten(listSub_);
}

void DesktopHomePage::build()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("homeLeftColumn"));
    // The left column is 200 pixels wide; the right area takes the rest through its stretch factor
    // of 1 below.
    left->setFixedWidth(200);
    auto* col = new QVBoxLayout(left);
    col->setContentsMargins(12, 16, 12, 12);
    col->setSpacing(10);
    auto* logo = new QLabel(left);
    logo->setPixmap(assetPixmap(QStringLiteral("home_page_icon.png"), 72));
    logo->setFixedSize(72, 72);
    col->addWidget(logo, 0, Qt::AlignHCenter);
    // Empty slots filled by buildUserPanel and refreshSideList; the stretch after them pushes the
    // light and the plugin entries to the bottom.
    userSlot_ = new QVBoxLayout;
    col->addLayout(userSlot_);
    listSlot_ = new QVBoxLayout;
    listSlot_->setSpacing(4);
    col->addLayout(listSlot_);
    col->addStretch();
    // Without a connect-state source an empty widget with the same object name takes the light's
    // place in the column.
    if (s_->connectState) {
        col->addWidget(new ConnectStateSign({s_->connectState, s_->account->timers, &stateGlobal(), model_->stopService}, left));
    } else {
        auto* light = new QWidget(left);
        light->setObjectName(QStringLiteral("ConnectStateSign"));
        col->addWidget(light);
    }
    plugins_ = new QWidget(left);
    plugins_->setObjectName(QStringLiteral("pluginEntries"));
    auto* pluginCol = new QVBoxLayout(plugins_);
    pluginCol->setContentsMargins(0, 0, 0, 0);
    col->addWidget(plugins_);
    addPluginEntries();
    // Each change of the plugin manager re-runs addPluginEntries, which adds only titles not seen
    // before.
    if (s_->plugins)
        pluginSub_ = rx::Subscription<int>(s_->plugins->changes, [this](int) { addPluginEntries(); });
    row->addWidget(left);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("color: #E0E0E0; background: #E0E0E0;"));
    row->addWidget(divider);

    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("homeRightArea"));
    rightSlot_ = new QVBoxLayout(right);
    rightSlot_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(right, 1);

    // These need the slots made above, so they run once the whole layout exists.
    buildUserPanel();
    refreshSideList();
    showSelected();
}

void DesktopHomePage::addPluginEntries()
{
    // One view per title, added when a plugin registers it; a title
    // registered again keeps its view, whose tap asks for the latest.
    if (s_->plugins) {
        // The taps hold the manager weakly and look the handler up by title at click time, so a
        // click after the manager is gone does nothing.
        std::weak_ptr<PluginUiManager> weak = s_->plugins;
        for (const PluginUiManager::Entry& e : s_->plugins->entries()) {
            if (pluginTitles_.contains(e.title))
                continue;
            pluginTitles_ << e.title;
            plugins_->layout()->addWidget(pluginEntryView(e.title, [weak, title = e.title] {
                if (auto m = weak.lock())
                    if (auto tap = m->tapOf(title))
                        tap();
            }));
            plugins_->layout()->setAlignment(plugins_->layout()->itemAt(plugins_->layout()->count() - 1)->widget(), Qt::AlignLeft);
        }
    }
    // The plugin area stays hidden until at least one title is registered.
    plugins_->setVisible(!pluginTitles_.isEmpty());
}

void DesktopHomePage::buildUserPanel()
{
    // Both forms are made once; the sign-in state shows one of them.
    signedIn_ = new QWidget;
    signedIn_->setObjectName(QStringLiteral("userSignedIn"));
    signedIn_->setFixedHeight(66);
    signedIn_->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(signedIn_);
    row->setContentsMargins(0, 0, 0, 0);
    avatar_ = new NetworkImage(QSize(42, 42), true, signedIn_);
    avatar_->setObjectName(QStringLiteral("avatar"));
    row->addWidget(avatar_);
    nickname_ = new QLabel(signedIn_);
    nickname_->setObjectName(QStringLiteral("nickname"));
    nickname_->setTextFormat(Qt::PlainText);
    // The nickname is the account server's: no target for the click that
    // belongs to the panel.
    nickname_->setAttribute(Qt::WA_TransparentForMouseEvents);
    nickname_->setMaximumWidth(100);
    row->addWidget(nickname_, 1);
    auto* chevron = new QLabel(signedIn_);
    chevron->setPixmap(assetPixmap(QStringLiteral("home_left.png"), 16));
    row->addWidget(chevron);
    // The signed-in form is passed into this button, which becomes its parent; refreshUserPanel
    // shows or hides the button through signedIn_->parentWidget().
    auto* button = new StateButton(
        176, 66, [] { showLogoutPanel(); }, QString(), signedIn_);
    button->setObjectName(QStringLiteral("userPanelButton"));
    userSlot_->addWidget(button);

    signedOut_ = new QWidget;
    signedOut_->setObjectName(QStringLiteral("userSignedOut"));
    auto* col = new QVBoxLayout(signedOut_);
    col->setContentsMargins(0, 0, 0, 0);
    auto* hello = new QLabel(QStringLiteral("您好，请登录"), signedOut_);
    hello->setAlignment(Qt::AlignCenter);
    col->addWidget(hello);
    auto makeLogin = [](bool filled) {
        auto* l = new QLabel(QStringLiteral("登录/注册"));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(filled ? QStringLiteral("background: #0070FF; color: white; border-radius: 4px;")
                                : QStringLiteral("border: 1px solid #0070FF; color: #0070FF; border-radius: 4px;"));
        return l;
    };
    auto* login = new StateButton(
        140, 36, [] { showLoginPanel(); }, QString(), makeLogin(false), makeLogin(true), signedOut_);
    login->setObjectName(QStringLiteral("loginButton"));
    col->addWidget(login, 0, Qt::AlignHCenter);
    userSlot_->addWidget(signedOut_);
    // Picks the form to show and fills in the profile right away.
    refreshUserPanel();
}

void DesktopHomePage::refreshUserPanel()
{
    UserInstance& user = *s_->account->user;
    const bool in = user.isLogin();
    QWidget* inButton = signedIn_->parentWidget();
    // setVisible runs only when the shown state differs from the sign-in: signed in with the
    // button hidden shows it, signed in with it already shown does nothing.
    if (inButton->isHidden() == in)
        inButton->setVisible(in);
    if (signedOut_->isHidden() == !in)
        signedOut_->setVisible(!in);
    avatar_->setUrl(QUrl(user.userInfo().avatar.value_or(QString()))); // fetched only when it changed
    // A missing nickname shows as a dash; it is elided at 100 pixels, the label's maximum width,
    // and set only when the elided text changed.
    const QString nick = user.userInfo().nickname.value_or(QStringLiteral("-"));
    const QString shown = nickname_->fontMetrics().elidedText(nick, Qt::ElideRight, 100);
    if (nickname_->text() != shown)
        nickname_->setText(shown);
}

void DesktopHomePage::refreshSideList()
{
    // The three rows are made on the first call only; later calls just restyle them, skipping any
    // item that is not a SideRow.
    if (listSlot_->count() == 0) {
        for (int i = 0; i < 3; ++i)
            listSlot_->addWidget(new SideRow(model_->leftList, i, nullptr));
    }
    for (int i = 0; i < listSlot_->count(); ++i)
        if (auto* row = dynamic_cast<SideRow*>(listSlot_->itemAt(i)->widget()))
            row->refresh();
}

DeviceListModel::Services DesktopHomePage::deviceListServices() const
{
    DeviceListModel::Services d;
    d.core = s_->deviceListCore;
    d.ui = s_->deviceListUi;
    d.timers = s_->account ? s_->account->timers : nullptr;
    // The search text is one registry-held object, created by the factory only when none is stored
    // yet, so device lists built by later switches reuse it.
    d.search = rx::SharedRegistry::instance().putIfAbsent<DevicePeerSearchText>(QString(), [] { return new DevicePeerSearchText; });
    d.server = s_->server ? s_->server() : nullptr;
    d.ab = s_->abModel;
    d.translate = s_->translate;
    return d;
}

void DesktopHomePage::showSelected()
{
    int index = model_->leftList.selected();
    // Any index other than 0 or 1 goes to the settings page: -1 or 5 both give 2.
    if (index != 0 && index != 1)
        index = 2;
    // Reselecting the entry already shown keeps its page and whatever was typed into it.
    if (index == shownIndex_)
        return;
    shownIndex_ = index;
    // Only the selected entry's page exists; each switch builds it anew.
    // The old device list lets go of its events before the new one asks.
    if (auto* list = qobject_cast<DeviceListPanel*>(right_.data()))
        list->dispose();
    clearLayout(rightSlot_);
    // Made in place: a page made on its own and put in afterwards is
    // restyled and polished again, widget by widget.
    QWidget* area = rightSlot_->parentWidget();
    // Each entry falls back to a placeholder when its service is missing: the device list without
    // deviceListCore, the settings without settings.
    if (index == 0)
        right_ = new RightPanelPage(*s_, area);
    else if (index == 1 && s_->deviceListCore)
        right_ = new DeviceListPanel(deviceListServices(), s_->dialogs, area);
    else if (index == 1)
        right_ = placeholderPage(QStringLiteral("设备列表"));
    else if (s_->settings)
        right_ = new AppSettingPage({s_->settings, s_->feedbackUrl}, s_->account->user, area);
    else
        right_ = placeholderPage(QStringLiteral("高级设置"));
    rightSlot_->addWidget(right_);
}
