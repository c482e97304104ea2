#pragma once

#include <memory>

class QWidget;
struct HomeServices;

// The root view of the main window over the home page's services, made as
// a child of `parent`. Swapping in the main tab page is the one line in
// main_home.cpp.
QWidget* createMainHomeView(std::shared_ptr<HomeServices> home, QWidget* parent);

// Whether that view draws the window buttons itself; only then does the
// main window hide the system title bar.
bool mainHomeDrawsWindowButtons();
