/*
 * Holds what the my-device panel shows: the ID from the server model, and a password that is
 * either the server's temporary text or a permanent one read from the core. The constructor
 * forwards the server's changes as changed. start's one-off timer runs firstRead to pick the mode,
 * and switchPassword changes it later. Awaiting coroutines copy alive_ and skip their writes once
 * the panel is destroyed.
 */
#include "my_device_panel_model.h"

#include "device_panel_state.h"
#include "model_timers.h"
#include "password_rules.h"
#include "server_core_port.h"
#include "server_model.h"

#include <QtDebug>

namespace {

const QString kTemporary = QStringLiteral("use-temporary-password");
const QString kBoth = QStringLiteral("use-both-passwords");
const QString kPermanent = QStringLiteral("use-permanent-password");

} // namespace

MyDevicePanelModel::MyDevicePanelModel(Services services, QObject* parent) :
    QObject(parent), s_(std::move(services))
{
    // Every change of the server's password text redraws the panel.
    passwordSub_ = rx::Subscription<QString>(s_.server->serverPasswd, [this](const QString&) { emit changed(); });
    // Server changes are passed straight through, so the ID row redraws too.
    QObject::connect(s_.server, &ServerModel::changed, this, &MyDevicePanelModel::changed);
}

MyDevicePanelModel::~MyDevicePanelModel()
{
    *alive_ = false;
    // A non-zero id means firstRead has not fired yet; its callback zeroes the id.
    if (firstReadTimer_)
        s_.timers->stop(firstReadTimer_);
}

bool MyDevicePanelModel::isTemporaryMethod(const QString& method)
{
    return method == kTemporary || method == kBoth;
}

QString MyDevicePanelModel::idText() const
{
    return s_.server->serverId.text();
}

QString MyDevicePanelModel::password() const
{
    // Until a read decides, follows_ is false and own_ still holds "-".
    return follows_ ? s_.server->serverPasswd() : own_;
}

bool MyDevicePanelModel::hidden() const
{
    return s_.state->passwordHidden;
}

void MyDevicePanelModel::toggleHidden()
{
    s_.state->passwordHidden = !s_.state->passwordHidden;
    emit changed();
}

QString MyDevicePanelModel::maskedPassword() const
{
    return QString(password().size(), QChar(0x2022));
}

QString MyDevicePanelModel::copyText() const
{
    return QStringLiteral("设备代码：") + idText() + QStringLiteral(" \n") + QStringLiteral("临时密码：") + password()
        + QStringLiteral(" \n") + QString(36, QLatin1Char('-')) + QStringLiteral("\n") + QStringLiteral("本产品由")
        + QStringLiteral("Vantiro") + QStringLiteral("提供");
}

void MyDevicePanelModel::start()
{
    firstReadTimer_ = s_.timers->start(1000, false, [this] {
        firstReadTimer_ = 0;
        firstRead();
    });
}

void MyDevicePanelModel::follow(bool follows)
{
    follows_ = follows;
    emit changed();
}

QCoro::Task<> MyDevicePanelModel::firstRead()
{
    const std::shared_ptr<bool> alive = alive_;
    const auto core = s_.core;
    // The method is asked of the core, not taken from the server model:
    // the model learns it with its first poll, which a loaded machine may
    // not have finished by now, and the panel would follow the temporary
    // password for good.
    QString method = s_.server->verificationMethod();
    // If the core read throws, the server model's current method is kept and used.
    try {
        method = ServerModel::verificationMethodOf(co_await core->mainGetOption(QStringLiteral("verification-method")));
    } catch (const std::exception& e) {
        qDebug() << "the verification method could not be read:" << e.what();
    }
    if (!*alive)
        co_return;
    qDebug().noquote() << QStringLiteral("验证方式 = ") + method;
    // The temporary-only mode and the both-passwords mode both follow the server text.
    if (isTemporaryMethod(method)) {
        follow(true);
        co_return;
    }
    // A failed permanent read is only logged, leaving own_ and the mode as they were.
    try {
        const QString p = co_await core->mainGetPermanentPassword();
        if (!*alive)
            co_return;
        own_ = p;
        follow(false);
    } catch (const std::exception& e) {
        qDebug() << "the permanent password could not be read:" << e.what();
    }
}

QCoro::Task<> MyDevicePanelModel::switchPassword(QString method)
{
    const std::shared_ptr<bool> alive = alive_;
    ServerModel* server = s_.server;
    const auto core = s_.core;
    qDebug().noquote() << QStringLiteral("验证方式 = ") + method;
    // Nothing here catches: a failure from any of these awaits goes to the caller, and the mode
    // shown does not change.
    co_await server->setVerificationMethod(method);
    if (isTemporaryMethod(method)) {
        // A fresh temporary password is requested before following, so the panel shows the new
        // text.
        co_await core->mainUpdateTemporaryPassword();
        if (*alive)
            follow(true);
        co_return;
    }
    const QString p = co_await core->mainGetPermanentPassword();
    if (!*alive)
        co_return;
    own_ = p;
    follow(false);
}

QCoro::Task<std::optional<QString>> MyDevicePanelModel::readPermanentPassword()
{
    const auto core = s_.core;
    try {
        co_return co_await core->mainGetPermanentPassword();
    } catch (const std::exception& e) {
        qDebug() << "the permanent password could not be read:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> MyDevicePanelModel::storePermanentPassword(
    ServerModel& server, QString entry, Translate translate)
{
    const QString p = entry.trimmed();
    const QStringList unmet = PasswordRules::unmet(p, translate);
    // Unmet labels are joined after the translated prompt, so the dialog lists every rule still
    // missing.
    if (!p.isEmpty() && !unmet.isEmpty())
        co_return translate(QStringLiteral("Prompt")) + QStringLiteral(": ") + unmet.join(QStringLiteral(", "));
    const QString failed = translate(QStringLiteral("Failed to set the password, please try again"));
    // The password first, then the mode: switched first, a failed store
    // would leave the device taking only the old permanent password.
    std::optional<QString> previous;
    bool stored = false;
    try {
        previous = co_await server.permanentPassword();
        // The current password is read before the store, so a failed mode switch can put it back.
        stored = co_await server.setPermanentPassword(p);
    } catch (const std::exception& e) {
        qDebug() << "the permanent password could not be stored:" << e.what();
    }
    // Covers a throw as well as a false result; nothing else has changed yet.
    if (!stored)
        co_return failed;
    bool switched = false;
    try {
        co_await server.setVerificationMethod(kPermanent);
        switched = true;
    } catch (const std::exception& e) {
        qDebug() << "the verification method could not be set:" << e.what();
    }
    if (switched)
        co_return std::nullopt;
    // Nothing is to change on a failure: the old password comes back.
    try {
        // Restored on a best-effort basis; a failure here is only logged, and the caller still
        // gets the error text.
        co_await server.setPermanentPassword(*previous);
    } catch (const std::exception& e) {
        qDebug() << "the previous permanent password could not be restored:" << e.what();
    }
    co_return failed;
}
