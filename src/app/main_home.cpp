#include "main_home.h"

#include "desktop_home_page.h"
#include "desktop_tab_page.h"

QWidget* createMainHomeView(QWidget* parent)
{
    return new DesktopTabPage([](QWidget* pageView) { return new DesktopHomePage(pageView); }, parent);
}

bool mainHomeDrawsWindowButtons()
{
    // The main tab page's bar has the window buttons.
    return true;
}
