/*
 * Sends one account request and turns its answer into the envelope. fetch asks the request for its
 * address, hands it to getAccountReply with the instance's time-out, reads the bounded body,
 * decodes it by the answer's charset and parses it with BaseModel. Every fetch of an instance
 * shares the one client that network() makes on first use.
 */
#include "account_api.h"

#include "account_api_error.h"
#include "account_reply.h"
#include "account_request.h"
#include "account_session_port.h"
#include "my_http_overrides.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QtDebug>

AccountApi::AccountApi(AccountApiEndpoint endpoint, const RegistryValues& registry, AccountSessionPort* session) :
    endpoint_(std::move(endpoint)), machineCode_(registry), session_(session)
{
}

AccountApi::~AccountApi() = default;

QNetworkAccessManager& AccountApi::network() const
{
    // The member is mutable, so the const fetch can make it on first use.
    if (!network_)
        network_.reset(MyHttpOverrides::newClient());
    return *network_;
}

QString AccountApi::decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset;
    // Every parameter is scanned with no early exit, so a later charset wins; "text/json;
    // charset=\"GBK\"" yields GBK once the quotes go.
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    QTextCodec* codec = charset.isEmpty() ? nullptr : QTextCodec::codecForName(charset);
    if (!codec)
        return QString::fromUtf8(body);
    return codec->toUnicode(body);
}

QCoro::Task<BaseModel> AccountApi::fetch(const AccountRequest& request) const
{
    const QString path = request.path();
    const QUrl url = co_await request.generateURL();
    // Neither the address nor a header goes to the debug output: the
    // query holds codes and tokens.
    const std::unique_ptr<QNetworkReply> reply
        = co_await getAccountReply(network(), QNetworkRequest(url), timeoutMs_, QStringLiteral("account request ") + path);

    const QString text = decodeBody(readAccountReply(reply.get()), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    const BaseModel model = BaseModel::fromJsonString(text.toUtf8());
    // The envelope still goes back to the caller after the port is told; with no port, a 403 is
    // only returned.
    if (model.code == 403 && session_)
        session_->sessionExpired();
    co_return model;
}
