#include "config_server.h"

#include "account_api_endpoint.h"
#include "account_api_error.h"
#include "account_reply.h"
#include "my_http_overrides.h"
#include "reply_limit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtDebug>

#include <qcoro/qcoronetworkreply.h>

QString ConfigServer::defaultAddress()
{
    return QStringLiteral("https://config.vantiro.net");
}

QUrl ConfigServer::addressFromSetting(const QString& address)
{
    if (address.trimmed().isEmpty())
        return QUrl(defaultAddress());
    // The same rule as the account server's address.
    if (auto url = AccountApiEndpoint::accept(address))
        return *url;
    qDebug() << "the configuration server setting is not an https address; using the default server";
    return QUrl(defaultAddress());
}

ConfigServer::ConfigServer(QUrl base) :
    base_(std::move(base))
{
}

ConfigServer::~ConfigServer() = default;

QNetworkAccessManager& ConfigServer::network() const
{
    if (!network_)
        network_.reset(MyHttpOverrides::newClient());
    return *network_;
}

QCoro::Task<QByteArray> ConfigServer::fetchConfig() const
{
    QUrl url = base_;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/config"));
    url.setQuery(QString());
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs_);
    ReplyLimit::prepare(request);
    std::unique_ptr<QNetworkReply> reply(network().get(request));
    const std::shared_ptr<bool> tooLarge = ReplyLimit::watch(reply.get());
    co_await qCoro(reply.get()).waitForFinished();
    if (*tooLarge)
        throw AccountApiError(answerTooLargeText());

    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    qDebug() << "configuration request status" << status << "error" << int(error);
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw AccountApiError(QStringLiteral("请求超时"));
    if (status == 0)
        throw AccountApiError(QStringLiteral("网络连接失败"));
    if (status < 200 || status >= 300)
        throw AccountApiError(QStringLiteral("服务器错误（%1）").arg(status));
    co_return readAccountReply(reply.get());
}
