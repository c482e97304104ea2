#pragma once

#include <QWidget>

class QPushButton;
class TabIndexItem;

// The two tabs of the login dialog, "扫码登录" and "手机号登录": the
// selected one blue with a blue line under it, the other grey.
class LoginTabBar : public QWidget {
    Q_OBJECT
public:
    explicit LoginTabBar(TabIndexItem& tabs, QWidget* parent = nullptr);
    void refresh();

private:
    TabIndexItem& tabs_;
    QPushButton* buttons_[2];
};
