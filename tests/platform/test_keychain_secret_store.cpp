// The keychain port against a real Secret Service: a D-Bus session bus and
// a keyring daemon of the test's own, in a scratch home folder. Skipped,
// with the reason, where either does not start.
#include "await_task.h"
#include "keychain_secret_store.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestKeychainSecretStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (dbus.isEmpty() || keyring.isEmpty())
            QSKIP("no dbus-daemon or gnome-keyring-daemon installed");
        bus_.setProgram(dbus);
        bus_.setArguments({"--session", "--nofork", "--print-address=1"});
        bus_.start();
        if (!bus_.waitForStarted(5000) || !bus_.waitForReadyRead(5000))
            QSKIP("a private D-Bus session did not start");
        const QByteArray address = bus_.readLine().trimmed();
        if (address.isEmpty())
            QSKIP("the private D-Bus session gave no address");
        // Before anything in this process opens the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        qputenv("XDG_RUNTIME_DIR", home_.path().toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
        keyring_.setProgram(keyring);
        keyring_.setArguments({"--foreground", "--unlock", "--components=secrets"});
        keyring_.start();
        if (!keyring_.waitForStarted(5000))
            QSKIP("gnome-keyring-daemon did not start");
        keyring_.write("test-password");
        keyring_.closeWriteChannel();
        // The daemon takes secrets once it has claimed its bus name, which
        // takes longer the busier the machine is. Asked of the bus, not of
        // the service: a call to a name nobody owns yet would have the bus
        // start a daemon of its own.
        const QString send = QStandardPaths::findExecutable("dbus-send");
        if (send.isEmpty())
            QSKIP("no dbus-send installed");
        const auto claimed = [&] {
            QProcess ask;
            ask.start(send, {"--bus=" + QString::fromUtf8(address), "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
            return ask.waitForFinished(10000) && ask.readAllStandardOutput().contains("boolean true");
        };
        QDeadlineTimer deadline(30000);
        while (keyring_.state() == QProcess::Running && !claimed() && !deadline.hasExpired())
            QTest::qWait(50);
        if (keyring_.state() != QProcess::Running)
            QSKIP("gnome-keyring-daemon ended at once; no Secret Service here");
        KeychainSecretStore probe(QStringLiteral("VantiroTestProbe"));
        if (!testing::await(probe.write(QStringLiteral("probe"), QStringLiteral("x"))))
            QSKIP("the keyring daemon runs but takes no secrets (no unlocked collection)");
        testing::await(probe.remove(QStringLiteral("probe")));
    }

    void cleanupTestCase()
    {
        keyring_.kill();
        keyring_.waitForFinished(3000);
        bus_.kill();
        bus_.waitForFinished(3000);
    }

    void writeReadRemove()
    {
        KeychainSecretStore store(QStringLiteral("VantiroTest"));
        QVERIFY(!testing::await(store.read(QStringLiteral("_token_key"))).has_value());
        QVERIFY(testing::await(store.write(QStringLiteral("_token_key"), QStringLiteral("tok-令牌"))));
        QCOMPARE(testing::await(store.read(QStringLiteral("_token_key"))).value_or(QString()), QStringLiteral("tok-令牌"));
        testing::await(store.remove(QStringLiteral("_token_key")));
        QVERIFY(!testing::await(store.read(QStringLiteral("_token_key"))).has_value());
    }

private:
    QTemporaryDir home_;
    QProcess bus_;
    QProcess keyring_;
};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "test_keychain_secret_store.moc"
