/*
 * Checks the event bus shared by separate instances. Each test starts bus_listener child processes
 * that print "ready" and then one JSON event per line. It drives the bus through
 * platformFFI().ffiBind calls and compares what each listener heard. initTestCase points the state
 * directory at a temporary folder before initialising the platform layer, and the children inherit
 * that environment, so every instance uses the same bus folder. Each test waits for every
 * listener's "ready" before sending, so no event goes out before a listener can hear it.
 */
#include "platform_ffi_access.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each listener is a separate process, as every window instance is.
class Listener {
public:
    // The role is the first argument; the window id is appended only when it is non-negative.
    Listener(const QString& role, int windowId = -1)
    {
        QStringList args {role};
        if (windowId >= 0)
            args << QString::number(windowId);
        // Only stdout is read as the event stream; stderr goes straight to the test's own stderr,
        // so it never mixes into the lines.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bus_listener"), args);
    }
    ~Listener()
    {
        // Kill then wait, so the child is gone before the next test starts its own listeners.
        process.kill();
        process.waitForFinished();
    }
    // The next line the listener printed, waiting up to 20 s.
    QByteArray nextLine()
    {
        QElapsedTimer t;
        t.start();
        // Polls in 200 ms slices; on timeout readLine gives an empty array, so the caller's
        // comparison fails rather than hangs.
        while (!process.canReadLine() && t.elapsed() < 20000)
            process.waitForReadyRead(200);
        return process.readLine().trimmed();
    }
    // A line that is not a JSON object gives an empty object, whose fields read as empty strings.
    QJsonObject nextEvent() { return QJsonDocument::fromJson(nextLine()).object(); }
    QProcess process;
};

template <class T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

class TstInstanceBus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_state.isValid());
        // Set before init so the bus folder lands inside the temporary directory, which
        // busFolderIsOwnerOnly inspects.
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(m_state.path()));
        QCoro::waitFor(platformFFI().init(QStringLiteral("cm")));
    }

    void themeReachesEveryOtherInstance()
    {
        Listener main(QStringLiteral("main"));
        Listener remote(QStringLiteral("remote"), 3);
        QCOMPARE(main.nextLine(), QByteArray("ready"));
        QCOMPARE(remote.nextLine(), QByteArray("ready"));

        QCoro::waitFor(platformFFI().ffiBind.mainChangeTheme(QStringLiteral("dark")));
        for (Listener* l : {&main, &remote}) {
            const QJsonObject e = l->nextEvent();
            QCOMPARE(e.value(QStringLiteral("name")).toString(), QStringLiteral("theme"));
            QCOMPARE(e.value(QStringLiteral("dark")).toString(), QStringLiteral("dark"));
        }
    }

    void linkGoesToOneMainInstanceOnly()
    {
        Listener main(QStringLiteral("main"));
        Listener remote(QStringLiteral("remote"), 4);
        QCOMPARE(main.nextLine(), QByteArray("ready"));
        QCOMPARE(remote.nextLine(), QByteArray("ready"));

        QCoro::waitFor(platformFFI().ffiBind.sendUrlScheme(QStringLiteral("brisko://connect/123456789")));
        const QJsonObject e = main.nextEvent();
        QCOMPARE(e.value(QStringLiteral("name")).toString(), QStringLiteral("on_url_scheme_received"));
        QCOMPARE(e.value(QStringLiteral("url")).toString(), QStringLiteral("brisko://connect/123456789"));

        // The session window did not get the link: the next thing it hears
        // is the theme sent after it.
        QCoro::waitFor(platformFFI().ffiBind.mainChangeTheme(QStringLiteral("light")));
        const QJsonObject next = remote.nextEvent();
        QCOMPARE(next.value(QStringLiteral("name")).toString(), QStringLiteral("theme"));
        QCOMPARE(next.value(QStringLiteral("dark")).toString(), QStringLiteral("light"));
    }

    void busFolderIsOwnerOnly()
    {
        const QFileInfo dir(m_state.path() + QStringLiteral("/bus"));
        QVERIFY(dir.isDir());
        // Any group or other bit left set makes the masked value non-empty and fails the
        // comparison.
        QCOMPARE(dir.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ExeGroup | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
    }

private:
    QTemporaryDir m_state;
};

QTEST_GUILESS_MAIN(TstInstanceBus)
#include "test_instance_bus.moc"
