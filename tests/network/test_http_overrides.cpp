/*
 * Checks that the program's HTTP client factory, MyHttpOverrides::newClient, brings the TLS
 * settings with it. Showing and exposing a window must leave the TLS library unloaded. The first
 * client loads it and leaves the default SSL configuration verifying peers with secure protocols.
 * The second test blanks the default configuration and shows that making another client sets it
 * again and parents the client to the given owner. The first test needs a process in which nothing
 * has yet mapped libssl, and skips otherwise.
 */
#include <QTest>

#include <QFile>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QWindow>

#include <memory>

#include "my_http_overrides.h"

namespace {

// Looks for libssl among the process's own memory mappings, as listed in /proc/self/maps. If that
// file cannot be opened, the answer is false.
bool tlsLibraryLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libssl");
}

QSslSocket::PeerVerifyMode verifyMode()
{
    // Reads the process-wide default each time, so it sees what newClient has just changed.
    return QSslConfiguration::defaultConfiguration().peerVerifyMode();
}

} // namespace

// The HTTP settings come with the first HTTP client, so that a window that
// sends no request never loads the TLS library, and every client is made
// with them in place.
class TestHttpOverrides : public QObject {
    Q_OBJECT
private slots:
    void appliedWithTheFirstClientNotWithTheWindow()
    {
        if (tlsLibraryLoaded())
            QSKIP("the TLS library was loaded before the test began");
        QWindow window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets work queued by showing the window run before checking that it loaded nothing.
        QCoreApplication::processEvents();
        QVERIFY(!tlsLibraryLoaded());
        std::unique_ptr<QNetworkAccessManager> client(MyHttpOverrides::newClient());
        QVERIFY(client);
        QVERIFY(tlsLibraryLoaded());
        QCOMPARE(verifyMode(), QSslSocket::VerifyPeer);
        QCOMPARE(QSslConfiguration::defaultConfiguration().protocol(), QSsl::SecureProtocols);
    }

    void everyClientIsMadeWithThem()
    {
        // A blank configuration has AutoVerifyPeer, so VerifyPeer afterwards proves that this
        // client set it again.
        QSslConfiguration::setDefaultConfiguration(QSslConfiguration());
        QCOMPARE(verifyMode(), QSslSocket::AutoVerifyPeer);
        QObject owner;
        // Freed with owner at the end of the test, so it is not held in a unique_ptr.
        QNetworkAccessManager* client = MyHttpOverrides::newClient(&owner);
        QCOMPARE(client->parent(), &owner);
        QCOMPARE(verifyMode(), QSslSocket::VerifyPeer);
    }
};

QTEST_MAIN(TestHttpOverrides)
#include "test_http_overrides.moc"
