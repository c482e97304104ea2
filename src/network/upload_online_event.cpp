#include "upload_online_event.h"

// Reports this device online to /api/report/online, carrying the machine code under both mac_code
// and device_code and the channel code as source.
UploadOnlineEvent::UploadOnlineEvent(const AccountApi& api) :
    AccountRequest(api, QStringLiteral("/api/report/online"), All)
{
}

QueryItems UploadOnlineEvent::ownParameters(const QString& machine, const QString& source) const
{
    return {
        {QStringLiteral("mac_code"), machine},
        {QStringLiteral("device_code"), machine},
        {QStringLiteral("source"), source},
    };
}
