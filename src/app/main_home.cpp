#include "main_home.h"

#include "desktop_home_page.h"
#include "desktop_tab_page.h"

QWidget* createMainHomeView(std::shared_ptr<HomeServices> home, QWidget* parent)
{
    return new DesktopTabPage([home](QWidget* pageView) { return new DesktopHomePage(home, pageView); }, parent);
}

bool mainHomeDrawsWindowButtons()
{
    // The main tab page's bar has the window buttons.
    return true;
}
