// The main window for real under its own X server, over the stand-in core
// and a loopback address-book API server, with an API-server user already
// signed in (the core's "access_token" and "user_info"): the book is pulled
// and cached at start, what the core hands over for a device reaches the
// server in the next push, and a pull answered 401 signs the user out and
// clears the book's cache without pushing anything.
#include "address_book_api.h"
#include "loopback_http_fixture.h"

#include <QtTest>

#include "child_processes.h"
#include "xvfb_display.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace {

const QString kToken = QStringLiteral("e2e-ab-token-31");
const QString kOffice = QStringLiteral("111222333");
const QString kLaptop = QStringLiteral("444555666");

QJsonObject readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QJsonObject record(const QJsonArray& peers, const QString& id)
{
    for (const QJsonValue& v : peers)
        if (v.toObject().value("id").toString() == id)
            return v.toObject();
    return {};
}

} // namespace

class TestE2eAddressBook : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QProcess mainInstance;
    QTemporaryDir home;
    QString display;
    QProcessEnvironment env;
    LoopbackHttpFixture server;
    AddressBookApi api {server, kToken};
    QByteArray output;

    QString program() const { return QCoreApplication::applicationDirPath() + "/vantiro"; }
    QString state(const QString& file) const { return home.filePath("state/" + file); }

    static void writeJson(const QString& path, const QJsonObject& o)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(o).toJson());
    }

    // What the core does once a password opened a connection to the peer;
    // true when a main instance took it.
    bool passwordOpened(const QString& id, const QString& password)
    {
        const QJsonObject message {{"sim", "sync_peer_password"}, {"id", id}, {"password", password}};
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/tessaro-sim",
                {QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)), "main"});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    static QString hashOf(const QString& id, const QString& password)
    {
        return QString::fromLatin1(QCryptographicHash::hash((password + id).toUtf8(), QCryptographicHash::Sha256).toHex());
    }

    // The address book the core keeps for the window, as the window stored it.
    QJsonObject cachedBook() const
    {
        return QJsonDocument::fromJson(readJson(state("ab.json")).value("ab").toString().toUtf8()).object();
    }
    QString localOption(const QString& key) const { return readJson(state("local.json")).value(key).toString(); }

    int pullsSeen() const
    {
        int n = 0;
        for (const auto& r : server.requestsTo("/api/ab"))
            n += r.method == "GET" ? 1 : 0;
        return n;
    }

    void startMain()
    {
        mainInstance.setProcessEnvironment(env);
        mainInstance.setProcessChannelMode(QProcess::MergedChannels);
        mainInstance.start(program(), QStringList());
        QVERIFY(mainInstance.waitForStarted(10000));
    }

    void stopMain()
    {
        if (mainInstance.state() != QProcess::Running)
            return;
        const QList<int> children = testing::childrenOf(mainInstance.processId(), program());
        mainInstance.terminate();
        if (!mainInstance.waitForFinished(10000))
            mainInstance.kill();
        mainInstance.waitForFinished(5000);
        for (int pid : children)
            ::kill(pid, SIGTERM);
        output += mainInstance.readAll();
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            QSKIP("needs Xvfb");
        if (!QFile::exists(program()))
            QSKIP("the host runner is not built");
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));
        display = xvfb.display();

        QVERIFY(server.listen());
        const QString base = server.url().toString();
        api.book = QJsonDocument(QJsonObject {{"tags", QJsonArray {"家"}},
                                              {"peers",
                                               QJsonArray {QJsonObject {{"id", kOffice}, {"hostname", "office-pc"}, {"tags", QJsonArray {"家"}}},
                                                           QJsonObject {{"id", kLaptop}, {"alias", "笔记本"}}}},
                                              {"tag_colors", "{}"}})
                       .toJson(QJsonDocument::Compact);

        QVERIFY(home.isValid());
        QDir(home.path()).mkpath("runtime");
        QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Every server of the window is the loopback one; only the address
        // book's paths answer there.
        writeJson(home.filePath("config/vantiro/preferences.json"), {{"account-api-server", base}, {"config-server", base}});
        writeJson(state("device.json"), {{"id", "135792468"}, {"permanent_password", "e2e-pass1"}});
        writeJson(state("options.json"), {{"api-server", base}});
        writeJson(state("local.json"), {{"access_token", kToken}, {"user_info", "{\"name\":\"alice\",\"status\":1}"}});
        writeJson(state("peers.json"), {{kOffice, QJsonObject {{"info", QJsonObject {{"hostname", "office-pc"}, {"platform", "Windows"}}}}}});
        writeJson(state("recent.json"), {{"recent", QJsonArray {kOffice}}});
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home.path());
        env.insert("TESSARO_STATE_DIR", home.filePath("state"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_STATE_HOME", home.filePath("xstate"));
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        startMain();
    }

    void pullsTheBookAtStart()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo("/api/currentUser").isEmpty(), 30000);
        const auto user = server.requestsTo("/api/currentUser").first();
        QCOMPARE(user.header("authorization"), "Bearer " + kToken.toUtf8());
        QCOMPARE(QJsonDocument::fromJson(user.body).object().value("id").toString(), QStringLiteral("135792468"));
        QTRY_VERIFY_WITH_TIMEOUT(pullsSeen() > 0, 30000);
        // Pulled and applied: the window caches what it read, under the
        // token's digest and never the token.
        QTRY_VERIFY_WITH_TIMEOUT(record(cachedBook().value("peers").toArray(), kLaptop).value("alias") == "笔记本", 30000);
        const QJsonObject cache = cachedBook();
        QCOMPARE(cache.value("access_token").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(kToken.toUtf8(), QCryptographicHash::Sha256).toHex()));
        QCOMPARE(cache.value("tags").toArray(), QJsonArray {"家"});
        QVERIFY(api.pushedBooks.isEmpty()); // nothing changed, nothing sent
    }

    // Once a password opened a connection, the core hands its hash to the
    // main window; the book's record takes it and goes to the server.
    void aPasswordHashReachesTheServerInTheNextPush()
    {
        if (pullsSeen() == 0)
            QSKIP("the book was not pulled");
        QVERIFY(passwordOpened(kOffice, "e2e-secret"));
        const QString hash = hashOf(kOffice, "e2e-secret");
        QTRY_COMPARE_WITH_TIMEOUT(api.pushedBooks.size(), 1, 30000);
        const QJsonObject pushed = QJsonDocument::fromJson(api.pushedBooks.last()).object();
        const QJsonArray peers = pushed.value("peers").toArray();
        QCOMPARE(record(peers, kOffice).value("hash").toString(), hash);
        // The rest of the server's book went back as it was.
        QCOMPARE(record(peers, kOffice).value("hostname").toString(), QStringLiteral("office-pc"));
        QCOMPARE(record(peers, kOffice).value("tags").toArray(), QJsonArray {"家"});
        QCOMPARE(record(peers, kLaptop).value("alias").toString(), QStringLiteral("笔记本"));
        QCOMPARE(pushed.value("tags").toArray(), QJsonArray {"家"});
        QTRY_COMPARE_WITH_TIMEOUT(record(cachedBook().value("peers").toArray(), kOffice).value("hash").toString(), hash, 10000);
    }

    // The server stops taking the token: the next start loads the cached
    // book, refreshes the user, and the pull's 401 signs the user out and
    // clears the cache; the server's book is left alone.
    void a401ClearsTheBookAndItsCache()
    {
        if (pullsSeen() == 0)
            QSKIP("the book was not pulled");
        stopMain();
        QVERIFY(!cachedBook().isEmpty());
        const QByteArray serverBook = api.book;
        const int pushes = api.pushedBooks.size();
        api.userAnswer = AddressBookApi::answer(200, api.user); // the user is still known
        api.token = "rotated"; // the book's path refuses ours
        const int pulls = pullsSeen();
        startMain();
        QTRY_VERIFY_WITH_TIMEOUT(pullsSeen() > pulls, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(localOption("access_token").isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(readJson(state("ab.json")).value("ab").toString().isEmpty(), 10000);
        QCOMPARE(localOption("user_info"), QString());
        // A password hash handed over now finds no book to change and no user.
        const int requests = server.requests().size();
        QVERIFY(passwordOpened(kOffice, "later"));
        QTRY_COMPARE_WITH_TIMEOUT(readJson(state("peers.json")).value(kOffice).toObject().value("hash").toString(), hashOf(kOffice, "later"), 10000);
        QTest::qWait(1000); // a push would have been sent by now
        QCOMPARE(server.requests().size(), requests);
        QCOMPARE(api.pushedBooks.size(), pushes);
        QCOMPARE(api.book, serverBook);
    }

    void cleanupTestCase()
    {
        stopMain();
        QVERIFY2(!output.contains(kToken.toUtf8()), "the token reaches no debug line");
        QVERIFY2(!output.contains(QCryptographicHash::hash(kToken.toUtf8(), QCryptographicHash::Sha256).toHex()), "nor its digest");
        QVERIFY2(!output.contains(hashOf(kOffice, "e2e-secret").toUtf8()), "nor a peer's password hash");
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eAddressBook)
#include "test_e2e_address_book.moc"
