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
    explicit DesktopTabPage(QWidget* parent = nullptr);
    ~DesktopTabPage() override;

    // Builds the home page; set by the home window's code (an empty page until
    // then).
    static std::function<QWidget*()>& homePageFactory();
    // Run when the page starts (the session count state); set by the session
    // code.
    static std::function<void()>& onStart();

    std::shared_ptr<DesktopTabController> controller() const { return controller_; }
    DesktopTab* tabBar() const { return tab_; }

private:
    std::shared_ptr<DesktopTabController> controller_;
    DesktopTab* tab_ = nullptr;
    SubWindowDragToResizeArea* border_ = nullptr;
    rx::Subscription<double> edgeSub_;
};
