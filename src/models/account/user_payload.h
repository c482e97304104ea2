#pragma once

#include "user_status.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The API-server user as the address-book server describes it.
class UserPayload {
public:
    QString name;
    QString email;
    QString note;
    UserStatus status = UserStatus::kNormal;
    bool isAdmin = false;

    // Missing or mistyped texts read as empty; "status" 0 is disabled, -1
    // unverified, anything else normal; admin only for a JSON true.
    static UserPayload fromJson(const QJsonObject& json);
    // What the core keeps as "user_info": {"name", "status"} only.
    QByteArray toJson() const;

    bool operator==(const UserPayload& o) const
    {
        return name == o.name && email == o.email && note == o.note && status == o.status && isAdmin == o.isAdmin;
    }
};
