#pragma once

#include "observable.h"
#include "user_info_item.h"

#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PreferencesStore;
class SecretStore;

// The maker-account sign-in of this window instance. The token lives in
// the OS keychain under "_token_key"; where there is no keychain it is
// kept in memory only, so the sign-in lasts until the instance ends. The
// profile is kept in the preferences store under "_user_info". Signed in
// means the flag is true; readers look at it before the profile.
class UserInstance {
public:
    UserInstance(PreferencesStore& preferences, SecretStore& secrets);

    static QString tokenKey() { return QStringLiteral("_token_key"); }
    static QString userKey() { return QStringLiteral("_user_info"); }

    rx::RxBool isLogin {false};
    rx::Observable<UserInfoItem> userInfo;

    QCoro::Task<std::optional<QString>> getToken();
    // Throws when the stored profile is not a JSON object of the profile's types.
    QCoro::Task<std::optional<UserInfoItem>> _getUser();
    // Both the token and the profile there: signed in. Either missing: not.
    QCoro::Task<bool> _isLogin();
    // Stores the sign-in; throws, after the token is stored and before the
    // flag is set, when data is not a profile.
    QCoro::Task<> cacheUser(QString token, QJsonValue data);
    // Removes the token only; the profile stays.
    QCoro::Task<> removeUser();
    // removeUser, then _isLogin, without waiting for either.
    void logout();

    // Whether the last token had to stay in memory for want of a keychain.
    bool tokenInMemoryOnly() const { return memoryToken_.has_value(); }
    // The sign-in checks started on their own (construction, logout) that
    // have not ended yet; tests wait for 0.
    int pendingChecks() const { return pending_; }

private:
    QCoro::Task<> checkDetached();
    QCoro::Task<> logoutDetached();

    PreferencesStore& preferences_;
    SecretStore& secrets_;
    std::optional<QString> memoryToken_;
    int pending_ = 0;
};
