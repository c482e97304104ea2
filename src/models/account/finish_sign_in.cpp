/*
 * Fetches the profile with the new token and stores the sign-in through the user instance. It then
 * closes every dialog. A refused fetch shows the server's message and returns early.
 */
#include "finish_sign_in.h"

#include "account_api.h"
#include "account_ui_port.h"
#include "get_user_info.h"
#include "user_instance.h"

#include <QtDebug>

QCoro::Task<> finishSignIn(AccountContext context, QString token)
{
    GetUserInfo request(*context.api, token);
    const BaseModel answer = co_await context.api->fetch(request);
    // Returning before the dismiss below leaves the sign-in dialogs open after a refusal.
    if (!answer.ok()) {
        context.ui->toast(answer.msg);
        co_return;
    }
    try {
        co_await context.user->cacheUser(token, answer.data);
    } catch (const std::exception& e) {
        // The dialog closes all the same; the account stays signed out.
        qDebug() << "the sign-in could not be stored:" << e.what();
    }
    context.ui->dismissAllDialogs();
}
