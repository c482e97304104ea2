// The stand-in servers the demo starts: the maker account's two ways in,
// the address book kept across starts, the update offer, what they refuse,
// and the client settings they point at themselves and take back.
#include "client_settings.h"
#include "standin_servers.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The exact bytes written as the package file, compared byte for byte with what the offered
// download returns.
const QByteArray kPackage("PK\x03\x04 a package");

struct Answer {
    // Stays 0 when the reply carried no HTTP status, as on a failed connection.
    int status = 0;
    QByteArray body;
    // A body that is not a JSON object yields an empty object.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

Answer send(const QUrl& url, const QByteArray& method = "GET", const QByteArray& body = {},
            const QList<QPair<QByteArray, QByteArray>>& headers = {})
{
    // One manager shared by every call for the life of the process.
    static QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Bounds each request to 10 s, so the local event loop below gets its finished signal even if
    // the servers stall.
    request.setTransferTimeout(10000);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // A custom request lets one helper send GET or POST, with or without a body.
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks the test until the reply finishes while still running events, so servers living in
    // this process can answer.
    loop.exec();
    Answer a {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return a;
}

} // namespace

class TestStandinServers : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString consoleText;
    // Everything the servers print lands in consoleText, where tests search for codes and
    // messages.
    QTextStream console {&consoleText};

    std::unique_ptr<StandinServers> start(StandinServers::Options options = {})
    {
        // Tests that pass no state directory all share dir/servers.
        if (options.stateDir.isEmpty())
            options.stateDir = dir.filePath("servers");
        auto servers = std::make_unique<StandinServers>(options, console);
        QString error;
        // Port 0 lets the system pick a free port; a failure is only warned about, and the test's
        // later requests then fail.
        if (!servers->listen(0, &error))
            qWarning() << error;
        return servers;
    }

    // Joined as text so the path and query stay exactly as written.
    QUrl at(const StandinServers& s, const QString& pathAndQuery) { return QUrl(s.base().toString() + pathAndQuery); }

    // The package the servers offer, written as a file; empty when it
    // could not be.
    QString writePackage()
    {
        QFile package(dir.filePath("pack.zip"));
        // An open failure or a short write returns empty, which every caller rejects with QVERIFY.
        if (!package.open(QIODevice::WriteOnly) || package.write(kPackage) != kPackage.size())
            return {};
        return package.fileName();
    }

private slots:
    // Cleared before each test function, so a console search sees only that test's output.
    void init() { consoleText.clear(); }

    void phoneCodeIsPrintedAndTakenOnce()
    {
        auto s = start();
        QCOMPARE(send(at(*s, "/api/sms?phone=13800000000")).json().value("code").toInt(), 0);
        // The code reaches the test only through the console, as six digits after the phone
        // number.
        const auto m = QRegularExpression("SMS code for 13800000000: (\\d{6})").match(consoleText);
        QVERIFY2(m.hasMatch(), qPrintable(consoleText));
        const QString code = m.captured(1);
        // Any six digits other than the real code; choosing between two fixed values guarantees
        // they differ.
        const QString wrong = code == "111111" ? "222222" : "111111";
        QCOMPARE(send(at(*s, "/api/login_phone?phone=13800000000&code=" + wrong)).json().value("code").toInt(), 1);
        const QJsonObject ok = send(at(*s, "/api/login_phone?phone=13800000000&code=" + code)).json();
        QCOMPARE(ok.value("code").toInt(), 0);
        const QString token = ok.value("data").toObject().value("token").toString();
        QVERIFY(!token.isEmpty());
        QVERIFY2(!consoleText.contains(token), "a token reaches the console");
        // A code signs in once.
        QCOMPARE(send(at(*s, "/api/login_phone?phone=13800000000&code=" + code)).json().value("code").toInt(), 1);
        const QJsonObject profile = send(at(*s, "/api/mem_profile?token=" + token)).json();
        QCOMPARE(profile.value("code").toInt(), 0);
        QCOMPARE(profile.value("data").toObject().value("nickname").toString(), QStringLiteral("用户0000"));
        QVERIFY(profile.value("msg").isString());
        // An unknown token is refused with code 1, the same failure code a bad login gets.
        QCOMPARE(send(at(*s, "/api/mem_profile?token=made-up")).json().value("code").toInt(), 1);
    }

