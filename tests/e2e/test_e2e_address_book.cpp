// The main window for real under its own X server, over the stand-in core
// and a loopback address-book API server, with an API-server user already
// signed in (the core's "access_token" and "user_info"): the book is pulled
// and cached at start, what the core hands over for a device reaches the
// server in the next push, the device list shows the core's recent devices
// with their online states and its rename reaches the server in the next
// push, and a pull answered 401 signs the user out and clears the book's
// cache without pushing anything.
#include "address_book_api.h"
#include "loopback_http_fixture.h"

#include <QtTest>

#include "child_processes.h"
#include "xvfb_display.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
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
    QString windowId;
    QProcessEnvironment env;
    LoopbackHttpFixture server;
    AddressBookApi api {server, kToken};
    QByteArray output;

    QString program() const { return QCoreApplication::applicationDirPath() + "/vantiro"; }
    QString state(const QString& file) const { return home.filePath("state/" + file); }

    QString run(const QString& tool, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Clicks at a point of the main window (820 x 550, its own title bar).
    void click(int x, int y)
    {
        run("xdotool", {"mousemove", "--window", windowId, QString::number(x), QString::number(y), "click", "1"});
    }

    QString clipboard() { return run("xclip", {"-o", "-selection", "clipboard"}); }
    bool setClipboard(const QString& text)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("xclip", {"-i", "-selection", "clipboard"});
        p.write(text.toUtf8());
        p.closeWriteChannel();
        return p.waitForFinished(10000) && clipboard() == text;
    }

    // Whether the side panel comes to show the device: its "识别码" copies
    // that ID. Copied again until then, as a click may come before the
    // panel follows the selection.
    bool sidePanelShows(const QString& id)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            click(793, 211);
            for (int i = 0; i < 10; ++i) {
                if (clipboard() == id)
                    return true;
                QTest::qWait(50);
            }
        }
        return false;
    }

    // The main window as it is drawn now.
    QImage window()
    {
        const QString file = home.filePath("window.png");
        QFile::remove(file);
        run("import", {"-window", windowId, file});
        return QImage(file);
    }
    // The mean colour of a small square of the main window.
    QColor colourAt(int x, int y)
    {
        const QImage shot = window();
        if (shot.isNull())
            return {};
        int r = 0, g = 0, b = 0, n = 0;
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy) {
                const QColor c = shot.pixelColor(x + dx, y + dy);
                r += c.red(), g += c.green(), b += c.blue(), ++n;
            }
        return QColor(r / n, g / n, b / n);
    }
    static bool blue(const QColor& c) { return c.isValid() && c.blue() > c.red() + 80; }
    static bool grey(const QColor& c) { return c.isValid() && qAbs(c.red() - c.blue()) < 30 && c.red() < 230; }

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
        for (const char* tool : {"Xvfb", "xdotool", "xclip", "import"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1").arg(tool)));
        if (!QFile::exists(program()))
            QSKIP("the host runner is not built");
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));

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
        // Two recent devices of one platform, the office PC connected last;
        // the core reports it online and the laptop offline.
        const QJsonObject windows {{"hostname", "office-pc"}, {"platform", "Windows"}};
        writeJson(state("peers.json"), {{kOffice, QJsonObject {{"info", windows}, {"online", true}}},
                                        {kLaptop, QJsonObject {{"info", QJsonObject {{"platform", "Windows"}}}, {"online", false}, {"options", QJsonObject {{"alias", "笔记本"}}}}}});
        writeJson(state("recent.json"), {{"recent", QJsonArray {kOffice, kLaptop}}});
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", xvfb.display());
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

    void deviceListShowsTheRecentDevicesAndRenames()
    {
        if (api.pushedBooks.isEmpty())
            QSKIP("the book was not pushed");
        QTRY_VERIFY_WITH_TIMEOUT(!(windowId = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(mainInstance.processId())})
                                                  .section('\n', 0, 0))
                                      .isEmpty(),
                                 30000);
        click(100, 321); // "设备列表"
        // The office PC, newest, comes first and is selected; its ID copies
        // from the side panel. Its icon is the online one, the laptop's
        // below it the offline one of the same platform.
        QTRY_VERIFY_WITH_TIMEOUT(blue(colourAt(231, 143)), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(grey(colourAt(231, 193)), 10000);
        QVERIFY(sidePanelShows(kOffice));
        click(300, 193);
        QVERIFY(sidePanelShows(kLaptop));

        click(300, 143);
        QVERIFY(sidePanelShows(kOffice)); // the rename is the office PC's
        click(793, 175); // "修改备注名"
        QTRY_VERIFY_WITH_TIMEOUT(blue(colourAt(476, 331)), 10000); // the dialog's "OK"
        // Pasted: typing a character the keyboard map lacks may lose it
        // while the map changes under load.
        QVERIFY(setClipboard(QStringLiteral("客厅 2")));
        click(410, 270); // the entry
        run("xdotool", {"key", "ctrl+v", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(api.pushedBooks.size(), 2, 30000);
        const QJsonArray peers = QJsonDocument::fromJson(api.pushedBooks.last()).object().value("peers").toArray();
        QCOMPARE(record(peers, kOffice).value("alias").toString(), QStringLiteral("客厅 2"));
        QCOMPARE(record(peers, kOffice).value("hash").toString(), hashOf(kOffice, "e2e-secret"));
        QCOMPARE(record(peers, kLaptop).value("alias").toString(), QStringLiteral("笔记本"));
        // The core keeps the note name with the device.
        QCOMPARE(readJson(state("peers.json")).value(kOffice).toObject().value("options").toObject().value("alias").toString(),
                 QStringLiteral("客厅 2"));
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
        const int requests = int(server.requestsTo("/api/ab").size()) - pullsSeen();
        QVERIFY(passwordOpened(kOffice, "later"));
        QTRY_COMPARE_WITH_TIMEOUT(readJson(state("peers.json")).value(kOffice).toObject().value("hash").toString(), hashOf(kOffice, "later"), 10000);
        QTest::qWait(1000); // a push would have been sent by now
        QCOMPARE(int(server.requestsTo("/api/ab").size()) - pullsSeen(), requests); // no push, not even a refused one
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
