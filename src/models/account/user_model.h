#pragma once

#include "observable.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AbCorePort;
class AbModel;
class AbUiPort;
class ApiServerHttp;
class GroupModel;

// The user of the address-book API server. Its credential is the core's
// local option "access_token", which this model only reads and clears; the
// user counts as signed in while the name is not empty. Unbound (no
// services), every operation does nothing.
class UserModel {
public:
    struct Services {
        std::shared_ptr<AbCorePort> core;
        std::shared_ptr<ApiServerHttp> http;
        std::shared_ptr<AbUiPort> ui;
        // Raised while a refresh waits for the server; one per window
        // instance, shared by every model of it.
        std::shared_ptr<bool> refreshing;
        int logoutTimeoutMs = 2000;
        // A refresh that gets no answer ends after this long; the flag above
        // would otherwise stay raised and stop every later refresh.
        int refreshTimeoutMs = 30000;
    };

    UserModel() = default;
    UserModel(const UserModel&) = delete;
    UserModel& operator=(const UserModel&) = delete;

    // The address book is pulled after each refresh and emptied by each
    // reset; the group model is reset with the user.
    void bind(Services services, AbModel* ab, GroupModel* group);

    rx::Observable<QString> userName;
    rx::RxBool isAdmin {false};
    bool isLogin() const { return !userName().isEmpty(); }

    // Asks the server who the token belongs to, then pulls the address
    // book. 401 resets the user and clears the book's cache, 400 resets the
    // user only; the reset ends before the pull starts, so the pull never
    // sees the previous user's book.
    QCoro::Task<> refreshCurrentUser();
    // Clears the token and the stored user, the book in memory (and with
    // clearAb its cache in the core), the group, and the name. The
    // administrator flag keeps its value.
    QCoro::Task<> reset(bool clearAb);
    // Tells the server (apiServer, else the core's address) and resets the
    // user whatever it answers, waiting at most two seconds, behind the
    // "Waiting" progress dialog.
    QCoro::Task<> logOut(std::optional<QString> apiServer = std::nullopt);

    // The stored "user_info" object; none when it is empty, null or not an
    // object (the last prints why).
    std::optional<QJsonObject> getLocalUserInfo();
    QCoro::Task<> updateOtherModels();

private:
    void updateLocalUserInfo();
    void parseAndUpdateUser(const QJsonObject& payload);

    Services s_;
    AbModel* ab_ = nullptr;
    GroupModel* group_ = nullptr;
};
