#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The account server's update offer: where the package is, the version
// and notes shown to the user, and whether the user may ignore it.
struct UpdateCheckModel {
    std::optional<QString> url;
    std::optional<QString> ver;
    std::optional<bool> forceUpgrade;
    std::optional<QString> updateDetails;

    // Throws std::runtime_error when a value has another type than its
    // own (null counts as missing).
    static UpdateCheckModel fromJson(const QJsonObject& object);
};
