#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// What a port-forward tab is opened with: the window's launch parameters
// for its first tab, the JSON of a "new_port_forward" call for later ones.
struct PortForwardParams {
    QString id;
    std::optional<QString> password;
    std::optional<bool> forceRelay;
    bool isRDP = false;

    static PortForwardParams fromMap(const QVariantMap& map);
    // None when the text is no JSON object with a text "id" that is not empty.
    static std::optional<PortForwardParams> fromJson(const QString& json);
};
