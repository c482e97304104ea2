#pragma once

#include "account_context.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The common end of both ways of signing in: the profile is fetched with
// the token; success stores the sign-in and closes every dialog of the
// window, a refusal shows the server's message. Throws AccountApiError.
QCoro::Task<> finishSignIn(AccountContext context, QString token);
