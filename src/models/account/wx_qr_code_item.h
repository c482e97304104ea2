#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One sign-in QR code as the account server gives it: the picture's
// address and the code's temporary id.
struct WxQRCodeItem {
    std::optional<QString> url;
    std::optional<qint64> ewmId;

    bool operator==(const WxQRCodeItem&) const = default;

    // Values of another type count as absent.
    static WxQRCodeItem fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
};
