/*
 * Phone sign-in to /api/login_phone: the base class is given All its parameter groups, and
 * ownParameters supplies the phone, SMS code, machine and channel items in send order.
 */
#include "login_request.h"

LoginRequest::LoginRequest(const AccountApi& api, QString phone, QString code) :
    AccountRequest(api, QStringLiteral("/api/login_phone"), All), phone_(std::move(phone)), code_(std::move(code))
{
}

QueryItems LoginRequest::ownParameters(const QString& machine, const QString& source) const
{
    return {
        {QStringLiteral("mac_code"), code_},
        {QStringLiteral("device_code"), machine},
        {QStringLiteral("phone"), phone_},
        {QStringLiteral("code"), code_},
        {QStringLiteral("source"), source},
    };
}
