#include <QtTest>

#include <QLocalSocket>
#include <QTemporaryDir>

#include <future>

#include "link_instance_channel.h"
#include "scheme_registration.h"

class TestLinkChannel : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString socketName(const QString& n) const { return dir.filePath(n); }

private slots:
    void cleanup() { linkInstanceChannel().stop(); }

    void secondStartHandsItsLinkOver()
    {
        auto& channel = linkInstanceChannel();
        const QString name = socketName("a");
        QVERIFY(channel.listen(name));
        QList<QStringList> got;
        auto c = QObject::connect(&channel, &LinkInstanceChannel::linkReceived, [&](const QStringList& a) { got << a; });
        const QStringList args {"brisko://connect/123456789?password=x"};
        // The second start blocks on its socket; the running one answers on
        // its loop.
        auto sent = std::async(std::launch::async, [&] { return LinkInstanceChannel::handOver(args, name, 5000); });
        QTRY_COMPARE(got.size(), 1);
        QCOMPARE(got.first(), args);
        QVERIFY(sent.get());
        QObject::disconnect(c);
        // Only this user may open the socket.
        const QFile::Permissions p = QFileInfo(name).permissions();
        QVERIFY(!(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
    }

    void linkBeforeAnyListenerIsKept()
    {
        auto& channel = linkInstanceChannel();
        const QString name = socketName("early");
        QVERIFY(channel.listen(name));
        auto sent = std::async(std::launch::async, [&] { return LinkInstanceChannel::handOver({"--connect", "7"}, name, 5000); });
        QTRY_VERIFY(sent.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QVERIFY(sent.get());
        QCOMPARE(channel.takePending(), QList<QStringList> {QStringList({"--connect", "7"})});
        QVERIFY(channel.takePending().isEmpty());
    }

    void noRunningInstance()
    {
        QVERIFY(!LinkInstanceChannel::handOver({"--connect", "1"}, socketName("nobody"), 500));
    }

    void leftOverSocketIsReplaced()
    {
        const QString name = socketName("stale");
        {
            QLocalServer old;
            QVERIFY(old.listen(name));
        } // a server that went away may leave its socket behind
        QFile(name).open(QIODevice::WriteOnly);
        QVERIFY(linkInstanceChannel().listen(name));
    }

    void liveInstanceKeepsItsSocket()
    {
        const QString name = socketName("live");
        QLocalServer other;
        QVERIFY(other.listen(name));
        QVERIFY(!linkInstanceChannel().listen(name));
        QLocalSocket s;
        s.connectToServer(name);
        QVERIFY(s.waitForConnected(2000)); // still the other instance's socket
    }

    void malformedMessagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("not json") << QByteArray("--connect 1\n");
        QTest::newRow("not a list") << QByteArray("{\"a\":1}\n");
        QTest::newRow("not texts") << QByteArray("[\"--connect\", 1]\n");
        QTest::newRow("too long") << QByteArray(LinkInstanceChannel::kMaxMessageBytes + 10, 'x');
    }

    void malformedMessagesAreDropped()
    {
        QFETCH(QByteArray, message);
        auto& channel = linkInstanceChannel();
        const QString name = socketName("m");
        QVERIFY(channel.listen(name));
        int got = 0;
        auto c = QObject::connect(&channel, &LinkInstanceChannel::linkReceived, [&](const QStringList&) { ++got; });
        QLocalSocket s;
        s.connectToServer(name);
        QVERIFY(s.waitForConnected(2000));
        s.write(message);
        s.flush();
        QTRY_VERIFY(s.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(got, 0);
        QObject::disconnect(c);
    }

    void desktopEntry()
    {
        const QString text = schemeHandlerDesktopEntry("/opt/my \"apps\"/$x/100%/vantiro");
        QVERIFY(text.contains("MimeType=x-scheme-handler/brisko;\n"));
        QVERIFY2(text.contains("Exec=\"/opt/my \\\\\"apps\\\\\"/\\\\$x/100%%/vantiro\" %u\n"), qPrintable(text));

        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        const QString path = registerSchemeHandler("/usr/bin/vantiro");
        QCOMPARE(path, dir.filePath("data/applications/vantiro-brisko-handler.desktop"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), schemeHandlerDesktopEntry("/usr/bin/vantiro"));
    }
};

QTEST_GUILESS_MAIN(TestLinkChannel)
#include "test_link_channel.moc"
