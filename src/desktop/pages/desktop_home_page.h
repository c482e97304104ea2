#pragma once

#include "uni_links.h"

#include <QWidget>

// The home page of the main window. For now a plain area with the
// program's name; this device's ID and password, the connect box and the
// device list come with the home-window work. It installs the main
// window's method handler and takes the links that later starts of the
// program hand to this one.
class DesktopHomePage : public QWidget {
public:
    explicit DesktopHomePage(QWidget* parent = nullptr);

private:
    UniLinksSubscription links_;
};
