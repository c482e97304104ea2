#include <QtTest>

#include "xvfb_display.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// The connection-manager instance for real under its own X server, with a
// simulated client of the stand-in core: the card appears, the user's
// clicks reach the core, chat goes both ways and the window goes when the
// client has left.
class TestE2eConnectionManager : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    QProcess cm;
    QTemporaryDir home;
    QString display;
    QProcessEnvironment env;
    QByteArray log;

    QString program(const QString& name) const { return QCoreApplication::applicationDirPath() + "/" + name; }

    QString run(const QString& tool, const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    bool sim(const QJsonObject& message)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program("tessaro-sim"), {QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact))});
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }

    // What the simulated core was asked for so far.
    QStringList coreCalls()
    {
        QFile f(home.filePath("state/sim_clients.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).object().value("calls").toArray())
            out << v.toString();
        return out;
    }

    QString cmWindow() { return run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(cm.processId())}).section('\n', -1); }

    // A click at a point of the window, in its own coordinates.
    void clickAt(int x, int y)
    {
        const QString w = cmWindow();
        QVERIFY(!w.isEmpty());
        run("xdotool", {"mousemove", "--window", w, QString::number(x), QString::number(y), "click", "1"});
    }

    QByteArray readLog() { return log += cm.readAll(); }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("needs Xvfb and xdotool");
        if (!QFile::exists(program("vantiro")) || !QFile::exists(program("tessaro-sim")))
            QSKIP("the host runner is not built");
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));
        display = xvfb.display();
        QVERIFY(home.isValid());
        QDir(home.path()).mkpath("runtime");
        QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("TESSARO_STATE_DIR", home.filePath("state"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_STATE_HOME", home.filePath("xstate"));
    }

    void clientComesAcceptedChatsAndLeaves()
    {
        cm.setProcessEnvironment(env);
        cm.setProcessChannelMode(QProcess::MergedChannels);
        cm.start(program("vantiro"), {"--cm"});
        QVERIFY(cm.waitForStarted(10000));
        // The instance is on the bus once its core runs.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(home.filePath("state/bus")).entryList({"*-cm.sock"}, QDir::System).isEmpty(), 10000);

        QVERIFY(sim({{"sim", "add_client"}, {"id", 7}, {"authorized", false}, {"name", "Alice"}, {"peer_id", "123456789"}}));
        QTRY_VERIFY_WITH_TIMEOUT(!cmWindow().isEmpty(), 10000);
        QTest::qWait(500); // the card is laid out

        // A press right after the remote side moved the pointer is not the
        // user's: it does nothing.
        QVERIFY(sim({{"sim", "remote_input"}, {"ago_ms", -2000}}));
        clickAt(80, 464); // "Accept" at the bottom left of the 300 x 490 card
        QTest::qWait(1000);
        QVERIFY(!coreCalls().contains("cm_login_res 7 true"));
        QVERIFY(sim({{"sim", "remote_input"}, {"ago_ms", 60000}}));
        clickAt(80, 464);
        QTRY_VERIFY_WITH_TIMEOUT(coreCalls().contains("cm_login_res 7 true"), 10000);
        QTest::qWait(300);

        // The privilege board of the authorised client: chat, keyboard, ...
        clickAt(97, 101);
        QTRY_VERIFY_WITH_TIMEOUT(coreCalls().contains("cm_switch_permission 7 keyboard false"), 10000);

        // Chat from the client opens the side page; the answer goes back
        // and the echo arrives.
        QVERIFY(sim({{"sim", "chat"}, {"id", 7}, {"text", "hello"}}));
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("chat message from 123456789 (connection 7)"), 10000);
        QTest::qWait(500);
        clickAt(200, 433); // the chat input, left of the card
        run("xdotool", {"type", "--delay", "20", "  hi there "});
        run("xdotool", {"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(coreCalls().contains("cm_send_chat 7 hi there"), 10000);
        log.clear();
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("chat message from 123456789 (connection 7)"), 10000);

        // The core drops the client without an event: the next check
        // reloads the empty list, and the 13th empty check closes the window.
        QVERIFY(sim({{"sim", "remove_client"}, {"id", 7}, {"close", true}, {"silent", true}}));
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("clients not match!"), 5000);
        QVERIFY(cm.waitForFinished(15000));
        QCOMPARE(cm.exitStatus(), QProcess::NormalExit);
        readLog();
        QVERIFY2(!log.contains("hi there"), "chat texts stay out of the log");
    }

    void cleanupTestCase()
    {
        if (cm.state() == QProcess::Running) {
            cm.terminate();
            if (!cm.waitForFinished(5000))
                cm.kill();
        }
        xvfb.stop();
    }
};

QTEST_GUILESS_MAIN(TestE2eConnectionManager)
#include "test_e2e_connection_manager.moc"
