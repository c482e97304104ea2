// A second start of the program over real processes: with a main instance
// running it hands over and ends before it starts a core or opens anything;
// with none it becomes the main instance.
#include "link_instance_channel.h"
#include "wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kVantiro = QStringLiteral(VANTIRO_PATH);

// Everything in the folder, sockets included, recursively.
QStringList entriesUnder(const QString& dir)
{
    QStringList out;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        out << f.absoluteFilePath();
        if (f.isDir())
            out << entriesUnder(f.absoluteFilePath());
    }
    return out;
}

// Running processes of the host runner whose parent is `parent`.
int runnersStartedBy(qint64 parent)
{
    int n = 0;
    const QString exe = QFileInfo(kVantiro).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString s = QString::fromUtf8(stat.readAll());
        const QStringList fields = s.mid(s.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() < 2 || fields[0] == QLatin1String("Z") || fields[1].toLongLong() != parent)
            continue;
        if (QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).canonicalFilePath() == exe)
            ++n;
    }
    return n;
}

} // namespace

class TestSecondStart : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    QString runtime_;

    void stop(QProcess& p)
    {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(5000))
            p.kill();
        p.waitForFinished(2000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        runtime_ = home_.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime_));
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // This process and the program it starts agree on the link socket.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(home_.filePath(QStringLiteral("state"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath(QStringLiteral("data"))));
        qputenv("XDG_STATE_HOME", QFile::encodeName(home_.filePath(QStringLiteral("xstate"))));
    }

    // This test is the running main instance: it takes the hand-overs. A
    // plain second start ends before its application or UI module exists
    // (the module prints the launch arguments first); one with Qt's own
    // options hands over from the module, once Qt has taken them out.
    void whileAMainInstanceRuns_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<QStringList>>("handedOver");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("throughModule");
        using Got = QList<QStringList>;
        QTest::newRow("none") << QStringList {} << Got {QStringList {}} << 0 << false;
        QTest::newRow("upper case") << QStringList {"BRISKO://connect/123456789"}
                                    << Got {{"BRISKO://connect/123456789"}} << 0 << false;
        QTest::newRow("link") << QStringList {"brisko://connect/123456789?password=s3cr3t-pw"}
                              << Got {{"brisko://connect/123456789?password=s3cr3t-pw"}} << 0 << false;
        QTest::newRow("arguments") << QStringList {"--connect", "42"} << Got {{"--connect", "42"}} << 0 << false;
        QTest::newRow("no link") << QStringList {"--something"} << Got {QStringList {}} << 0 << false;
        QTest::newRow("qt option") << QStringList {"-platform", "offscreen", "brisko://connect/123456789?password=s3cr3t-pw"}
                                   << Got {{"brisko://connect/123456789?password=s3cr3t-pw"}} << 0 << true;
        // Refused by the sender: the message says why, and no second main
        // instance starts.
        QTest::newRow("over-long link")
            << QStringList {"brisko://connect/1?switch_uuid=" + QString(LinkInstanceChannel::kMaxMessageBytes, 'u')}
            << Got {} << 1 << false;
    }

    void whileAMainInstanceRuns()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<QStringList>, handedOver);
        QFETCH(int, exitCode);
        QFETCH(bool, throughModule);
        LinkInstanceChannel channel;
        QVERIFY(channel.listen());
        QList<QStringList> got;
        connect(&channel, &LinkInstanceChannel::linkReceived, this, [&](const QStringList& a) { got << a; });
        const QStringList before = entriesUnder(runtime_);

        QProcess second;
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(kVantiro, args);
        QVERIFY(second.waitForStarted(10000));
        // The event loop turns while it waits, so that the hand-over is taken.
        const bool ended = waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000);
        const QByteArray out = second.readAll();
        if (!ended)
            stop(second);
        QVERIFY2(ended, out.constData());
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), exitCode);
        QCOMPARE(got, handedOver);
        if (exitCode != 0)
            QVERIFY2(out.contains("too long"), out.constData());
        QCOMPARE(out.contains("launch args: "), throughModule);
        // Neither a core nor a kit socket nor anything else of its own.
        QVERIFY2(!out.contains("initializing FFI"), out.constData());
        QVERIFY2(!out.contains("_globalFFI init"), out.constData());
        QVERIFY(!out.contains("s3cr3t-pw"));
        QCOMPARE(entriesUnder(runtime_), before);
        channel.stop();
    }

    void whileNoneRuns_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("sessionWindows");
        QTest::newRow("none") << QStringList {} << 0;
        QTest::newRow("upper case") << QStringList {"BRISKO://connect/123456789"} << 1;
    }

    void whileNoneRuns()
    {
        QFETCH(QStringList, args);
        QFETCH(int, sessionWindows);
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(kVantiro, args);
        QVERIFY(first.waitForStarted(10000));
        // It becomes the main instance: it takes the links of later starts.
        const bool listening = waitUntil([&] {
            QLocalSocket probe;
            probe.connectToServer(LinkInstanceChannel::defaultServerName());
            return probe.waitForConnected(200) && first.state() == QProcess::Running;
        });
        const bool windows = waitUntil([&] { return runnersStartedBy(first.processId()) == sessionWindows; });
        const bool stillRunning = first.state() == QProcess::Running;
        stop(first);
        QVERIFY(listening);
        QVERIFY(windows);
        QVERIFY(stillRunning);
    }
};

QTEST_GUILESS_MAIN(TestSecondStart)
#include "test_second_start.moc"
