/*
 * Tracks the address-book server's user for one session through its bound services.
 * refreshCurrentUser reads the core's token and shows the stored name, then asks /api/currentUser.
 * On success it sets the name and the admin flag and writes a reduced record back to the core; a
 * 401 or 400 answer leads to reset instead. reset empties the in-memory state first and then
 * clears the core's options one step at a time, only printing each step's failure. logOut tells
 * the server and then resets whatever happened, and the shared refreshing flag limits overlapping
 * refreshes to one request.
 */
#include "user_model.h"

#include "ab_core_port.h"
#include "ab_model.h"
#include "ab_ui_port.h"
#include "api_server_http.h"
#include "detached_task.h"
#include "group_model.h"
#include "user_payload.h"

#include <QJsonDocument>
#include <QtDebug>

namespace {

// Names of the core's local options that this model reads and clears.
const QString kToken = QStringLiteral("access_token");
const QString kUserInfo = QStringLiteral("user_info");

// The compact body {"id":…,"uuid":…}, shared by the refresh request and the logout request.
QByteArray idBody(const QString& id, const QString& uuid)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("uuid"), uuid}}).toJson(QJsonDocument::Compact);
}

// A core step of the reset that failed is said and the others still run:
// a half-done reset would leave the user signed in here and not there.
QCoro::Task<> resetStep(QCoro::Task<> step, const char* what)
{
    try {
        co_await std::move(step);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("reset: %1 failed: ").arg(QLatin1String(what)) + QString::fromUtf8(e.what());
    }
}

} // namespace

void UserModel::bind(Services services, AbModel* ab, GroupModel* group)
{
    s_ = std::move(services);
    // Without a flag from the caller the model makes its own, so the later dereferences always
    // have a flag to read.
    if (!s_.refreshing)
        s_.refreshing = std::make_shared<bool>(false);
    ab_ = ab;
    group_ = group;
}

std::optional<QJsonObject> UserModel::getLocalUserInfo()
{
    // Also none when unbound.
    if (!s_.core)
        return std::nullopt;
    const QString text = s_.core->mainGetLocalOption(kUserInfo);
    // An empty option, or the literal text null even with spaces around it, means that no user is
    // stored.
    if (text.isEmpty() || text.trimmed() == QLatin1String("null"))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that parses without error but yields no document is treated like an empty option, and
    // nothing is printed.
    if (error.error == QJsonParseError::NoError && doc.isNull())
        return std::nullopt;
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object");
        qDebug().noquote() << QStringLiteral("Failed to get local user info \"%1\": %2").arg(text, why);
        return std::nullopt;
    }
    return doc.object();
}

void UserModel::updateLocalUserInfo()
{
    const auto info = getLocalUserInfo();
    if (!info)
        return;
    const QJsonValue name = info->value(QStringLiteral("name"));
    // Only the name shown before the server answers: a stored record
    // without one must not keep the user from being refreshed.
    if (!name.isString()) {
        qDebug() << "Failed to get local user info: no name";
        return;
    }
    userName.set(name.toString());
}

void UserModel::parseAndUpdateUser(const QJsonObject& json)
{
    // Missing fields read as empty, so a reply without a name empties userName, and isLogin then
    // reads the user as signed out.
    const UserPayload payload = UserPayload::fromJson(json);
    userName.set(payload.name);
    isAdmin.set(payload.isAdmin);
    const QString info = QString::fromUtf8(payload.toJson());
    // Stored without waiting. The record holds only name and status, and the name is what
    // updateLocalUserInfo reads on the next refresh. Reached only from refreshCurrentUser, which
    // has already checked s_.core.
    runDetached(s_.core->mainSetLocalOption(kUserInfo, info), QStringLiteral("store user_info"));
}

QCoro::Task<> UserModel::updateOtherModels()
{
    // With no bound address book there is nothing to pull.
    if (ab_)
        co_await ab_->pullAb();
}

