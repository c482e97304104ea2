#include <QtTest>

#include "child_processes.h"
#include "xvfb_display.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

// The program for real under its own X server: a deep link given to the
// main instance opens exactly one remote-desktop window process, and a link
// given to a second start goes to the running main instance.
class TestE2eDeepLink : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb {QSize(1920, 1080)};
    QProcess mainInstance;
    QTemporaryDir home;
    QString display;
    QProcessEnvironment env;

    QString program() const { return QCoreApplication::applicationDirPath() + "/vantiro"; }

    // Window ids whose title is exactly `title`, shown or not.
    QStringList windowsTitled(const QString& title)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("xdotool", {"search", "--name", "^" + QRegularExpression::escape(title) + "$"});
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QList<int> childrenOf(qint64 parent) const { return testing::childrenOf(parent, program()); }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("needs Xvfb and xdotool");
        if (!QFile::exists(program()))
            QSKIP("the host runner is not built");
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));
        display = xvfb.display();

        QVERIFY(home.isValid());
        QDir(home.path()).mkpath("runtime");
        QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("QT_XCB_GL_INTEGRATION"); // left to the runner
        env.insert("TESSARO_STATE_DIR", home.filePath("state"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_STATE_HOME", home.filePath("xstate"));
    }

    void linkOpensOneRemoteWindow()
    {
        mainInstance.setProcessEnvironment(env);
        mainInstance.setProcessChannelMode(QProcess::MergedChannels);
        mainInstance.start(program(), {"brisko://connect/123456789"});
        QVERIFY(mainInstance.waitForStarted(10000));
        const QString title = QString::fromUtf8("123456789 - 远程桌面 - Vantiro");
        QTRY_COMPARE_WITH_TIMEOUT(windowsTitled(title).size(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(childrenOf(mainInstance.processId()).size(), 1, 10000);
        QTest::qWait(1500); // nothing more may appear
        QCOMPARE(windowsTitled(title).size(), 1);
        QCOMPARE(childrenOf(mainInstance.processId()).size(), 1);
    }

    // Nothing paints with OpenGL: no window process loads the xcb GL
    // integration unless the user asks for one, and what the main instance
    // starts gets the environment the user gave it.
    void noWindowLoadsTheGlIntegration()
    {
        if (mainInstance.state() != QProcess::Running)
            QFAIL("the main instance is not running");
        const QList<int> children = childrenOf(mainInstance.processId());
        QVERIFY(!children.isEmpty());
        for (int pid : children + QList<int> {int(mainInstance.processId())}) {
            QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
            QVERIFY(maps.open(QIODevice::ReadOnly));
            QVERIFY2(!maps.readAll().contains("xcbglintegrations"), qPrintable(QString::number(pid)));
        }
        for (int pid : children) {
            QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
            QVERIFY(environ.open(QIODevice::ReadOnly));
            QVERIFY(!environ.readAll().contains("QT_XCB_GL_INTEGRATION="));
        }
    }

    void secondStartHandsItsLinkToTheMainInstance()
    {
        QVERIFY2(mainInstance.state() == QProcess::Running, "the main instance is not running");
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(program(), {"brisko://connect/987654321?password=s3cr3t-pw"});
        QVERIFY(second.waitForFinished(30000));
        const QByteArray secondLog = second.readAll();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The main instance took the link; with sessions in tabs it goes to
        // the open remote window, so no second window process appears.
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT((log += mainInstance.readAll()).contains("A uri was received: brisko://connect/987654321"), 10000);
        QTest::qWait(1500);
        QCOMPARE(childrenOf(mainInstance.processId()).size(), 1);
        // The password travelled with the link but was printed nowhere.
        log += mainInstance.readAll();
        QVERIFY(!log.contains("s3cr3t-pw"));
        QVERIFY(!secondLog.contains("s3cr3t-pw"));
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

QTEST_GUILESS_MAIN(TestE2eDeepLink)
#include "test_e2e_deep_link.moc"
