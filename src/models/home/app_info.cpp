/*
 * Runs the main window's background work against injected services. online compares the stored
 * date with now and reports at most once a day. checkUpdate asks the account API and hands a
 * readable offer to the port's update panel. setupNetwork fetches the configuration, checks its
 * first server through the core and writes the rendezvous options before starting the service. The
 * tasks copy their services before the first await, so the shared pointers stay held while
 * suspended.
 */
#include "app_info.h"

#include "account_api.h"
#include "account_api_error.h"
#include "app_info_port.h"
#include "app_update.h"
#include "config_server.h"
#include "date_only_compare.h"
#include "ip_model.h"
#include "online_date.h"
#include "preferences_store.h"
#include "update_check_model.h"
#include "update_panel_content.h"
#include "upload_online_event.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <stdexcept>

namespace {

QString errorText(const std::exception& e)
{
    // The API error carries text meant for the user; anything else falls back to what().
    if (auto* api = dynamic_cast<const AccountApiError*>(&e))
        return api->text();
    return QString::fromUtf8(e.what());
}

// "data" as text, the way the server sent it: null is "null".
QString textOf(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Object:
        // Objects and arrays are written out again in compact form, so key order or spacing may
        // differ from the bytes the server sent.
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // QString::number's default format is used, so 403 reads "403" but 1234567 reads
        // "1.23457e+06".
        return QString::number(v.toDouble());
    default:
        return QStringLiteral("null");
    }
}

// The configuration server's answer did not read as a configuration.
class UnreadableConfig : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QJsonObject jsonObject(const QByteArray& body)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A parse error and valid JSON that is not an object (an array, say) both count as unreadable.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw UnreadableConfig("the answer is not a JSON object");
    return doc.object();
}

IPModel readConfig(const QByteArray& body)
{
    try {
        return IPModel::fromJson(jsonObject(body));
    } catch (const UnreadableConfig&) {
        // An UnreadableConfig passes through as it is. The runtime_error from IPModel::fromJson is
        // wrapped again, so setupFailureSentence treats both alike.
        throw;
    } catch (const std::exception& e) {
        throw UnreadableConfig(e.what());
    }
}

// What the toast says after "服务器错误：": a sentence for the user. A failed
// request already says it in one; what went wrong inside goes to the log.
QString setupFailureSentence(const std::exception& e)
{
    if (auto* api = dynamic_cast<const AccountApiError*>(&e)) {
        // Its own text starts with "服务器错误" too.
        if (api->status() > 0)
            return QStringLiteral("无法获取服务器设置（%1）").arg(api->status());
        return api->text();
    }
    if (dynamic_cast<const UnreadableConfig*>(&e))
        return QStringLiteral("服务器返回的数据无法读取");
    return QStringLiteral("无法应用服务器设置");
}

} // namespace

AppInfo::AppInfo(Services services) :
    s_(std::move(services))
{
    // A caller may pass a fixed clock; an unset one falls back to the local time.
    if (!s_.now)
        s_.now = [] { return QDateTime::currentDateTime(); };
}

QCoro::Task<> AppInfo::online()
{
    const Services s = s_;
    const QDateTime now = s.now();
    const auto last = OnlineDate::parse(s.preferences->value(onlineDateKey()).toString());
    // A stored date that does not parse counts as never reported, so the report is sent.
    const bool same = last && DateOnlyCompare::isSameDate(*last, now);
    qDebug().noquote() << QStringLiteral("isSameDate = ") + (same ? QStringLiteral("true") : QStringLiteral("false"));
    if (same)
        co_return;
    try {
        const UploadOnlineEvent request(*s.api);
        const BaseModel answer = co_await s.api->fetch(request);
        qDebug().noquote() << "online report answer: code" << answer.code << answer.msg;
        // A refusal is asked again at the next start, even on the same day.
        if (!answer.ok())
            co_return;
    } catch (const std::exception&) {
        // No answer at all counts as reported: the report is not retried
        // the same day.
    }
    try {
        // The date is written after an accepted answer and after a thrown failure; only a refusal
        // skips it.
        s.preferences->setValue(onlineDateKey(), OnlineDate::format(now));
    } catch (const std::exception& e) {
        qDebug() << "the online report's date could not be stored:" << e.what();
    }
}

