// The main window for real under its own X server, from a program folder
// of its own with a stand-in updater beside it, over the stand-in core and
// a loopback configuration and account server: the server set-up reaches
// the core, the update check offers the package, and "确定" starts the
// stand-in `Update` with the program's path and the package address, after
// which the main instance ends.
#include "loopback_http_fixture.h"

#include <QtTest>

#include "xvfb_display.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

class TestE2eUpdate : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QProcess mainInstance;
    QTemporaryDir home;
    QString display;
    QProcessEnvironment env;
    LoopbackHttpFixture server;
    QString windowId;
    QString folder; // the program folder

    QString built(const QString& name) const { return QCoreApplication::applicationDirPath() + "/" + name; }
    QString program() const { return folder + "/vantiro"; }

    QString run(const QString& tool, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    void click(int x, int y)
    {
        run("xdotool", {"mousemove", "--window", windowId, QString::number(x), QString::number(y), "click", "1"});
        QTest::qWait(300);
    }

    static void writeJson(const QString& path, const QJsonObject& o)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(o).toJson());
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
        display = xvfb.display();

        QVERIFY(server.listen());
        const QByteArray base = server.url().toString().toUtf8();
        server.setRoute("/api/config", LoopbackHttpFixture::json(R"({"list":[{"IP":" 127.0.0.1:21116 ","Key":"e2e-key"}]})"));
        server.setRoute("/api/report/online", LoopbackHttpFixture::json(R"({"code":0,"msg":"ok","data":null})"));
        server.setRoute("/api/config/update",
                        LoopbackHttpFixture::json("{\"code\":0,\"msg\":\"\",\"data\":{\"url\":\"" + base
                                                  + "/pack.zip\",\"ver\":\"9.9.9\",\"force_upgrade\":true,\"updateDetails\":\"e2e\"}}"));

        QDir(home.path()).mkpath("runtime");
        QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeJson(home.filePath("config/vantiro/preferences.json"),
                  {{"account-api-server", QString::fromUtf8(base)}, {"config-server", QString::fromUtf8(base)}});
        writeJson(home.filePath("config/vantiro/registry.json"),
                  {{"Software\\orlenga", QJsonObject {{"guid", "E2E-GUID"}}}, {"Software\\parvex_win", QJsonObject {{"source", "e2e"}}}});
        writeJson(home.filePath("state/device.json"), {{"id", "135792468"}});
        writeJson(home.filePath("state/options.json"), {{"relay-server", "relay.old"}});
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

        mainInstance.setProcessEnvironment(env);
        mainInstance.setProcessChannelMode(QProcess::MergedChannels);
        mainInstance.start(program(), QStringList());
        QVERIFY(mainInstance.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!(windowId = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(mainInstance.processId())})
                                                  .section('\n', 0, 0))
                                      .isEmpty(),
                                 30000);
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
        QTest::qWait(1000); // the panel is drawn
        const QString shots = qEnvironmentVariable("VANTIRO_SHOT_DIR");
        if (!shots.isEmpty())
            run("import", {"-window", "root", shots + "/e2e_update_panel.png"});
        // "确定", the panel's one button, centred below the offer. A loaded
        // machine may draw the panel after the click, so it is clicked again
        // until the updater has been started.
        const QString argsFile = folder + "/update_args.txt";
        for (int i = 0; i < 10 && !QFile::exists(argsFile); ++i) {
            click(410, 331);
            for (int w = 0; w < 20 && !QFile::exists(argsFile); ++w)
                QTest::qWait(100);
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsFile), 20000);
        QFile f(folder + "/update_args.txt");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(args, (QStringList {program(), server.url().toString() + "/pack.zip"}));
        // The instance may well have ended already.
        mainInstance.waitForFinished(20000);
        QVERIFY2(mainInstance.state() == QProcess::NotRunning,
                 qPrintable("the main instance did not end once the updater started:\n" + QString::fromUtf8(mainInstance.readAll().right(3000))));
        QCOMPARE(mainInstance.exitStatus(), QProcess::NormalExit);
        QCOMPARE(mainInstance.exitCode(), 0);
    }

    void cleanupTestCase()
    {
        if (mainInstance.state() == QProcess::Running) {
            mainInstance.terminate();
            if (!mainInstance.waitForFinished(5000))
                mainInstance.kill();
            mainInstance.waitForFinished(2000);
        }
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eUpdate)
#include "test_e2e_update.moc"
