/*
 * Turns an update offer into the panel's lines, refusing any offer whose trimmed address, parsed
 * in strict mode, is not an http or https URL with a host.
 */
#include "update_panel_content.h"

bool UpdatePanelContent::isPackageUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::optional<UpdatePanelContent> UpdatePanelContent::from(const UpdateCheckModel& model)
{
    if (!model.url)
        return std::nullopt;
    const QUrl url(model.url->trimmed(), QUrl::StrictMode);
    if (!isPackageUrl(url))
        return std::nullopt;
    UpdatePanelContent c;
    c.versionLine = QStringLiteral("发现新版本：") + model.ver.value_or(QString());
    if (model.updateDetails && !model.updateDetails->isEmpty())
        c.detailsLine = QStringLiteral("更新内容：") + *model.updateDetails;
    // Only an explicit false lets the user ignore the update: a missing force_upgrade compares
    // unequal to false, so the update counts as forced.
    c.canIgnore = model.forceUpgrade == false;
    c.url = url;
    return c;
}
