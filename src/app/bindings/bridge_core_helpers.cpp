/*
 * Free helpers that read or write single core options and facts, most through coreBind() and the
 * build number straight from platformFFI().
 */
#include "bridge_core_helpers.h"

#include "platform_ffi_access.h"
#include "translation_and_options.h"

QString mainLoadRecentPeersSync()
{
    return coreBind().mainLoadRecentPeersSync();
}

bool mainGetLocalBoolOptionSync()
{
    static const QString key = QStringLiteral("enable-open-new-connections-in-tabs");
    // The key string is built once, on the first call; option2bool turns the core's raw text for
    // it into a flag.
    return option2bool(key, coreBind().mainGetLocalOption(key));
}

int osBuildNumber()
{
    return platformFFI().osBuildNumber();
}

bool kUseCompatibleUiMode()
{
    // Decided from the build number alone, so off Windows, where it is 0, the result depends only
    // on how useCompatibleUiModeFor treats 0.
    return useCompatibleUiModeFor(osBuildNumber());
}

qint64 version_cmp(const QString& version)
{
    auto& core = coreBind();
    // Both versions go through the core's own numbering and are subtracted, so equal versions give
    // 0 and the sign gives the order.
    return core.versionToNumber(version) - core.versionToNumber(QStringLiteral("1.2.0"));
}

void start_service()
{
    // Nothing waits for the answer.
    (void)coreBind().mainSetOption(QStringLiteral("stop-service"), QString());
}

QMap<QString, QString> getHttpHeaders()
{
    // The token is read fresh on each call and goes straight into the header.
    const QString token = coreBind().mainGetLocalOption(QStringLiteral("access_token"));
    return {{QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token}};
}

BriskoImpl& coreBind()
{
    return platformFFI().ffiBind;
}