    void qrScanIsConfirmed_data()
    {
        QTest::addColumn<int>("confirmMs");
        QTest::newRow("after a delay") << 1000;
        // -1 turns the timer off, so only a POST to /standin/scan confirms the scan.
        QTest::newRow("on the command") << -1;
    }

    void qrScanIsConfirmed()
    {
        QFETCH(int, confirmMs);
        StandinServers::Options options;
        options.qrConfirmMs = confirmMs;
        auto s = start(options);
        QElapsedTimer sinceHandedOut;
        // Started before the code is asked for, so the elapsed time is never shorter than the
        // servers' own wait.
        sinceHandedOut.start();
        const QJsonObject qr = send(at(*s, "/api/ewm")).json().value("data").toObject();
        const int id = qr.value("ewm_id").toInt();
        QVERIFY(id > 0);
        const Answer picture = send(QUrl(qr.value("url").toString()));
        QCOMPARE(picture.status, 200);
        QVERIFY(picture.body.startsWith("\x89PNG"));
        const QUrl poll = at(*s, "/api/getToken?temporary_id=" + QString::number(id));
        // Not scanned yet, unless a slow run already spent the delay.
        const int first = send(poll).json().value("code").toInt();
        if (confirmMs < 0 || sinceHandedOut.elapsed() < confirmMs)
            QCOMPARE(first, 1);
        if (confirmMs < 0) {
            // The 300 ms pause would let a timer fire if one ran, before the poll shows none did.
            QTest::qWait(300);
            QCOMPARE(send(poll).json().value("code").toInt(), 1); // nothing confirms it by itself
            QCOMPARE(send(at(*s, "/standin/scan"), "POST").json().value("confirmed").toInt(), 1);
        }
        QJsonObject answer;
        // Polls until code 0 for up to 30 s, which covers the 1000 ms delay on a slow run.
        QTRY_COMPARE_WITH_TIMEOUT((answer = send(poll).json()).value("code").toInt(), 0, 30000);
        const QString token = answer.value("data").toObject().value("token").toString();
        QVERIFY(!token.isEmpty());
        QCOMPARE(send(poll).json().value("data").toObject().value("token").toString(), token); // the same one again
        QCOMPARE(send(at(*s, "/api/mem_profile?token=" + token)).json().value("code").toInt(), 0);
        // An id never handed out is refused.
        QCOMPARE(send(at(*s, "/api/getToken?temporary_id=999")).json().value("code").toInt(), 1);
    }

    void addressBookOutlivesARestart()
    {
        // Its own directory, so only the two server instances below write there.
        QTemporaryDir state;
        StandinServers::Options options;
        options.stateDir = state.path();
        QString token;
        // Uploaded as a JSON string inside "data" and expected back byte for byte after the
        // restart.
        const QByteArray book = R"({"tags":[],"peers":[{"id":"123456789"}],"tag_colors":"{}"})";
        {
            // The enclosing scope destroys these servers before the second instance starts on the
            // same directory.
            auto s = start(options);
            token = s->apiToken();
            const QByteArray bearer = "Bearer " + token.toUtf8();
            // A bearer token that does not match is refused with 401.
            QCOMPARE(send(at(*s, "/api/ab"), "GET", {}, {{"Authorization", "Bearer wrong"}}).status, 401);
            const QByteArray upload = QJsonDocument(QJsonObject {{"data", QString::fromUtf8(book)}}).toJson();
            QCOMPARE(send(at(*s, "/api/ab"), "POST", upload, {{"Authorization", bearer}, {"Content-Type", "application/json"}}).status, 200);
            QCOMPARE(send(at(*s, "/api/currentUser"), "POST", "{}", {{"Authorization", bearer}}).json().value("name").toString(), QStringLiteral("demo"));
        }
        auto again = start(options);
        // The restarted servers hand out the same token, so a client signed in before the restart
        // keeps working.
        QCOMPARE(again->apiToken(), token);
        const Answer pulled = send(at(*again, "/api/ab"), "GET", {}, {{"Authorization", "Bearer " + token.toUtf8()}});
        QCOMPARE(pulled.json().value("data").toString().toUtf8(), book);
    }

