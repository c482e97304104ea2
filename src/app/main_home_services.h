#pragma once

#include <memory>

struct HomeServices;
class UniLinkTarget;

// Binds what the main window's home page needs, once per main instance:
// the account server and the sign-in, the window's global dialog manager,
// the home page's ports, the main window's answers to other windows and
// the links later starts of the program hand to this one (to `links`).
// Gives the home page's services, which the root hands to the page.
std::shared_ptr<HomeServices> installMainHomeServices(std::shared_ptr<UniLinkTarget> links);
