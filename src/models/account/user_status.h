#pragma once

#include <QString>

// The state of an API-server user's account as the server reports it.
enum class UserStatus { kDisabled,
                        kNormal,
                        kUnverified };

inline QString userStatusText(UserStatus s)
{
    switch (s) {
    case UserStatus::kDisabled:
        return QStringLiteral("UserStatus.kDisabled");
    case UserStatus::kUnverified:
        return QStringLiteral("UserStatus.kUnverified");
    case UserStatus::kNormal:
        break;
    }
    return QStringLiteral("UserStatus.kNormal");
}
