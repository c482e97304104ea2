/*
 * The profile query carries all three inputs; the machine code goes out twice, as mac_code and
 * device_code, beside the token.
 */
#include "get_user_info.h"

GetUserInfo::GetUserInfo(const AccountApi& api, QString token) :
    AccountRequest(api, QStringLiteral("/api/mem_profile"), All), token_(std::move(token))
{
}

QueryItems GetUserInfo::ownParameters(const QString& machine, const QString& source) const
{
    return {
        {QStringLiteral("mac_code"), machine},
        {QStringLiteral("device_code"), machine},
        {QStringLiteral("token"), token_},
        {QStringLiteral("source"), source},
    };
}
