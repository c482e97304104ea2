// The main window for real under its own X server, over the stand-in core
// and a loopback account server: it shows the stand-in's ID and password,
// its password menu acts on a chosen entry only, it signs in by phone,
// shows the signed-in account, and "连接" with a peer ID opens exactly one
// remote-desktop window process.
#include "json_files.h"
#include "loopback_http_fixture.h"

#include <QTest>

#include "isolated_instance.h"
#include "wait_until.h"
#include "xvfb_display.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

class TestE2eHome : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QTemporaryDir home;
    std::unique_ptr<testing::IsolatedInstance> instance;
    LoopbackHttpFixture server;

    QString program() const { return QCoreApplication::applicationDirPath() + "/vantiro"; }

    // Clicks at a point of the main window (820 x 550, its own title bar).
    void click(int x, int y)
    {
        instance->click(x, y);
        QTest::qWait(300);
    }

    void type(const QString& text)
    {
        instance->run("xdotool", {"type", "--delay", "30", text});
        QTest::qWait(200);
    }

    QString clipboard() { return instance->run("xclip", {"-o", "-selection", "clipboard"}); }

    // The verification method the core keeps.
    QString method() const
    {
        return testing::readJsonFile(home.filePath("state/options.json")).value("verification-method").toString();
    }

    // The open menu of 本设备验证码 (132 wide); empty while none is.
    QString passwordMenu() const
    {
        for (const QString& w : instance->visibleWindows())
            if (instance->query({"getwindowgeometry", w}).contains("Geometry: 132x"))
                return w;
        return {};
    }

    // The edit button beside the password, pressed until its menu is open.
    bool openPasswordMenu()
    {
        return waitUntil(
            [&] {
                instance->click(656, 144);
                return waitUntil([&] { return !passwordMenu().isEmpty(); }, 3000);
            },
            30000);
    }

    // The Set Password dialog, by its "OK" in the accent.
    bool setPasswordShown() const
    {
        const QColor c = testing::meanColourAt(instance->picture(), 467, 355);
        return c.isValid() && c.blue() > c.red() + 80;
    }

