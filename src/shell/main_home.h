#pragma once

class QWidget;

// The root view of the main window. Swapping in the main tab page is the
// one line in main_home.cpp.
QWidget* createMainHomeView();
