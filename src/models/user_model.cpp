/*
 * The refresh coroutine finishes at once, sending nothing and changing neither field.
 */
#include "user_model.h"

QCoro::Task<> UserModel::refreshCurrentUser()
{
    co_return;
}
