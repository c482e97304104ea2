#pragma once

// What an answer with code 403 sets off, whichever request it was: every
// dialog of the main window closes, "请重新登录" is shown and the maker
// account is signed out. Bound at the root; tests record it.
class AccountSessionPort {
public:
    virtual ~AccountSessionPort() = default;
    virtual void sessionExpired() = 0;
};