QCoro::Task<> UserModel::refreshCurrentUser()
{
    if (!s_.core)
        co_return;
    const QString token = s_.core->mainGetLocalOption(kToken);
    // Without a token no request is sent, but the book is still pulled.
    if (token.isEmpty()) {
        co_await updateOtherModels();
        co_return;
    }
    // Shows the stored name at once, before the three core calls and the request.
    updateLocalUserInfo();
    const QString api = co_await s_.core->mainGetApiServer();
    const QString id = co_await s_.core->mainGetMyId();
    const QString uuid = co_await s_.core->mainGetUuid();
    // Tested and raised with no wait between: of overlapping refreshes only
    // the first sends.
    if (*s_.refreshing)
        co_return;
    // A local copy of the shared pointer keeps the flag alive while the request waits, even if
    // bind replaces s_.refreshing in the meantime.
    const std::shared_ptr<bool> refreshing = s_.refreshing;
    *refreshing = true;
    // Set only by a 401 (true, which also clears the core's book cache) or a 400 (false). Left
    // empty, no reset runs.
    std::optional<bool> resetClearing;
    try {
        ApiServerHttp::Headers headers {{"Content-Type", "application/json"}, ApiServerHttp::bearer(token)};
        QString url = api + QStringLiteral("/api/currentUser");
        QByteArray body = idBody(id, uuid);
        const ApiServerHttp::Reply reply = co_await s_.http->post(std::move(url), std::move(headers), std::move(body), s_.refreshTimeoutMs);
        *refreshing = false;
        if (reply.status == 401) {
            resetClearing = true;
        } else if (reply.status == 400) {
            resetClearing = false;
        } else {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
            if (error.error != QJsonParseError::NoError)
                throw std::runtime_error(error.errorString().toStdString());
            if (!doc.isObject())
                throw std::runtime_error("the answer is not an object");
            const QJsonObject json = doc.object();
            const QJsonValue failure = json.value(QStringLiteral("error"));
            // A present, non-null error field fails the refresh. A non-text error is wrapped as
            // {"e":…} only so that it can be printed as JSON.
            if (!failure.isUndefined() && !failure.isNull())
                throw std::runtime_error((failure.isString() ? failure.toString() : QString::fromUtf8(QJsonDocument(QJsonObject {{"e", failure}}).toJson(QJsonDocument::Compact))).toStdString());
            parseAndUpdateUser(json);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Failed to refreshCurrentUser: ") + QString::fromUtf8(e.what());
    }
    *refreshing = false;
    // Awaited outside the try and before the pull, so the pull runs against the reset state.
    if (resetClearing)
        co_await reset(*resetClearing);
    co_await updateOtherModels();
}

QCoro::Task<> UserModel::reset(bool clearAb)
{
    if (!s_.core)
        co_return;
    // Memory first: a tick or a push that runs while the core steps wait
    // already sees nobody signed in and an empty book.
    userName.set(QString());
    if (ab_)
        ab_->resetBook();
    if (group_)
        group_->reset();
    // Each option is cleared by writing an empty text, which getLocalUserInfo and
    // refreshCurrentUser both read as absent.
    QCoro::Task<> token = s_.core->mainSetLocalOption(kToken, QString());
    co_await resetStep(std::move(token), "access_token");
    QCoro::Task<> info = s_.core->mainSetLocalOption(kUserInfo, QString());
    co_await resetStep(std::move(info), "user_info");
    // The 400 path passes false here, which keeps the core's book cache.
    if (clearAb) {
        QCoro::Task<> cache = s_.core->mainClearAb();
        co_await resetStep(std::move(cache), "mainClearAb");
    }
}

QCoro::Task<> UserModel::logOut(std::optional<QString> apiServer)
{
    if (!s_.core)
        co_return;
    // Without a UI no progress dialog is shown and the tag stays empty; the dismiss call below is
    // skipped as well.
    const QString tag = s_.ui ? s_.ui->showLoading(QStringLiteral("Waiting")) : QString();
    try {
        QString api;
        // A given server address skips asking the core for one.
        if (apiServer)
            api = *apiServer;
        else {
            QCoro::Task<QString> asked = s_.core->mainGetApiServer();
            api = co_await std::move(asked);
        }
        // The request goes out even when the token is empty.
        const QString token = s_.core->mainGetLocalOption(kToken);
        const QString id = co_await s_.core->mainGetMyId();
        const QString uuid = co_await s_.core->mainGetUuid();
        ApiServerHttp::Headers headers {ApiServerHttp::bearer(token), {"Content-Type", "application/json"}};
        QString url = api + QStringLiteral("/api/logout");
        QByteArray body = idBody(id, uuid);
        // The reply is ignored; only an exception is printed.
        co_await s_.http->post(std::move(url), std::move(headers), std::move(body), s_.logoutTimeoutMs);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("request /api/logout failed: err=") + QString::fromUtf8(e.what());
    }
    // Runs after a failed request too, and here it also clears the book cache.
    co_await reset(true);
    if (s_.ui)
        s_.ui->dismissByTag(tag);
}
