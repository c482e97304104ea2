#include "we_chat_login_check.h"

// Asks /api/getToken whether the QR code was scanned, sending the stored temporary id together
// with the machine code and the channel code.
WeChatLoginCheck::WeChatLoginCheck(const AccountApi& api, QString temporaryId) :
    AccountRequest(api, QStringLiteral("/api/getToken"), All), temporaryId_(std::move(temporaryId))
{
}

QueryItems WeChatLoginCheck::ownParameters(const QString& machine, const QString& source) const
{
    return {
        {QStringLiteral("mac_code"), machine},
        {QStringLiteral("device_code"), machine},
        {QStringLiteral("temporary_id"), temporaryId_},
        {QStringLiteral("source"), source},
    };
}
