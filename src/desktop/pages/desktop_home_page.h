#pragma once

#include "device_list_model.h"
#include "observable.h"
#include "user_info_item.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class HomePageModel;
class QVBoxLayout;
struct HomeServices;

// The main window's home page: the left column with the account, the side
// list, the server-connection light and the plugin entries, and on the
// right the page of the selected entry. The page keeps this device's ID
// and the service-stopped state current while it lives.
class DesktopHomePage : public QWidget {
    Q_OBJECT
public:
    // The services registered at the root; an empty page without them.
    explicit DesktopHomePage(QWidget* parent = nullptr);
    DesktopHomePage(std::shared_ptr<HomeServices> services, QWidget* parent = nullptr);
    ~DesktopHomePage() override;

    HomePageModel* model() const { return model_; }
    QWidget* rightPage() const { return right_; }

private:
    void build();
    void rebuildUserPanel();
    void rebuildSideList();
    void showSelected();
    DeviceListModel::Services deviceListServices() const;

    std::shared_ptr<HomeServices> s_;
    HomePageModel* model_ = nullptr;
    QVBoxLayout* userSlot_ = nullptr;
    QVBoxLayout* listSlot_ = nullptr;
    QVBoxLayout* rightSlot_ = nullptr;
    QPointer<QWidget> right_;
    int shownIndex_ = -1;
    rx::Subscription<bool> loginSub_;
    rx::Subscription<UserInfoItem> profileSub_;
    int listSub_ = 0;
};
