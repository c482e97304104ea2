#include "send_phone_code.h"

// Asks /api/sms to text a code to the phone, with narrower base-class flags than All; the source
// argument is not used.
SendPhoneCode::SendPhoneCode(const AccountApi& api, QString phone) :
    AccountRequest(api, QStringLiteral("/api/sms"), BaseParameters | MachineCodeValue), phone_(std::move(phone))
{
}

QueryItems SendPhoneCode::ownParameters(const QString& machine, const QString&) const
{
    return {
        {QStringLiteral("mac_code"), machine},
        {QStringLiteral("device_code"), machine},
        {QStringLiteral("phone"), phone_},
    };
}
