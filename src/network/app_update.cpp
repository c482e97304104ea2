/*
 * The update check's query reads only the channel code, so the machine argument is ignored; the
 * version comes from programVersion.
 */
#include "app_update.h"

#include "program_version.h"
AppUpdate::AppUpdate(const AccountApi& api) :
    AccountRequest(api, QStringLiteral("/api/config/update"), ChannelCode)
{
}

QueryItems AppUpdate::ownParameters(const QString&, const QString& source) const
{
    return {
        {QStringLiteral("curr_ver"), programVersion()},
        {QStringLiteral("soft_id"), QStringLiteral("parvex_win")},
        {QStringLiteral("source"), source},
        {QStringLiteral("os_type"), QStringLiteral("1")},
    };
}
