#pragma once

#include "device_list_model.h"
#include "observable.h"
#include "user_info_item.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class HomePageModel;
class NetworkImage;
class QLabel;
class QVBoxLayout;
struct HomeServices;

// The main window's home page: the left column with the account, the side
// list, the server-connection light and the plugin entries, and on the
// right the page of the selected entry. The page keeps this device's ID
// and the service-stopped state current while it lives. Its widgets are
// made once: a change of the sign-in, of the service-stopped state or of
// the plugins' entries updates what they show, so the right page (with
// the ID typed into it) stays; only choosing another entry makes its
// page anew.
class DesktopHomePage : public QWidget {
    Q_OBJECT
public:
    // The services the root bound; an empty page without them.
    explicit DesktopHomePage(std::shared_ptr<HomeServices> services, QWidget* parent = nullptr);
    ~DesktopHomePage() override;

    HomePageModel* model() const { return model_; }
    QWidget* rightPage() const { return right_; }

private:
    void build();
    void buildUserPanel();
    void refreshUserPanel();
    void refreshSideList();
    void addPluginEntries();
    void showSelected();
    DeviceListModel::Services deviceListServices() const;

    std::shared_ptr<HomeServices> s_;
    HomePageModel* model_ = nullptr;
    QVBoxLayout* userSlot_ = nullptr;
    QWidget* signedIn_ = nullptr;
    QWidget* signedOut_ = nullptr;
    NetworkImage* avatar_ = nullptr;
    QLabel* nickname_ = nullptr;
    QVBoxLayout* listSlot_ = nullptr;
    QWidget* plugins_ = nullptr;
    QStringList pluginTitles_;
    rx::Subscription<int> pluginSub_;
    QVBoxLayout* rightSlot_ = nullptr;
    QPointer<QWidget> right_;
    int shownIndex_ = -1;
    rx::Subscription<bool> loginSub_;
    rx::Subscription<UserInfoItem> profileSub_;
    int listSub_ = 0;
};
