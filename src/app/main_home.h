#pragma once

class QWidget;

// The root view of the main window, made as a child of `parent`. Swapping
// in the main tab page is the one line in main_home.cpp.
QWidget* createMainHomeView(QWidget* parent);

// Whether that view draws the window buttons itself; only then does the
// main window hide the system title bar.
bool mainHomeDrawsWindowButtons();
