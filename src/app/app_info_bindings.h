#pragma once

#include <memory>

class AccountApi;
class OverlayDialogManager;
struct HomeServices;

// The main instance's background operations and what the connection light
// and the settings page reach: binds their production ports, puts the
// instance's AppInfo into its registry and hands the ports to the home
// page's services.
void installAppInfo(std::shared_ptr<AccountApi> api, std::shared_ptr<OverlayDialogManager> dialogs, HomeServices& home);
