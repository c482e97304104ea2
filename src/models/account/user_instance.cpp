/*
 * Keeps this window's sign-in. The token is written to the secret store, or held in memory when
 * that write fails, and the profile is kept in the preferences store as JSON text. getToken
 * prefers the in-memory copy. _isLogin reads the token and the profile together and sets isLogin
 * and userInfo from them. The constructor and logout start their checks without awaiting them;
 * those checks count themselves in pending_ and only print their failures.
 */
#include "user_instance.h"

#include "preferences_store.h"
#include "secret_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <stdexcept>

UserInstance::UserInstance(PreferencesStore& preferences, SecretStore& secrets) :
    preferences_(preferences), secrets_(secrets)
{
    qDebug().noquote() << QStringLiteral("用户单例init");
    // Not awaited, so isLogin stays false until the stored sign-in has been read.
    checkDetached();
}

QCoro::Task<std::optional<QString>> UserInstance::getToken()
{
    // A token held in memory, for want of a keychain, takes precedence over whatever the secret
    // store returns.
    if (memoryToken_)
        co_return memoryToken_;
    auto token = co_await secrets_.read(tokenKey());
    co_return token;
}

QCoro::Task<std::optional<UserInfoItem>> UserInstance::_getUser()
{
    if (!preferences_.contains(userKey()))
        co_return std::nullopt;
    // Text that does not parse as JSON gives a document that is not an object, so it throws below
    // rather than reading as no profile.
    const QJsonDocument doc = QJsonDocument::fromJson(preferences_.value(userKey()).toString().toUtf8());
    if (!doc.isObject())
        throw std::runtime_error("the stored profile is not a JSON object");
    const UserInfoItem item = UserInfoItem::fromJson(doc.object());
    userInfo.set(item);
    co_return item;
}

QCoro::Task<bool> UserInstance::_isLogin()
{
    const auto token = co_await getToken();
    // Read one after the other. A profile that fails to parse throws here and leaves isLogin as it
    // was.
    const auto user = co_await _getUser();
    if (token && user) {
        userInfo.set(*user);
        isLogin.set(true);
        co_return true;
    }
    isLogin.set(false);
    co_return false;
}

QCoro::Task<> UserInstance::cacheUser(QString token, QJsonValue data)
{
    // A successful write drops any memory copy so that getToken reads the store. A failed write
    // keeps the token in memory only.
    if (co_await secrets_.write(tokenKey(), token)) {
        memoryToken_.reset();
    } else {
        memoryToken_ = token;
        qDebug() << "no keychain to keep the sign-in in; it lasts until this window closes";
    }
    if (!data.isObject())
        throw std::runtime_error("the profile is not a JSON object");
    const UserInfoItem item = UserInfoItem::fromJson(data.toObject());
    // The profile first: views redraw on the flag and read the profile.
    userInfo.set(item);
    isLogin.set(true);
    preferences_.setValue(userKey(), QString::fromUtf8(item.toJsonText()));
}

QCoro::Task<> UserInstance::removeUser()
{
    memoryToken_.reset();
    co_await secrets_.remove(tokenKey());
    // An older program kept the token here in the clear.
    if (preferences_.contains(tokenKey()))
        preferences_.remove(tokenKey());
}

void UserInstance::logout()
{
    logoutDetached();
}

QCoro::Task<> UserInstance::checkDetached()
{
    // Raised before the first suspension and lowered after the catch, so a check that fails with a
    // std::exception still ends the count.
    ++pending_;
    try {
        co_await _isLogin();
    } catch (const std::exception& e) {
        qDebug() << "sign-in check failed:" << e.what();
    }
    --pending_;
}

QCoro::Task<> UserInstance::logoutDetached()
{
    ++pending_;
    try {
        // One after the other: the check must see the token gone.
        co_await removeUser();
        co_await _isLogin();
    } catch (const std::exception& e) {
        qDebug() << "sign-out failed:" << e.what();
    }
    --pending_;
}
