#pragma once

#include "update_check_model.h"

#include <QString>
#include <QUrl>

#include <optional>

// What the update panel shows for an offer: the version line, the notes
// line when there are notes, and "忽略" only when the update is not forced.
struct UpdatePanelContent {
    QString versionLine;
    std::optional<QString> detailsLine;
    bool canIgnore = false;
    QUrl url;

    // None when the offer has no package address the updater may fetch:
    // missing, or not an http or https address with a host.
    static std::optional<UpdatePanelContent> from(const UpdateCheckModel& model);
    static bool isPackageUrl(const QUrl& url);
};
