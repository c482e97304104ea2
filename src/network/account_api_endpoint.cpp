/*
 * Decides which account server addresses are taken and joins request paths and query items onto
 * the chosen base. accept holds the scheme rule, fromSetting falls back to the default on an empty
 * or refused setting, and url builds each request's address.
 */
#include "account_api_endpoint.h"

#include <QHostAddress>
#include <QtDebug>

QString AccountApiEndpoint::defaultAddress()
{
    return QStringLiteral("https://account.vantiro.net");
}

std::optional<QUrl> AccountApiEndpoint::accept(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme != QLatin1String("http"))
        return std::nullopt;
    if (url.host() == QLatin1String("localhost"))
        return url;
    const QHostAddress host(url.host());
    if (!host.isNull() && host.isLoopback())
        return url;
    return std::nullopt;
}

AccountApiEndpoint AccountApiEndpoint::fromSetting(const QString& address)
{
    if (address.trimmed().isEmpty())
        return AccountApiEndpoint(QUrl(defaultAddress()));
    if (auto url = accept(address))
        return AccountApiEndpoint(*url);
    qDebug() << "the account server setting is not an https address; using the default server";
    return AccountApiEndpoint(QUrl(defaultAddress()));
}

AccountApiEndpoint::AccountApiEndpoint(QUrl base) :
    base_(std::move(base))
{
}

QUrl AccountApiEndpoint::url(const QString& path, const QueryItems& items) const
{
    QUrl u = base_;
    QString basePath = u.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    u.setPath(basePath + path);
    QByteArray query;
    for (const auto& [key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    u.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return u;
}
