#include "desktop_tab_page.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "desktop_tab.h"
#include "desktop_tab_controller.h"
#include "remote_count_state.h"
#include "shared_registry.h"
#include "state_global.h"
#include "sub_window_drag_to_resize_area.h"
#include "windows_runtime.h"

DesktopTabPage::DesktopTabPage(std::function<QWidget*(QWidget* parent)> homePage, QWidget* parent) :
    QWidget(parent), controller_(std::make_shared<DesktopTabController>(DesktopTabType::main))
{
    rx::SharedRegistry::instance().put(controller_);
    RemoteCountState::init();

    DesktopTabOptions o;
    o.showMaximize = false;
    o.onWindowCloseButton = []() -> QCoro::Task<std::optional<bool>> {
        windowServices().mainWindow->hideOnClose(); // the close button never closes the main window
        co_return false;
    };
    // The bar is placed first and the home page is built in its page view
    // after: a page shown in a view that has not reached its window yet is
    // laid out and polished once there and once more in the window.
    tab_ = new DesktopTab(controller_, o, this);
    tab_->setAutoFillBackground(true);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    if (windowServices().core && windowServices().core->useCompatibleUiMode()) {
        l->addWidget(tab_);
    } else {
        border_ = new SubWindowDragToResizeArea(0, tab_, stateGlobal().resizeEdgeSize.value(), {}, this);
        l->addWidget(border_);
        edgeSub_ = rx::Subscription<double>(stateGlobal().resizeEdgeSize, [this](const double& v) {
            if (border_)
                border_->setEdgeSize(v);
        });
    }

    TabInfo home;
    home.key = QStringLiteral("Home");
    home.label = QStringLiteral("Home");
    home.selectedIcon = QStringLiteral("home_sharp");
    home.unselectedIcon = QStringLiteral("home_outlined");
    home.closable = false;
    home.page = homePage ? homePage(tab_->pageView()) : new QWidget(tab_->pageView());
    home.page->setObjectName(QStringLiteral("Home"));
    controller_->add(home);
}

DesktopTabPage::~DesktopTabPage()
{
    auto& registry = rx::SharedRegistry::instance();
    if (registry.find<DesktopTabController>() == controller_)
        registry.remove<DesktopTabController>();
}
