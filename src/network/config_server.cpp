/*
 * Fetches the configuration body from a server address chosen by the account server's rule. The
 * client is made on first use and shared by every fetch; the raw bytes go back unparsed, bounded
 * like account answers.
 */
#include "config_server.h"

#include "account_api_endpoint.h"
#include "account_reply.h"
#include "my_http_overrides.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QtDebug>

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
    // The log line never holds the setting itself.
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
    // Any query the setting carried is dropped.
    url.setQuery(QString());
    const std::unique_ptr<QNetworkReply> reply
        = co_await getAccountReply(network(), QNetworkRequest(url), timeoutMs_, QStringLiteral("configuration request"));
    // A body that is too large or unreadable throws here, just as a bad status does before it.
    co_return readAccountReply(reply.get());
}
