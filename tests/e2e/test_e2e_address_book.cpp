// The main window for real under its own X server, over the stand-in core
// and a loopback address-book API server, with an API-server user already
// signed in (the core's "access_token" and "user_info"): the book is pulled
// and cached at start, what the core hands over for a device reaches the
// server in the next push, the device list shows the core's recent devices
// with their online states and its rename reaches the server in the next
// push, and a pull answered 401 signs the user out and clears the book's
// cache without pushing anything.
#include "address_book_api.h"
#include "json_files.h"
#include "loopback_http_fixture.h"

#include <QTest>

#include "isolated_instance.h"
#include "wait_until.h"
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

#include <memory>

namespace {

const QString kToken = QStringLiteral("e2e-ab-token-31");
const QString kOffice = QStringLiteral("111222333");
const QString kLaptop = QStringLiteral("444555666");

} // namespace

class TestE2eAddressBook : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QTemporaryDir home;
    std::unique_ptr<testing::IsolatedInstance> instance;
    LoopbackHttpFixture server;
    AddressBookApi api {server, kToken};

    QString program() const { return QCoreApplication::applicationDirPath() + "/vantiro"; }
    QString state(const QString& file) const { return home.filePath("state/" + file); }

    // Clicks at a point of the main window (820 x 550, its own title bar).
    void click(int x, int y) { instance->click(x, y); }

    QString clipboard() { return instance->run("xclip", {"-o", "-selection", "clipboard"}); }
    bool setClipboard(const QString& text)
    {
        QProcess p;
        p.setProcessEnvironment(instance->env);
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

    // The mean colour of a small square of the main window as drawn now.
    QColor colourAt(int x, int y) { return testing::meanColourAt(instance->picture(), x, y); }
    static bool blue(const QColor& c) { return c.isValid() && c.blue() > c.red() + 80; }
    static bool grey(const QColor& c) { return c.isValid() && qAbs(c.red() - c.blue()) < 30 && c.red() < 230; }

    // What the core does once a password opened a connection to the peer;
    // true when a main instance took it.
    bool passwordOpened(const QString& id, const QString& password)
    {
        const QJsonObject message {{"sim", "sync_peer_password"}, {"id", id}, {"password", password}};
        QProcess p;
        p.setProcessEnvironment(instance->env);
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
        return QJsonDocument::fromJson(testing::readJsonFile(state("ab.json")).value("ab").toString().toUtf8()).object();
    }
    QString localOption(const QString& key) const { return testing::readJsonFile(state("local.json")).value(key).toString(); }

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
        instance = std::make_unique<testing::IsolatedInstance>(program(), home.path(), xvfb.display());
        // Every server of the window is the loopback one; only the address
        // book's paths answer there.
        testing::writeJsonFile(home.filePath("config/vantiro/preferences.json"), {{"account-api-server", base}, {"config-server", base}});
        testing::writeJsonFile(state("device.json"), {{"id", "135792468"}, {"permanent_password", "e2e-pass1"}});
        testing::writeJsonFile(state("options.json"), {{"api-server", base}});
        testing::writeJsonFile(state("local.json"), {{"access_token", kToken}, {"user_info", "{\"name\":\"alice\",\"status\":1}"}});
        // Two recent devices of one platform, the office PC connected last;
        // the core reports it online and the laptop offline.
        const QJsonObject windows {{"hostname", "office-pc"}, {"platform", "Windows"}};
        testing::writeJsonFile(state("peers.json"), {{kOffice, QJsonObject {{"info", windows}, {"online", true}}}, {kLaptop, QJsonObject {{"info", QJsonObject {{"platform", "Windows"}}}, {"online", false}, {"options", QJsonObject {{"alias", "笔记本"}}}}}});
        testing::writeJsonFile(state("recent.json"), {{"recent", QJsonArray {kOffice, kLaptop}}});
        QVERIFY(instance->start());
    }

    void pullsTheBookAtStart()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo("/api/currentUser").isEmpty(), 30000);
        const auto user = server.requestsTo("/api/currentUser").first();
        QCOMPARE(user.header("authorization"), "Bearer " + kToken.toUtf8());
        QCOMPARE(QJsonDocument::fromJson(user.body).object().value("id").toString(), QStringLiteral("135792468"));
        QTRY_VERIFY_WITH_TIMEOUT(api.pullsSeen() > 0, 30000);
        // Pulled and applied: the window caches what it read, under the
        // token's digest and never the token.
        QTRY_VERIFY_WITH_TIMEOUT(AddressBookApi::peerRecord(cachedBook().value("peers").toArray(), kLaptop).value("alias") == "笔记本", 30000);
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
        if (api.pullsSeen() == 0)
            QSKIP("the book was not pulled");
        QVERIFY(passwordOpened(kOffice, "e2e-secret"));
        const QString hash = hashOf(kOffice, "e2e-secret");
        QTRY_COMPARE_WITH_TIMEOUT(api.pushedBooks.size(), 1, 30000);
        const QJsonObject pushed = QJsonDocument::fromJson(api.pushedBooks.last()).object();
        const QJsonArray peers = pushed.value("peers").toArray();
        QCOMPARE(AddressBookApi::peerRecord(peers, kOffice).value("hash").toString(), hash);
        // The rest of the server's book went back as it was.
        QCOMPARE(AddressBookApi::peerRecord(peers, kOffice).value("hostname").toString(), QStringLiteral("office-pc"));
        QCOMPARE(AddressBookApi::peerRecord(peers, kOffice).value("tags").toArray(), QJsonArray {"家"});
        QCOMPARE(AddressBookApi::peerRecord(peers, kLaptop).value("alias").toString(), QStringLiteral("笔记本"));
        QCOMPARE(pushed.value("tags").toArray(), QJsonArray {"家"});
        QTRY_COMPARE_WITH_TIMEOUT(AddressBookApi::peerRecord(cachedBook().value("peers").toArray(), kOffice).value("hash").toString(), hash, 10000);
    }

    void deviceListShowsTheRecentDevicesAndRenames()
    {
        if (api.pushedBooks.isEmpty())
            QSKIP("the book was not pushed");
        QVERIFY(!instance->waitForWindow().isEmpty());
        // "设备列表", pressed again until the list shows: a press that comes
        // before the window handles input is lost. The office PC, newest,
        // comes first and is selected; its ID copies from the side panel.
        // Its icon is the online one, the laptop's below it the offline one
        // of the same platform.
        QVERIFY2(waitUntil(
                     [&] {
                         click(100, 321);
                         return waitUntil([&] { return blue(colourAt(231, 143)); }, 3000);
                     },
                     60000),
                 "the device list does not show the online device");
        QVERIFY(waitUntil([&] { return grey(colourAt(231, 193)); }, 30000));
        QVERIFY(sidePanelShows(kOffice));
        click(300, 193);
        QVERIFY(sidePanelShows(kLaptop));

        click(300, 143);
        QVERIFY(sidePanelShows(kOffice)); // the rename is the office PC's
        click(793, 175); // "修改备注名"
        QVERIFY2(waitUntil([&] { return blue(colourAt(476, 331)); }, 30000), "no rename dialog"); // its "OK"
        // Pasted: typing a character the keyboard map lacks may lose it
        // while the map changes under load.
        QVERIFY(setClipboard(QStringLiteral("客厅 2")));
        click(410, 270); // the entry
        instance->run("xdotool", {"key", "ctrl+v", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(api.pushedBooks.size(), 2, 30000);
        const QJsonArray peers = QJsonDocument::fromJson(api.pushedBooks.last()).object().value("peers").toArray();
        QCOMPARE(AddressBookApi::peerRecord(peers, kOffice).value("alias").toString(), QStringLiteral("客厅 2"));
        QCOMPARE(AddressBookApi::peerRecord(peers, kOffice).value("hash").toString(), hashOf(kOffice, "e2e-secret"));
        QCOMPARE(AddressBookApi::peerRecord(peers, kLaptop).value("alias").toString(), QStringLiteral("笔记本"));
        // The core keeps the note name with the device.
        QCOMPARE(testing::readJsonFile(state("peers.json")).value(kOffice).toObject().value("options").toObject().value("alias").toString(),
                 QStringLiteral("客厅 2"));
    }

    // The server stops taking the token: the next start loads the cached
    // book, refreshes the user, and the pull's 401 signs the user out and
    // clears the cache; the server's book is left alone.
    void a401ClearsTheBookAndItsCache()
    {
        if (api.pullsSeen() == 0)
            QSKIP("the book was not pulled");
        instance->stop();
        QVERIFY(!cachedBook().isEmpty());
        const QByteArray serverBook = api.book;
        const int pushes = api.pushedBooks.size();
        api.userAnswer = AddressBookApi::answer(200, api.user); // the user is still known
        api.token = "rotated"; // the book's path refuses ours
        const int pulls = api.pullsSeen();
        QVERIFY(instance->start());
        QTRY_VERIFY_WITH_TIMEOUT(api.pullsSeen() > pulls, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(localOption("access_token").isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(testing::readJsonFile(state("ab.json")).value("ab").toString().isEmpty(), 10000);
        QCOMPARE(localOption("user_info"), QString());
        // A password hash handed over now finds no book to change and no user.
        const int requests = int(server.requestsTo("/api/ab").size()) - api.pullsSeen();
        QVERIFY(passwordOpened(kOffice, "later"));
        QTRY_COMPARE_WITH_TIMEOUT(testing::readJsonFile(state("peers.json")).value(kOffice).toObject().value("hash").toString(), hashOf(kOffice, "later"), 10000);
        QTest::qWait(1000); // a push would have been sent by now
        QCOMPARE(int(server.requestsTo("/api/ab").size()) - api.pullsSeen(), requests); // no push, not even a refused one
        QCOMPARE(api.pushedBooks.size(), pushes);
        QCOMPARE(api.book, serverBook);
    }

    void cleanupTestCase()
    {
        if (!instance)
            return;
        instance->stop();
        const QByteArray output = instance->output();
        QVERIFY2(!output.contains(kToken.toUtf8()), "the token reaches no debug line");
        QVERIFY2(!output.contains(QCryptographicHash::hash(kToken.toUtf8(), QCryptographicHash::Sha256).toHex()), "nor its digest");
        QVERIFY2(!output.contains(hashOf(kOffice, "e2e-secret").toUtf8()), "nor a peer's password hash");
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eAddressBook)
#include "test_e2e_address_book.moc"