private slots:
    void initTestCase()
    {
        for (const char* tool : {"Xvfb", "xdotool", "xclip"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1").arg(tool)));
        if (!QFile::exists(program()))
            QSKIP("the host runner is not built");
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));

        QVERIFY(server.listen());
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        picture.save(&buffer, "PNG");
        LoopbackHttpFixture::Route image;
        image.body = png;
        image.contentType = "image/png";
        server.setRoute("/avatar.png", image);
        server.setRoute("/qr.png", image);
        const QByteArray base = server.url().toString().toUtf8();
        server.setRoute("/api/ewm", LoopbackHttpFixture::json("{\"code\":0,\"msg\":\"\",\"data\":{\"url\":\"" + base + "/qr.png\",\"ewm_id\":5}}"));
        server.setRoute("/api/getToken", LoopbackHttpFixture::json(R"({"code":1,"msg":"not yet","data":null})"));
        server.setRoute("/api/sms", LoopbackHttpFixture::json(R"({"code":0,"msg":"验证码已发送","data":null})"));
        // No charset: the Chinese texts must still come out right.
        server.setRoute("/api/login_phone", LoopbackHttpFixture::json(R"({"code":0,"msg":"登录成功","data":{"token":"e2e-token-7"}})", "application/json"));
        auto profile = LoopbackHttpFixture::json("{\"code\":0,\"msg\":\"ok\",\"data\":{\"uid\":3,\"nickname\":\"端到端\",\"avatar\":\"" + base + "/avatar.png\"}}");
        profile.gzip = true;
        server.setRoute("/api/mem_profile", profile);

        QVERIFY(home.isValid());
        instance = std::make_unique<testing::IsolatedInstance>(program(), home.path(), xvfb.display());
        // The window processes are counted: no spare among them.
        instance->env.insert("VANTIRO_SPARE_WINDOW", "0");
        testing::writeJsonFile(home.filePath("config/vantiro/preferences.json"), {{"account-api-server", QString::fromUtf8(base)}});
        testing::writeJsonFile(home.filePath("config/vantiro/registry.json"),
                               {{"Software\\orlenga", QJsonObject {{"guid", "E2E-GUID"}}}, {"Software\\parvex_win", QJsonObject {{"source", "e2e"}}}});
        testing::writeJsonFile(home.filePath("state/device.json"), {{"id", "135792468"}, {"permanent_password", "e2e-pass1"}});
        testing::writeJsonFile(home.filePath("state/options.json"), {{"verification-method", "use-permanent-password"}});
        QVERIFY(instance->start());
        QVERIFY2(!instance->waitForWindow().isEmpty(), instance->output().constData());
    }

    void showsTheStandInsIdAndPassword()
    {
        // The ID's copy button, pressed again until what it copies holds
        // the password too: the panel reads the password a second after it
        // starts, later on a loaded machine.
        QString copied;
        const auto copiesBoth = [&] {
            instance->click(400, 149);
            return waitUntil([&] { return (copied = clipboard()).contains(QStringLiteral("临时密码：e2e-pass1")); }, 2000);
        };
        QVERIFY2(waitUntil(copiesBoth, 60000), qPrintable(copied));
        QVERIFY2(copied.startsWith(QStringLiteral("设备代码：135 792 468")), qPrintable(copied));
    }

    // The menu of 本设备验证码 acts on a chosen entry only. Closed by Escape
    // or by a press beside it, it changes nothing: the core keeps its
    // method and makes no new code, so the one just given to a peer stays
    // good. The next entry chosen, "修改验证码", asks the core for the
    // permanent password after whatever the closed menu asked of it (the
    // calls go in turn): once its dialog shows, the core's state says what
    // the closed menu did.
    void aDismissedPasswordMenuChangesNothing_data()
    {
        QTest::addColumn<bool>("escape"); // else a press beside the menu
        QTest::newRow("Escape") << true;
        QTest::newRow("a press beside it") << false;
    }
    void aDismissedPasswordMenuChangesNothing()
    {
        QFETCH(bool, escape);
        QCOMPARE(method(), QStringLiteral("use-permanent-password"));
        QVERIFY(openPasswordMenu());
        if (escape)
            instance->run("xdotool", {"key", "Escape"});
        else
            instance->click(420, 420); // the blank page under the connect box
        QVERIFY(waitUntil([&] { return passwordMenu().isEmpty(); }, 30000));

        QVERIFY(openPasswordMenu());
        instance->click(700, 205); // "修改验证码"
        QVERIFY2(waitUntil([&] { return setPasswordShown(); }, 30000), "no Set Password dialog");
        QCOMPARE(method(), QStringLiteral("use-permanent-password"));
        QVERIFY(!instance->output().contains("验证方式 = use-temporary-password"));
        instance->run("xdotool", {"key", "Escape"});
        QVERIFY(waitUntil([&] { return !setPasswordShown(); }, 30000));
    }

    // Chosen, "随机验证码" switches the core to a new temporary code, and
    // the ID's copy carries it.
    void choosingTheRandomCodeMakesANewOne()
    {
        QVERIFY(openPasswordMenu());
        instance->click(700, 175); // "随机验证码"
        QVERIFY(waitUntil([&] { return method() == QStringLiteral("use-temporary-password"); }, 30000));
        QVERIFY(waitUntil([&] { return passwordMenu().isEmpty(); }, 30000));
        QString copied;
        const auto copiesATemporaryCode = [&] {
            instance->click(400, 149);
            return waitUntil(
                [&] {
                    copied = clipboard();
                    const QString code = copied.section(QStringLiteral("临时密码："), 1).section(QLatin1Char(' '), 0, 0);
                    return !code.isEmpty() && code != QStringLiteral("e2e-pass1") && code != QStringLiteral("-");
                },
                2000);
        };
        QVERIFY2(waitUntil(copiesATemporaryCode, 30000), qPrintable(copied));
    }

    void signsInByPhone()
    {
        click(100, 240); // "登录/注册"
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/api/ewm").size(), 1, 10000);
        click(485, 113); // "手机号登录"
        click(350, 191);
        type("13800000000");
        click(533, 191); // "发送验证码"
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/api/sms").size(), 1, 10000);
        QCOMPARE(server.requestsTo("/api/sms")[0].query.queryItemValue("phone"), QStringLiteral("13800000000"));
        QCOMPARE(server.requestsTo("/api/sms")[0].query.queryItemValue("device_code"), QStringLiteral("E2E-GUID"));
        click(350, 259);
        type("5173");
        click(410, 327); // "登录"
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/api/mem_profile").size(), 1, 10000);
        QCOMPARE(server.requestsTo("/api/login_phone")[0].query.queryItemValue("mac_code"), QStringLiteral("5173"));
        QCOMPARE(server.requestsTo("/api/mem_profile")[0].query.queryItemValue("token"), QStringLiteral("e2e-token-7"));
        // The signed-in panel loads the profile's avatar.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/avatar.png").size(), 1, 10000);
        QTest::qWait(500);
        const QByteArray log = instance->output();
        QVERIFY2(!log.contains("e2e-token-7") && !log.contains("5173") && !log.contains("13800000000"),
                 "the token, the code and the phone number reach no debug line");
    }

    void connectOpensOneRemoteWindow()
    {
        if (server.requestsTo("/avatar.png").isEmpty())
            QSKIP("not signed in");
        click(420, 273); // the ID field
        type("987 654 321");
        click(713, 273); // "连接"
        QTRY_COMPARE_WITH_TIMEOUT(instance->children().size(), 1, 30000);
        const QString title = QString::fromUtf8("987654321 - 远程桌面 - Vantiro");
        QTRY_VERIFY_WITH_TIMEOUT(!instance->query({"search", "--name", "^" + QRegularExpression::escape(title) + "$"}).isEmpty(), 30000);
        QTest::qWait(1500); // nothing more may appear
        QCOMPARE(instance->children().size(), 1);
    }

    void cleanupTestCase()
    {
        if (instance)
            instance->stop();
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eHome)
#include "test_e2e_home.moc"