    void refusesWhatIsNotForIt_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("length");
        QTest::addColumn<QByteArray>("status");
        // Loopback or localhost with any port is accepted; any other name or address gets 403,
        // though the connection itself always arrives on loopback.
        QTest::newRow("loopback") << QByteArray("127.0.0.1") << QByteArray("0") << QByteArray("200");
        QTest::newRow("localhost") << QByteArray("localhost:1") << QByteArray("0") << QByteArray("200");
        QTest::newRow("another site's name") << QByteArray("evil.example:80") << QByteArray("0") << QByteArray("403");
        QTest::newRow("another address") << QByteArray("192.168.1.2") << QByteArray("0") << QByteArray("403");
        // Refused on its length, before a byte of the body is read.
        QTest::newRow("a body past the limit") << QByteArray("127.0.0.1") << QByteArray("9437184") << QByteArray("413");
    }

    void refusesWhatIsNotForIt()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, length);
        QFETCH(QByteArray, status);
        auto s = start();
        // A raw socket lets the test write any Host header and a Content-Length with no body after
        // it.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(s->base().port()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("POST /api/report/online HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " + length + "\r\n\r\n");
        QByteArray answer;
        // Reads until the status line is complete; QTRY_VERIFY gives up after its default timeout.
        QTRY_VERIFY((answer += socket.readAll()).contains("\r\n"));
        // The status is the second space-separated field of the first line: "HTTP/1.1 403
        // Forbidden" gives "403".
        QCOMPARE(answer.left(answer.indexOf("\r\n")).split(' ').value(1), status);
    }

    void takenPortGivesAnotherWithAMessage()
    {
        QTcpServer taken;
        // Holds a port open for the whole test, so the servers cannot take it.
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        StandinServers::Options options;
        options.stateDir = dir.filePath("servers");
        // Built directly rather than through start, so it can ask for this one port.
        StandinServers servers(options, console);
        QString error;
        // listen still succeeds: it moves to another port and says so on the console.
        QVERIFY(servers.listen(taken.serverPort(), &error));
        QVERIFY(servers.base().port() != taken.serverPort());
        QVERIFY2(consoleText.contains(QStringLiteral("port %1 of 127.0.0.1 is not free").arg(taken.serverPort())), qPrintable(consoleText));
        QCOMPARE(servers.base().host(), QStringLiteral("127.0.0.1"));
    }

    void updateIsOfferedOnlyWithAPackage()
    {
        auto none = start();
        // Without a package the update query is refused, and the config list is empty.
        QVERIFY(send(at(*none, "/api/config/update?curr_ver=1.0.0.0")).json().value("code").toInt() != 0);
        QCOMPARE(send(at(*none, "/api/config")).json().value("list").toArray().size(), 0);

        const QString package = writePackage();
        QVERIFY(!package.isEmpty());
        StandinServers::Options options;
        options.updatePackage = package;
        auto offered = start(options);
        // No updateVersion is set here, and the test expects 9.9.9 in the offer.
        const QJsonObject data = send(at(*offered, "/api/config/update")).json().value("data").toObject();
        QCOMPARE(data.value("ver").toString(), QStringLiteral("9.9.9"));
        // The default of true makes a missing key fail, so force_upgrade must be present and
        // false.
        QCOMPARE(data.value("force_upgrade").toBool(true), false);
        QCOMPARE(send(QUrl(data.value("url").toString())).body, kPackage);
    }

    // The servers decide by the client's "curr_ver": only an older client
    // is offered the package, so that the program it installed is not.
    void updateIsOfferedToOlderClientsOnly_data()
    {
        QTest::addColumn<QString>("packageVersion");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("offered");
        QTest::newRow("older client") << "1.0.0.1"
                                      << "curr_ver=1.0.0.0" << true;
        QTest::newRow("the version it installs") << "1.0.0.1"
                                                 << "curr_ver=1.0.0.1" << false;
        QTest::newRow("newer client") << "1.0.0.1"
                                      << "curr_ver=1.0.1" << false;
        // Segments compare as numbers: 10 is greater than 9, where a text comparison would put
        // "10" first.
        QTest::newRow("older by a segment of two digits") << "1.0.0.10"
                                                          << "curr_ver=1.0.0.9" << true;
        // A missing or unreadable client version is still offered the package.
        QTest::newRow("no version sent") << "1.0.0.1"
                                         << "" << true;
        QTest::newRow("a version that is none") << "1.0.0.1"
                                                << "curr_ver=x" << true;
        // A package version that is not numeric is offered to any client.
        QTest::newRow("a package of no version") << "latest"
                                                 << "curr_ver=1.0.0.0" << true;
    }

    void updateIsOfferedToOlderClientsOnly()
    {
        QFETCH(QString, packageVersion);
        QFETCH(QString, query);
        QFETCH(bool, offered);
        const QString package = writePackage();
        QVERIFY(!package.isEmpty());
        StandinServers::Options options;
        options.updatePackage = package;
        options.updateVersion = packageVersion;
        auto servers = start(options);
        const QJsonObject answer = send(at(*servers, "/api/config/update?" + query)).json();
        // The default of -1 keeps a missing code from counting as offered.
        QCOMPARE(answer.value("code").toInt(-1) == 0, offered);
        // When nothing is offered, data carries no ver, which reads as an empty string.
        QCOMPARE(answer.value("data").toObject().value("ver").toString(), offered ? packageVersion : QString());
    }

    void clientSettingsArePointedAndTakenBack()
    {
        QTemporaryDir client;
        const QString prefs = client.filePath("config/vantiro/preferences.json");
        const QString state = client.filePath("state");
        // Both folders are made first, since the write lambda does not create them.
        QDir().mkpath(client.filePath("config/vantiro"));
        QDir().mkpath(state);
        const auto write = [](const QString& path, const QJsonObject& o) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(o).toJson());
        };
        const auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
        };
        write(prefs, {{"onlineDate", "2024-01-01 00:00:00.000"}});
        write(state + "/options.json", {{"theme", "dark"}});
        const ClientSettings settings(prefs, state);
        QString error;
        // point writes the base URL into both preference keys and into api-server in options.json,
        // and the token into local.json.
        QVERIFY2(settings.point(QUrl("http://127.0.0.1:4567"), "tok", &error), qPrintable(error));
        QCOMPARE(read(prefs).value("account-api-server").toString(), QStringLiteral("http://127.0.0.1:4567"));
        QCOMPARE(read(prefs).value("config-server").toString(), QStringLiteral("http://127.0.0.1:4567"));
        QCOMPARE(read(prefs).value("onlineDate").toString(), QStringLiteral("2024-01-01 00:00:00.000"));
        QCOMPARE(read(state + "/options.json").value("api-server").toString(), QStringLiteral("http://127.0.0.1:4567"));
        QCOMPARE(read(state + "/options.json").value("theme").toString(), QStringLiteral("dark"));
        QCOMPARE(read(state + "/local.json").value("access_token").toString(), QStringLiteral("tok"));
        // local.json holds the token, so group and others must not be able to read it.
        QVERIFY(!(QFileInfo(state + "/local.json").permissions() & (QFile::ReadGroup | QFile::ReadOther)));

        // Someone's own https server stays; the stand-in's are taken back.
        QJsonObject p = read(prefs);
        p.insert("config-server", "https://config.example.org");
        write(prefs, p);
        QVERIFY2(settings.forget("tok", &error), qPrintable(error));
        QVERIFY(!read(prefs).contains("account-api-server"));
        QCOMPARE(read(prefs).value("config-server").toString(), QStringLiteral("https://config.example.org"));
        QVERIFY(!read(state + "/options.json").contains("api-server"));
        // Removed or emptied alike: value() gives an empty string both ways.
        QCOMPARE(read(state + "/local.json").value("access_token").toString(), QString());
        QCOMPARE(read(state + "/options.json").value("theme").toString(), QStringLiteral("dark"));
    }
};

QTEST_GUILESS_MAIN(TestStandinServers)
#include "test_standin_servers.moc"
