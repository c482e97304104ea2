/*
 * Lays out the close button, the tab bar and a content area, then listens to tabs_.index. On each
 * index change the bar restyles and the content panel is replaced. The destructor removes that
 * listener using the stored subscription id.
 */
#include "login_panel.h"

#include "asset_pixmap.h"
#include "input_panel.h"
#include "login_tab_bar.h"
#include "state_button.h"
#include "we_chat_code_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

LoginPanel::LoginPanel(AccountContext context, std::function<void()> close, QWidget* parent) :
    QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("LoginPanel"));
    setFixedSize(440, 440);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->addStretch();
    auto makeClose = [](bool hover) {
        auto* l = new QLabel;
        l->setAlignment(Qt::AlignCenter);
        l->setPixmap(assetPixmap(QStringLiteral("login_close.png"), 16));
        if (hover)
            l->setStyleSheet(QStringLiteral("background: #EEEEEE; border-radius: 6px;"));
        return l;
    };
    auto* closeButton = new StateButton(30, 30, std::move(close), QString(), makeClose(false), makeClose(true), this);
    closeButton->setObjectName(QStringLiteral("loginClose"));
    top->addWidget(closeButton);
    col->addLayout(top);

    bar_ = new LoginTabBar(tabs_, this);
    col->addWidget(bar_);
    area_ = new QVBoxLayout;
    col->addLayout(area_, 1);

    // The subscription id is kept so that the destructor can unlisten before the panel's members
    // go.
    tabSub_ = tabs_.index.listen([this](int i) {
        bar_->refresh();
        showTab(i);
    });
    // Builds the first panel for tab 0.
    showTab(0);
}

LoginPanel::~LoginPanel()
{
    tabs_.index.unlisten(tabSub_);
}

void LoginPanel::showTab(int index)
{
    // The panel that goes takes its timers with it.
    delete current_.data();
    // Index 0 gives WeChatCodePanel; any other index gives InputPanel.
    if (index == 0)
        current_ = new WeChatCodePanel(context_, this);
    else
        current_ = new InputPanel(context_, this);
    // The old panel was deleted first, so the area holds only one panel at a time. On the first
    // call current_ is null and the delete does nothing.
    area_->addWidget(current_);
}
