#pragma once

#include <QString>

// What the account models show and close in the window: toasts, and all
// dialogs of the window's global dialog manager once a sign-in succeeded.
class AccountUiPort {
public:
    virtual ~AccountUiPort() = default;
    virtual void toast(const QString& text) = 0;
    virtual void dismissAllDialogs() = 0;
};
