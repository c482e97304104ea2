#include <QtTest>

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QWindow>

#include "my_http_overrides.h"

namespace {

bool tlsLibraryLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libssl");
}

QSslSocket::PeerVerifyMode verifyMode()
{
    return QSslConfiguration::defaultConfiguration().peerVerifyMode();
}

} // namespace

// The HTTP settings wait for the first window, so that loading the TLS
// library does not delay its first frame, and are in place right after it.
class TestHttpOverrides : public QObject {
    Q_OBJECT
private slots:
    void appliedOnceTheFirstWindowIsExposed()
    {
        if (tlsLibraryLoaded())
            QSKIP("the TLS library was loaded before the test began");
        MyHttpOverrides::install();
        QCoreApplication::processEvents();
        QVERIFY(!tlsLibraryLoaded());
        QWindow window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Well before the fallback second: the expose applied them.
        QCOMPARE(verifyMode(), QSslSocket::VerifyPeer);
        QCOMPARE(QSslConfiguration::defaultConfiguration().protocol(), QSsl::SecureProtocols);
    }

    void appliedWithoutAWindowToo()
    {
        QSslConfiguration::setDefaultConfiguration(QSslConfiguration());
        QCOMPARE(verifyMode(), QSslSocket::AutoVerifyPeer);
        MyHttpOverrides::install();
        QTRY_COMPARE_WITH_TIMEOUT(verifyMode(), QSslSocket::VerifyPeer, 10000);
    }
};

QTEST_MAIN(TestHttpOverrides)
#include "test_http_overrides.moc"
