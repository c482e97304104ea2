// The main window for real under its own X server, from a program folder
// of its own with a stand-in updater beside it, over the stand-in core and
// a loopback configuration and account server: the server set-up reaches
// the core, the update check offers the package, and "确定" starts the
// stand-in `Update` with the program's path and the package address, after
// which the main instance ends.
#include "json_files.h"
#include "loopback_http_fixture.h"

#include <QTest>

#include "isolated_instance.h"
#include "wait_until.h"
#include "xvfb_display.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

class TestE2eUpdate : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QTemporaryDir home;
    std::unique_ptr<testing::IsolatedInstance> instance;
    LoopbackHttpFixture server;
    QString folder; // the program folder

    QString built(const QString& name) const { return QCoreApplication::applicationDirPath() + "/" + name; }
    QString program() const { return folder + "/vantiro"; }

    // Whether the update panel is drawn: its button's accent left of the
    // text, in the middle of the window.
    bool panelShown()
    {
        const QColor c = testing::meanColourAt(instance->picture(), 375, 331);
        return c.isValid() && c.blue() > c.red() + 80;
    }

    QString optionsText() const
    {
        QFile f(home.filePath("state/options.json"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("needs %1").arg(tool)));
        for (const char* file : {"vantiro", "libdeskui.so", "libtessaro.so", "updater_standin_update"})
            if (!QFile::exists(built(file)))
                QSKIP(qPrintable(QStringLiteral("%1 is not built").arg(file)));
        QVERIFY(home.isValid());

        // The updater is looked for beside the running program only, so the
        // program runs from a folder of its own (a copy: the path of a
        // symbolic link would lead back to the build folder).
        folder = home.filePath("program");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(built("vantiro"), program()));
        QVERIFY(QFile::link(built("libdeskui.so"), folder + "/libdeskui.so"));
        QVERIFY(QFile::link(built("libtessaro.so"), folder + "/libtessaro.so"));
        QVERIFY(QFile::copy(built("updater_standin_update"), folder + "/Update"));
        for (const QString& f : {program(), folder + "/Update"})
            QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));
        instance = std::make_unique<testing::IsolatedInstance>(program(), home.path(), xvfb.display());

        QVERIFY(server.listen());
        const QByteArray base = server.url().toString().toUtf8();
        server.setRoute("/api/config", LoopbackHttpFixture::json(R"({"list":[{"IP":" 127.0.0.1:21116 ","Key":"e2e-key"}]})"));
        server.setRoute("/api/report/online", LoopbackHttpFixture::json(R"({"code":0,"msg":"ok","data":null})"));
        server.setRoute("/api/config/update",
                        LoopbackHttpFixture::json("{\"code\":0,\"msg\":\"\",\"data\":{\"url\":\"" + base
                                                  + "/pack.zip\",\"ver\":\"9.9.9\",\"force_upgrade\":true,\"updateDetails\":\"e2e\"}}"));

        testing::writeJsonFile(home.filePath("config/vantiro/preferences.json"),
                               {{"account-api-server", QString::fromUtf8(base)}, {"config-server", QString::fromUtf8(base)}});
        testing::writeJsonFile(home.filePath("config/vantiro/registry.json"),
                               {{"Software\\orlenga", QJsonObject {{"guid", "E2E-GUID"}}}, {"Software\\parvex_win", QJsonObject {{"source", "e2e"}}}});
        testing::writeJsonFile(home.filePath("state/device.json"), {{"id", "135792468"}});
        testing::writeJsonFile(home.filePath("state/options.json"), {{"relay-server", "relay.old"}});
        QVERIFY(instance->start());
        QVERIFY(!instance->waitForWindow().isEmpty());
    }

    void serverConfigurationReachesTheCore()
    {
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/api/config").size(), 1, 20000);
        // The four options are written one after another: wait for the last.
        QTRY_VERIFY_WITH_TIMEOUT(optionsText().contains("127.0.0.1:21116") && optionsText().contains("e2e-key"), 10000);
        const QJsonObject options = QJsonDocument::fromJson(optionsText().toUtf8()).object();
        QCOMPARE(options.value("custom-rendezvous-server").toString(), QStringLiteral("127.0.0.1:21116"));
        QCOMPARE(options.value("key").toString(), QStringLiteral("e2e-key"));
        QCOMPARE(options.value("relay-server").toString(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/api/report/online").size(), 1, 10000);
    }

    void acceptedUpdateHandsOverToTheUpdater()
    {
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/api/config/update").size(), 1, 20000);
        // "确定", the panel's one button, centred below the offer. The panel
        // comes a while after the answer, later on a loaded machine, and a
        // press before it is lost: pressed again until the updater has been
        // started.
        const QString argsFile = folder + "/update_args.txt";
        const QString shots = qEnvironmentVariable("VANTIRO_SHOT_DIR");
        bool shot = shots.isEmpty();
        const auto started = [&] {
            if (!shot && panelShown()) {
                instance->run("import", {"-window", "root", shots + "/e2e_update_panel.png"});
                shot = true;
            }
            instance->click(410, 331);
            return waitUntil([&] { return QFile::exists(argsFile); }, 2000);
        };
        QVERIFY2(waitUntil(started, 60000), "the updater was not started");
        QFile f(folder + "/update_args.txt");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(args, (QStringList {program(), server.url().toString() + "/pack.zip"}));
        // The instance may well have ended already.
        QProcess& main = instance->process();
        main.waitForFinished(20000);
        QVERIFY2(main.state() == QProcess::NotRunning,
                 qPrintable("the main instance did not end once the updater started:\n" + QString::fromUtf8(instance->output().right(3000))));
        QCOMPARE(main.exitStatus(), QProcess::NormalExit);
        QCOMPARE(main.exitCode(), 0);
    }

    void cleanupTestCase()
    {
        if (instance)
            instance->stop();
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eUpdate)
#include "test_e2e_update.moc"
