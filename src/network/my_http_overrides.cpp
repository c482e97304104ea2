#include "my_http_overrides.h"

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslSocket>

QNetworkAccessManager* MyHttpOverrides::newClient(QObject* parent)
{
    // Applied with the client rather than at start: reading the default
    // configuration loads the TLS library (about 4 MB resident, several
    // milliseconds), which a window that sends no HTTP request, such as a
    // session window, then never loads. Qt's own defaults for client
    // connections are these same settings; applying them again is cheap.
    apply();
    return new QNetworkAccessManager(parent);
}

void MyHttpOverrides::apply()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::SecureProtocols);
    QSslConfiguration::setDefaultConfiguration(config);
}
