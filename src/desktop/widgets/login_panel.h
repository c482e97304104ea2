#pragma once

#include "account_context.h"
#include "tab_index_item.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class LoginTabBar;
class QVBoxLayout;

// The login dialog's content: its close button, the tab bar and the panel
// of the selected tab, made afresh on every switch.
class LoginPanel : public QWidget {
    Q_OBJECT
public:
    LoginPanel(AccountContext context, std::function<void()> close, QWidget* parent = nullptr);
    ~LoginPanel() override;

    TabIndexItem& tabs() { return tabs_; }
    QWidget* currentPanel() const { return current_; }

private:
    void showTab(int index);

    AccountContext context_;
    TabIndexItem tabs_;
    LoginTabBar* bar_;
    QVBoxLayout* area_;
    QPointer<QWidget> current_;
    int tabSub_ = 0;
};
