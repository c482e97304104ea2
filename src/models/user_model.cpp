#include "user_model.h"

QCoro::Task<> UserModel::refreshCurrentUser()
{
    ++refreshCalls_;
    co_return;
}
