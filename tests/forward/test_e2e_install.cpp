// The program for real under its own X server: "--install" opens the
// installer window, and accepting with every option (the driver confirmed)
// hands " startmenu desktopicon driverCert" and the default folder to the
// core, which records it in its state folder.
#include <QtTest>

#include "xvfb_display.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

class TestE2eInstall : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QProcess installer;
    QTemporaryDir home;
    QProcessEnvironment env;

    QString program() const { return QCoreApplication::applicationDirPath() + "/vantiro"; }

    QString tool(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QJsonArray installCalls()
    {
        QFile f(home.filePath("state/install_calls.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).array();
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("needs Xvfb and xdotool");
        if (!QFile::exists(program()))
            QSKIP("the host runner is not built");
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));
        const QString display = xvfb.display();

        QVERIFY(home.isValid());
        QDir(home.path()).mkpath("runtime");
        QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("HOME", home.path());
        env.insert("TESSARO_STATE_DIR", home.filePath("state"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_STATE_HOME", home.filePath("xstate"));
    }

    void installWithEveryOption()
    {
        installer.setProcessEnvironment(env);
        installer.setProcessChannelMode(QProcess::MergedChannels);
        installer.start(program(), {"--install"});
        QVERIFY(installer.waitForStarted(10000));
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = tool({"search", "--onlyvisible", "--name", "^Vantiro$"}).section('\n', 0, 0)).isEmpty(), 30000);
        // "Accept and Install" has the keyboard; Enter again confirms the
        // driver. Pressed until the core heard of it, as focus may come late.
        QJsonArray calls;
        for (int i = 0; i < 40 && calls.isEmpty(); ++i) {
            tool({"windowfocus", "--sync", window});
            tool({"key", "Return"});
            QTest::qWait(300);
            calls = installCalls();
        }
        QVERIFY2(!calls.isEmpty(), installer.readAll().constData());
        QTest::qWait(1000); // later presses add nothing: the page is installing
        calls = installCalls();
        QCOMPARE(calls.size(), 1);
        const QJsonObject call = calls.first().toObject();
        QCOMPARE(call.value("op").toString(), QString("install_me"));
        QCOMPARE(call.value("options").toString(), QString(" startmenu desktopicon driverCert"));
        QCOMPARE(call.value("path").toString(), home.path() + "/Vantiro");
        const QString shots = qEnvironmentVariable("E2E_SHOTS");
        if (!shots.isEmpty())
            QProcess::execute("sh", {"-c", QStringLiteral("DISPLAY=%1 import -window root '%2/e2e-install.png'").arg(env.value("DISPLAY"), shots)});
    }

    void cleanupTestCase()
    {
        if (installer.state() == QProcess::Running) {
            installer.terminate();
            if (!installer.waitForFinished(5000))
                installer.kill();
            installer.waitForFinished(2000);
        }
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eInstall)
#include "test_e2e_install.moc"
