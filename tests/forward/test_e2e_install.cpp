// The program for real under its own X server: "--install" opens the
// installer window, and accepting with every option (the driver confirmed)
// hands " startmenu desktopicon driverCert" and the default folder to the
// core, which records it in its state folder.
#include <QTest>

#include "isolated_instance.h"
#include "xvfb_display.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

class TestE2eInstall : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QTemporaryDir home;
    std::unique_ptr<testing::IsolatedInstance> installer;

    QString program() const { return QCoreApplication::applicationDirPath() + "/vantiro"; }

    QString tool(const QStringList& args) { return installer->run("xdotool", args); }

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
        QVERIFY(home.isValid());
        installer = std::make_unique<testing::IsolatedInstance>(program(), home.path(), xvfb.display());
    }

    void installWithEveryOption()
    {
        QVERIFY(installer->start({"--install"}));
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = installer->largestWindow()).isEmpty(), 60000);
        // "Accept and Install" has the keyboard; Enter again confirms the
        // driver. Pressed until the core heard of it, as focus may come late
        // (without --sync, which waits for the focus for ever when the window
        // is remapped meanwhile).
        QJsonArray calls;
        for (int i = 0; i < 40 && calls.isEmpty(); ++i) {
            tool({"windowfocus", window});
            tool({"key", "Return"});
            QTest::qWait(300);
            calls = installCalls();
        }
        QVERIFY2(!calls.isEmpty(), installer->output().constData());
        QTest::qWait(1000); // later presses add nothing: the page is installing
        calls = installCalls();
        QCOMPARE(calls.size(), 1);
        const QJsonObject call = calls.first().toObject();
        QCOMPARE(call.value("op").toString(), QString("install_me"));
        QCOMPARE(call.value("options").toString(), QString(" startmenu desktopicon driverCert"));
        QCOMPARE(call.value("path").toString(), home.path() + "/Vantiro");
        const QString shots = qEnvironmentVariable("E2E_SHOTS");
        if (!shots.isEmpty())
            installer->run("import", {"-window", "root", shots + "/e2e-install.png"});
    }

    void cleanupTestCase()
    {
        if (installer)
            installer->stop();
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eInstall)
#include "test_e2e_install.moc"
