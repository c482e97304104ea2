/*
 * Builds the main window's root view and reports that it draws no window buttons of its own.
 */
#include "main_home.h"

#include "desktop_home_page.h"

QWidget* createMainHomeView()
{
    return new DesktopHomePage;
}

bool mainHomeDrawsWindowButtons()
{
    return false;
}
