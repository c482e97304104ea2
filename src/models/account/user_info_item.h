#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The maker-account profile. Every field is optional; toJsonText writes
// all eleven keys in their fixed order, an absent value as null.
struct UserInfoItem {
    std::optional<qint64> uid;
    std::optional<QString> unionid;
    std::optional<QString> nickname;
    std::optional<QString> avatar;
    std::optional<QString> username;
    std::optional<QString> bindPhone;
    std::optional<QString> bindEmail;
    std::optional<bool> hasPassword;
    std::optional<qint64> regType;
    std::optional<QString> signature;
    std::optional<QString> registerDate;

    bool operator==(const UserInfoItem&) const = default;

    // Throws std::runtime_error when a present, non-null value has another
    // type than the profile gives it.
    static UserInfoItem fromJson(const QJsonObject& object);
    QByteArray toJsonText() const;
    static const QStringList& keys();
};
