#pragma once

#include "observable.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The signed-in user of the address-book server: a user name and a
// signed-in flag, both empty until the account work fills them.
class UserModel {
public:
    rx::Observable<QString> userName;
    rx::RxBool isLogin{false};

    // With a stored API token, refreshes the user from the server; errors
    // stay inside. The request itself comes with the account work.
    QCoro::Task<> refreshCurrentUser();
};
