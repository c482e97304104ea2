/*
 * Asks /api/ewm for a new sign-in QR code, with the machine code sent as both mac_code and
 * device_code and the channel code as source.
 */
#include "qr_code_generate.h"

QRCodeGenerate::QRCodeGenerate(const AccountApi& api) :
    AccountRequest(api, QStringLiteral("/api/ewm"), All)
{
}

QueryItems QRCodeGenerate::ownParameters(const QString& machine, const QString& source) const
{
    return {
        {QStringLiteral("mac_code"), machine},
        {QStringLiteral("device_code"), machine},
        {QStringLiteral("source"), source},
    };
}
