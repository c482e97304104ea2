#pragma once

#include <memory>

class AccountApi;
class AccountUiPort;
class ModelTimers;
class UserInstance;

// What the account views need, bound once at the root and found in the
// instance's registry by its type.
struct AccountContext {
    std::shared_ptr<AccountApi> api;
    std::shared_ptr<UserInstance> user;
    std::shared_ptr<AccountUiPort> ui;
    std::shared_ptr<ModelTimers> timers;
};