QCoro::Task<AppInfo::UpdateCheck> AppInfo::checkUpdate()
{
    const Services s = s_;
    try {
        const AppUpdate request(*s.api);
        const BaseModel answer = co_await s.api->fetch(request);
        qDebug().noquote() << "update check answer: code" << answer.code << answer.msg;
        // A refusal is no failure: failure stays empty, reason holds the server's data, and code
        // 403 marks an expired sign-in.
        if (!answer.ok())
            co_return UpdateCheck {false, textOf(answer.data), answer.code == 403, QString()};
        // This is caught below, so a malformed offer ends up as the "服务器应答无效" failure.
        if (!answer.data.isObject())
            throw std::runtime_error("the update answer's \"data\" is not an object");
        const UpdateCheckModel model = UpdateCheckModel::fromJson(answer.data.toObject());
        showUpdatePanel(model);
        co_return UpdateCheck {true, QString(), false, QString()};
    } catch (const std::exception& e) {
        qDebug().noquote() << "update check failed:" << errorText(e);
        // A failed request says why in a sentence of its own ("网络连接失败",
        // "服务器错误（500）"); an answer that did not read says only that.
        const bool sentence = dynamic_cast<const AccountApiError*>(&e) != nullptr;
        co_return UpdateCheck {false, errorText(e), false, sentence ? errorText(e) : QStringLiteral("服务器应答无效")};
    }
}

void AppInfo::showUpdatePanel(const UpdateCheckModel& model)
{
    const auto content = UpdatePanelContent::from(model);
    if (!content) {
        s_.port->toast(s_.translate ? s_.translate(QStringLiteral("下载连接错误")) : QStringLiteral("下载连接错误"));
        return;
    }
    s_.port->showUpdatePanel(*content);
}

QCoro::Task<> AppInfo::setupNetwork()
{
    const auto port = s_.port;
    try {
        co_await applyServer();
    } catch (const std::exception& e) {
        qDebug().noquote() << "setupNetwork failed:" << errorText(e);
        port->toast(QStringLiteral("服务器错误：") + setupFailureSentence(e));
    }
}

QCoro::Task<> AppInfo::applyServer()
{
    const Services s = s_;
    const QByteArray body = co_await s.config->fetchConfig();
    const IPModel model = readConfig(body);
    // An empty list is no error: nothing is written and the service is not started.
    if (model.list.isEmpty())
        co_return;
    const IPItem& first = model.list.first();
    const QString server = first.ip.value_or(QString()).trimmed();
    const QString key = first.key.value_or(QString()).trimmed();
    // An empty server skips the check but is still written, which clears the custom server.
    if (!server.isEmpty()) {
        auto check = s.port->mainTestIfValidServer(server);
        QString answer = co_await std::move(check);
        if (s.translate)
            answer = s.translate(answer);
        // A non-empty answer is the check's reason for refusing. Nothing is written, and only a
        // log line records it.
        if (!answer.isEmpty()) {
            qDebug().noquote() << QStringLiteral("设置失败 ") + answer;
            co_return;
        }
    }
    auto read = s.port->mainGetOption(QStringLiteral("custom-rendezvous-server"));
    const QString old = co_await std::move(read);
    // A change of server signs the API-server user out, before anything
    // is written.
    if (!old.isEmpty() && old != server)
        co_await s.port->logOutApiUser();
    const QList<std::pair<QString, QString>> writes {
        {QStringLiteral("custom-rendezvous-server"), server},
        {QStringLiteral("relay-server"), QString()},
        {QStringLiteral("api-server"), QString()},
        {QStringLiteral("key"), key},
    };
    // The writes run one after another in this order. A throw partway leaves the earlier options
    // written and becomes setupNetwork's toast.
    for (const auto& w : writes) {
        auto write = s.port->mainSetOption(w.first, w.second);
        co_await std::move(write);
    }
    qDebug().noquote() << QStringLiteral("设置成功");
    s.port->startService();
    s.port->pluginSyncUi(QStringLiteral("main"));
    s.port->pluginListReload();
}
