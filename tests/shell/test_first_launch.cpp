// Registration for starting with the operating system: once per store,
// tried again after a failure; and the Linux autostart entry it writes.
#include "first_launch.h"
#include "launch_at_startup.h"
#include "preferences_store.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// dir_ is one temporary folder shared by every test. Its config subfolder becomes XDG_CONFIG_HOME,
// so autostart entries are written there and not in the real configuration.
class TestFirstLaunch : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // calls collects one "name|path" text per registration attempt. fail makes later attempts
    // throw, so a test can both count attempts and play a failed registration.
    struct Recorder {
        QStringList calls;
        bool fail = false;
    };

    // The returned setup has a fixed name and path and a callback that captures rec by reference,
    // so rec must outlive every call made with this setup.
    FirstLaunchSetup setupWith(PreferencesStore& store, Recorder& rec)
    {
        FirstLaunchSetup s;
        s.store = &store;
        s.appName = [] { return QStringLiteral("Vantiro"); };
        s.appPath = [] { return QStringLiteral("/opt/vantiro/vantiro"); };
        s.registerAtLogin = [&rec](const QString& name, const QString& path) {
            rec.calls << name + QLatin1Char('|') + path;
            // The attempt is recorded before the throw, so a failed try still counts: one failure
            // and then one success give two calls.
            if (rec.fail)
                throw std::runtime_error("no autostart folder");
        };
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // This is set once, before any test, so that every autostart path computed later lies
        // under dir_/config/autostart/.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + "/config"));
    }

    void registersOnce()
    {
        PreferencesStore store(dir_.path() + "/once/prefs.json");
        Recorder rec;
        // The first call on a fresh store registers, returns true and stores false under
        // app_first_launch_key. The second call finds that key, returns false and does not call
        // the callback again.
        QVERIFY(configFirstLaunch(setupWith(store, rec)));
        QCOMPARE(rec.calls, QStringList {"Vantiro|/opt/vantiro/vantiro"});
        QCOMPARE(store.value("app_first_launch_key"), QVariant(false));
        QVERIFY(!configFirstLaunch(setupWith(store, rec)));
        QCOMPARE(rec.calls.size(), 1);
        // The preferences file must carry no group or other read bit; masking with both must leave
        // no permissions.
        QCOMPARE(QFile(store.path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    void triesAgainAfterAFailure()
    {
        PreferencesStore store(dir_.path() + "/retry/prefs.json");
        Recorder rec;
        rec.fail = true;
        // A failed registration returns false and leaves the key unset, so the next launch
        // registers again.
        QVERIFY(!configFirstLaunch(setupWith(store, rec)));
        QVERIFY(!store.contains("app_first_launch_key"));
        rec.fail = false;
        QVERIFY(configFirstLaunch(setupWith(store, rec)));
        QCOMPARE(rec.calls.size(), 2);
        QCOMPARE(store.value("app_first_launch_key"), QVariant(false));
    }

    void autostartEntryQuotesThePath()
    {
        // The space, the dollar sign and the double quote test quoting in Exec. The expected line
        // puts the path in double quotes, with two backslashes in the file before $ and before the
        // inner quote.
        const QString path = QStringLiteral("/opt/my apps/va$ntiro\"x");
        LaunchAtStartup::enable(QStringLiteral("Vantiro"), path);
        QVERIFY(LaunchAtStartup::isEnabled(QStringLiteral("Vantiro")));
        const QString entryPath = LaunchAtStartup::autostartEntryPath(QStringLiteral("Vantiro"));
        QVERIFY(entryPath.startsWith(dir_.path() + "/config/autostart/"));
        QFile f(entryPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(f.readAll());
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY2(entry.contains(QStringLiteral("Exec=\"/opt/my apps/va\\\\$ntiro\\\\\"x\"\n")), qPrintable(entry));
        LaunchAtStartup::disable(QStringLiteral("Vantiro"));
        QVERIFY(!LaunchAtStartup::isEnabled(QStringLiteral("Vantiro")));
        // A name cannot lead the entry out of the autostart folder.
        QVERIFY(LaunchAtStartup::autostartEntryPath(QStringLiteral("../../x")).startsWith(dir_.path() + "/config/autostart/"));
        // This also rules out a path that starts inside the folder but climbs out again through
        // "..".
        QVERIFY(!LaunchAtStartup::autostartEntryPath(QStringLiteral("../../x")).contains(".."));
    }
};

QTEST_GUILESS_MAIN(TestFirstLaunch)
#include "test_first_launch.moc"
