#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "observable.h"

class DesktopTab;
class DesktopTabController;
class SubWindowDragToResizeArea;

// The main window's page: one "Home" tab under a tab bar without a maximise
// button, whose close button only hides the window.
class DesktopTabPage : public QWidget {
    Q_OBJECT
public:
    // homePage builds the "Home" tab's page (none: an empty page) as a
    // child of the page view it is shown in.
    explicit DesktopTabPage(std::function<QWidget*(QWidget* parent)> homePage = {}, QWidget* parent = nullptr);
    ~DesktopTabPage() override;

    std::shared_ptr<DesktopTabController> controller() const { return controller_; }
    DesktopTab* tabBar() const { return tab_; }

private:
    std::shared_ptr<DesktopTabController> controller_;
    DesktopTab* tab_ = nullptr;
    SubWindowDragToResizeArea* border_ = nullptr;
    rx::Subscription<double> edgeSub_;
};
