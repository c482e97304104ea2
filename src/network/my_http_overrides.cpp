#include "my_http_overrides.h"

#include <QSslConfiguration>
#include <QSslSocket>

void MyHttpOverrides::install()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::SecureProtocols);
    QSslConfiguration::setDefaultConfiguration(config);
}
