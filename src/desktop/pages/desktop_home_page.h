#pragma once

#include <QWidget>

// The home page of the main window. For now a plain area with the
// program's name; this device's ID and password, the connect box and the
// device list come with the home-window work. It installs the main
// window's method handler so that session windows can bring it forward.
class DesktopHomePage : public QWidget {
public:
    explicit DesktopHomePage(QWidget* parent = nullptr);
};
