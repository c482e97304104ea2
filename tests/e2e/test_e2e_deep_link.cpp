#include <QTest>

#include "isolated_instance.h"
#include "wait_until.h"
#include "xvfb_display.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// The program for real under its own X server: a deep link given to the
// main instance opens exactly one remote-desktop window process, a link
// given to a second start goes to the running main instance, and one too
// long for it ends the second start with a message; once settled, a main
// instance opens a link's window in the spare process it keeps.
class TestE2eDeepLink : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb {QSize(1920, 1080)};
    QTemporaryDir home;
    std::unique_ptr<testing::IsolatedInstance> instance;

    QString program() const { return QCoreApplication::applicationDirPath() + "/vantiro"; }

    // Window ids whose title is exactly `title`, shown or not.
    QStringList windowsTitled(const QString& title)
    {
        return instance->query({"search", "--name", "^" + QRegularExpression::escape(title) + "$"}).split('\n', Qt::SkipEmptyParts);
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
        instance = std::make_unique<testing::IsolatedInstance>(program(), home.path(), xvfb.display());
        instance->env.remove("QT_XCB_GL_INTEGRATION"); // left to the runner
        // The window processes are counted: no spare among them.
        instance->env.insert("VANTIRO_SPARE_WINDOW", "0");
    }

    void linkOpensOneRemoteWindow()
    {
        QVERIFY(instance->start({"brisko://connect/123456789"}));
        const QString title = QString::fromUtf8("123456789 - 远程桌面 - Vantiro");
        QTRY_COMPARE_WITH_TIMEOUT(windowsTitled(title).size(), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(instance->children().size(), 1, 30000);
        QTest::qWait(1500); // nothing more may appear
        QCOMPARE(windowsTitled(title).size(), 1);
        QCOMPARE(instance->children().size(), 1);
    }

    // Nothing paints with OpenGL: no window process loads the xcb GL
    // integration unless the user asks for one, and what the main instance
    // starts gets the environment the user gave it.
    void noWindowLoadsTheGlIntegration()
    {
        if (!instance->running())
            QFAIL("the main instance is not running");
        const QList<int> children = instance->children();
        QVERIFY(!children.isEmpty());
        for (int pid : children + QList<int> {int(instance->pid())}) {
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
        QVERIFY2(instance->running(), "the main instance is not running");
        QProcess second;
        second.setProcessEnvironment(instance->env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(program(), {"brisko://connect/987654321?password=s3cr3t-pw"});
        QVERIFY(second.waitForFinished(30000));
        const QByteArray secondLog = second.readAll();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The main instance took the link; with sessions in tabs it goes to
        // the open remote window, so no second window process appears.
        QTRY_VERIFY_WITH_TIMEOUT(instance->output().contains("A uri was received: brisko://connect/987654321"), 30000);
        QTest::qWait(1500); // nothing more may appear
        QCOMPARE(instance->children().size(), 1);
        // The password travelled with the link but was printed nowhere.
        QVERIFY(!instance->output().contains("s3cr3t-pw"));
        QVERIFY(!secondLog.contains("s3cr3t-pw"));
    }

    // A link the main instance cannot take ends the second start with a
    // message; it never stays as a second main instance.
    void secondStartWithAnOverLongLinkEnds()
    {
        QVERIFY2(instance->running(), "the main instance is not running");
        const int childrenBefore = instance->children().size();
        QProcess second;
        second.setProcessEnvironment(instance->env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(program(), {"brisko://connect/123456789?switch_uuid=" + QString(70 * 1024, 'u')});
        const bool ended = second.waitForFinished(30000);
        if (!ended)
            second.kill();
        QVERIFY2(ended, "the second start did not end");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(second.readAll().contains("The link is too long"), "no message says why");
        QVERIFY(instance->running());
        QTest::qWait(1500); // nothing more may appear
        QCOMPARE(instance->children().size(), childrenBefore);
        QVERIFY(!instance->output().contains("A uri was received: brisko://connect/123456789?switch_uuid=uuu"));
    }

    // A main instance that settled keeps a spare window process; a link
    // then opens its window in that process, which shows the session the
    // link named, and the next spare follows. The spare ends with the main
    // instance.
    void aLinkOpensItsWindowInTheSpare()
    {
        if (instance)
            instance->stop();
        QTemporaryDir spareHome;
        QVERIFY(spareHome.isValid());
        testing::IsolatedInstance main(program(), spareHome.path(), xvfb.display());
        main.env.remove("QT_XCB_GL_INTEGRATION");
        main.env.insert("TESSARO_SIM_PEER", "1");
        QVERIFY(main.start());
        QVERIFY2(!main.waitForWindow().isEmpty(), main.output().constData());
        const auto spareOf = [&](qint64 parent) {
            for (int pid : testing::childrenOf(parent, program())) {
                QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
                if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "vantiro-spare")
                    return pid;
            }
            return 0;
        };
        int spare = 0;
        QVERIFY2(waitUntil([&] { return (spare = spareOf(main.pid())) > 0; }, 60000), main.output().constData());
        // It is named so once its start is done: what it drew ahead made no
        // window of its own, shown or hidden, that would have flashed on a
        // desktop.
        QCOMPARE(main.query({"search", "--pid", QString::number(spare)}), QString());

        QProcess second;
        second.setProcessEnvironment(main.env);
        second.start(program(), {"brisko://connect/123456789"});
        QVERIFY(second.waitForFinished(30000));
        const QString title = QString::fromUtf8("123456789 - 远程桌面 - Vantiro");
        QStringList windows;
        QVERIFY2(waitUntil([&] { return !(windows = main.query({"search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(title) + "$"}).split('\n', Qt::SkipEmptyParts)).isEmpty(); }, 60000),
                 main.output().constData());
        QCOMPARE(main.query({"getwindowpid", windows.value(0)}).toInt(), spare);
        // Its core runs the session the link named.
        QVERIFY(waitUntil([&] { return !main.simSessions(1).isEmpty(); }, 30000));
        int next = 0;
        QVERIFY(waitUntil([&] { return (next = spareOf(main.pid())) > 0 && next != spare; }, 60000));

        main.stop();
        QVERIFY(waitUntil([&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(next));
            return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        }));
        QVERIFY(!main.output().contains("no usable hand-over"));
    }

    void cleanupTestCase()
    {
        if (instance)
            instance->stop();
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eDeepLink)
#include "test_e2e_deep_link.moc"
