#pragma once

#include "app_setting_page_model.h"
#include "observable.h"
#include "user_info_item.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QStackedWidget;
class UserInstance;

// The home page's third page, "高级设置": the basic settings and the About
// section. Thin over its model, which it makes anew each time it is built.
class AppSettingPage : public QWidget {
    Q_OBJECT
public:
    AppSettingPage(AppSettingPageModel::Services services, std::shared_ptr<UserInstance> user, QWidget* parent = nullptr);
    ~AppSettingPage() override;

    AppSettingPageModel* model() const { return model_; }

private:
    QWidget* buildSettingPanel();
    QWidget* record();
    void refresh();
    void refreshAccount();
    static constexpr int kAccountNameWidth = 200;
    void refreshCheckBox();

    AppSettingPageModel* model_;
    std::shared_ptr<UserInstance> user_;
    QStackedWidget* sections_ = nullptr;
    QLabel* sectionButtons_[2] = {};
    QLabel* accountName_ = nullptr;
    QLabel* accountId_ = nullptr;
    QLabel* checkBox_ = nullptr;
    bool checkHover_ = false;
    QLabel* folder_ = nullptr;
    QComboBox* quality_ = nullptr;
    rx::Subscription<bool> loginSub_;
    rx::Subscription<UserInfoItem> profileSub_;
    rx::Subscription<bool> startsSub_;
};
