// The main window's device list for real under its own X server, over the
// stand-in core and a loopback address-book API server with an API-server
// user signed in: "设备列表" shows the core's recent devices with the
// online states the core reports, and a rename from the side panel is
// stored in the core and reaches the server in the next push.
#include "address_book_api.h"
#include "json_files.h"
#include "loopback_http_fixture.h"

#include <QTest>

#include "isolated_instance.h"
#include "wait_until.h"
#include "xvfb_display.h"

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

const QString kToken = QStringLiteral("e2e-list-token-7");
const QString kOffice = QStringLiteral("111222333");
const QString kLaptop = QStringLiteral("444555666");

// How many pixels of the rectangle are the list's online blue.
int bluePixels(const QImage& image, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += (c.blue() > 200 && c.red() < 60 && c.green() < 150) ? 1 : 0;
        }
    return n;
}

} // namespace

class TestE2eDeviceList : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QTemporaryDir home;
    std::unique_ptr<testing::IsolatedInstance> instance;
    LoopbackHttpFixture server;
    AddressBookApi api {server, kToken};

    QString program() const { return QCoreApplication::applicationDirPath() + "/vantiro"; }
    QString state(const QString& file) const { return home.filePath("state/" + file); }

    // A press at a point of the main window (820 x 550, its own title bar).
    void click(int x, int y)
    {
        instance->click(x, y);
        QTest::qWait(300);
    }

    QImage picture() { return instance->picture(); }

    QByteArray log() { return instance->output(); }

private slots:
    void initTestCase()
    {
        for (const char* tool : {"xdotool", "import"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP("needs xdotool and import");
        if (!QFile::exists(program()))
            QSKIP("the host runner is not built");
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));

        QVERIFY(server.listen());
        const QString base = server.url().toString();
        api.book = QJsonDocument(QJsonObject {{"tags", QJsonArray {}},
                                              {"peers", QJsonArray {QJsonObject {{"id", kOffice}, {"hostname", "office-pc"}, {"platform", "Windows"}}, QJsonObject {{"id", kLaptop}, {"hostname", "laptop"}, {"platform", "macOS"}}}},
                                              {"tag_colors", "{}"}})
                       .toJson(QJsonDocument::Compact);

        QVERIFY(home.isValid());
        instance = std::make_unique<testing::IsolatedInstance>(program(), home.path(), xvfb.display());
        testing::writeJsonFile(home.filePath("config/vantiro/preferences.json"), {{"account-api-server", base}, {"config-server", base}});
        testing::writeJsonFile(state("device.json"), {{"id", "135792468"}, {"permanent_password", "e2e-pass1"}});
        testing::writeJsonFile(state("options.json"), {{"api-server", base}});
        testing::writeJsonFile(state("local.json"), {{"access_token", kToken}, {"user_info", "{\"name\":\"alice\",\"status\":1}"}});
        // What the core learnt of the two devices; the office one is online.
        testing::writeJsonFile(state("peers.json"),
                               {{kOffice, QJsonObject {{"info", QJsonObject {{"hostname", "office-pc"}, {"platform", "Windows"}}}, {"online", true}}},
                                {kLaptop, QJsonObject {{"info", QJsonObject {{"hostname", "laptop"}, {"platform", "macOS"}}}, {"online", false}}}});
        testing::writeJsonFile(state("recent.json"), {{"recent", QJsonArray {kOffice, kLaptop}}});
        QVERIFY(instance->start());
        QVERIFY(!instance->waitForWindow().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(api.pullsSeen() > 0, 30000);
    }

    // The list shows both devices, the office one with the online image.
    void showsTheRecentDevicesWithTheirOnlineStates()
    {
        // "设备列表" in the side list, pressed again until the list loads: a
        // press before the window takes input is lost.
        QVERIFY2(waitUntil(
                     [&] {
                         click(110, 321);
                         return waitUntil([&] { return log().contains("count = 2"); }, 3000);
                     },
                     60000),
                 "the device list did not load");
        // The rows' status images: 28 x 28 at the left of the 50-high rows
        // under the search bar and the header.
        const QRect office(217, 129, 28, 28);
        const QRect laptop = office.translated(0, 50);
        QVERIFY(waitUntil([&] { return bluePixels(picture(), office) > 100; }, 30000));
        QCOMPARE(bluePixels(picture(), laptop), 0);
        const QString shots = qEnvironmentVariable("VANTIRO_SHOT_DIR");
        if (!shots.isEmpty())
            picture().save(shots + "/e2e_device_list.png");
    }

    // The side panel's rename button, on the first row's device: the core
    // stores the note name and the next push carries it.
    void aRenameReachesTheServerInTheNextPush()
    {
        if (!log().contains("count = 2"))
            QSKIP("the list did not show");
        click(793, 175); // "修改备注名" beside "备注名"
        // Typed once the dialog is there: its "OK" is drawn in the accent.
        const auto okShown = [&] {
            const QColor c = testing::meanColourAt(picture(), 476, 331);
            return c.isValid() && c.blue() > c.red() + 80;
        };
        QVERIFY2(waitUntil(okShown, 20000), "no rename dialog");
        instance->run("xdotool", {"key", "ctrl+a"});
        instance->run("xdotool", {"type", "--delay", "30", "Office2"});
        instance->run("xdotool", {"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(testing::readJsonFile(state("peers.json")).value(kOffice).toObject().value("options").toObject().value("alias").toString(),
                                  QStringLiteral("Office2"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!api.pushedBooks.isEmpty()
                                     && AddressBookApi::peerRecord(QJsonDocument::fromJson(api.pushedBooks.last()).object().value("peers").toArray(), kOffice)
                                             .value("alias")
                                         == QStringLiteral("Office2"),
                                 30000);
        // The other record went back as the server had it.
        const QJsonArray peers = QJsonDocument::fromJson(api.pushedBooks.last()).object().value("peers").toArray();
        QCOMPARE(AddressBookApi::peerRecord(peers, kLaptop).value("hostname").toString(), QStringLiteral("laptop"));
        // The list was reloaded and shows the new name beside the device.
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("更新名字"), 10000);
    }

    void cleanupTestCase()
    {
        if (instance)
            instance->stop();
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eDeviceList)
#include "test_e2e_device_list.moc"
