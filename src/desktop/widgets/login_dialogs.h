#pragma once

#include "account_context.h"

class Dialog;
class OverlayDialogManager;

#include <memory>

// The login dialog and the sign-out confirmation, on the window's global
// dialog manager. The forms without arguments find the manager and the
// account services in the instance's registry.
std::shared_ptr<Dialog> showLoginPanel();
std::shared_ptr<Dialog> showLoginPanel(OverlayDialogManager& dialogs, AccountContext context);
std::shared_ptr<Dialog> showLogoutPanel();
std::shared_ptr<Dialog> showLogoutPanel(OverlayDialogManager& dialogs, AccountContext context);
