// Keeping the display awake: the instance's count of holders, and the
// desktop's screen-saver service on a private session bus of the test's
// own, with a stand-in for the service.
#include "keep_awake.h"
#include "screen_saver_inhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

// The desktop's service as far as the inhibitor uses it.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Every call the service received, in order, as text the tests compare whole.
    QStringList calls;
    // Inhibit adds one before returning, so the first cookie is 42 and the second 43; service_
    // outlives a single test, which is why the second test expects 43.
    uint next = 41;

public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        calls << "Inhibit " + application + " " + reason;
        return ++next;
    }
    // Records the cookie it is given, so the tests see which hold was released.
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

} // namespace

// Runs the holder counts without any bus, and the inhibitor against a private session bus; the
// service tests run in declaration order and share service_.
class TestKeepAwake : public QObject {
    Q_OBJECT
private slots:
    void counts_data();
    void counts();
    void initTestCase();
    void cleanupTestCase();
    void inhibitsThroughTheService();
    void releasedWhileTheServiceAnswers();
    void withoutTheServiceNothingHappens();

private:
    QProcess bus_;
    // The private bus address; it stays empty when no bus started, and every service test then
    // skips.
    QString address_;
    // Created by the first service test and reused by the next ones, so its call list and cookie
    // counter carry over.
    std::unique_ptr<FakeScreenSaver> service_;
};

// Steps: "+a" a acquires, "-a" a releases; the backend's calls as "on"/"off".
void TestKeepAwake::counts_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("backend");
    QTest::addColumn<int>("holders");
    QTest::newRow("one page") << QStringList {"+a", "-a"} << QStringList {"on", "off"} << 0;
    QTest::newRow("two pages: the first to close keeps it on") << QStringList {"+a", "+b", "-a"} << QStringList {"on"} << 1;
    QTest::newRow("two pages, both closed") << QStringList {"+a", "+b", "-b", "-a"} << QStringList {"on", "off"} << 0;
    // "-s" releases a holder that never acquired, so a's hold stays, the backend sees only "on"
    // and one holder remains.
    QTest::newRow("a release without a hold ends nobody's")
        << QStringList {"+a", "-s"} << QStringList {"on"} << 1;
    // The same holder acquiring twice is counted once, so one release turns the backend off.
    QTest::newRow("acquiring twice is one hold") << QStringList {"+a", "+a", "-a"} << QStringList {"on", "off"} << 0;
}

void TestKeepAwake::counts()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, backend);
    QFETCH(int, holders);
    QStringList seen;
    // Records every backend switch as "on" or "off" for comparison with the expected column.
    KeepAwake keepAwake([&](bool on) { seen << (on ? "on" : "off"); });
    // Three separate chars give each letter its own address to serve as a distinct holder.
    const char owners[] = {'a', 'b', 's'};
    for (const QString& step : steps) {
        // The letter after the sign picks its index in "abs": "-s" gives index 2, so the holder is
        // &owners[2].
        const void* holder = &owners[std::string("abs").find(step.at(1).toLatin1())];
        if (step.startsWith('+'))
            keepAwake.acquire(holder);
        else
            keepAwake.release(holder);
    }
    QCOMPARE(seen, backend);
    QCOMPARE(keepAwake.holders(), holders);
}

void TestKeepAwake::initTestCase()
{
    // Without a bus of its own the service tests skip, the counts still run.
    const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
    if (dbus.isEmpty())
        return;
    bus_.setProgram(dbus);
    // --print-address=1 makes the daemon write its address to standard output, read below as the
    // first line.
    bus_.setArguments({"--session", "--nofork", "--print-address=1"});
    bus_.start();
    // On a timeout the address stays empty and the service tests skip instead of failing here.
    if (!bus_.waitForStarted(5000) || !bus_.waitForReadyRead(5000))
        return;
    address_ = QString::fromUtf8(bus_.readLine().trimmed());
    // Before anything in this process opens the session bus.
    if (!address_.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

void TestKeepAwake::cleanupTestCase()
{
    bus_.kill();
    bus_.waitForFinished(3000);
}

void TestKeepAwake::inhibitsThroughTheService()
{
    if (address_.isEmpty() || !QDBusConnection::sessionBus().isConnected())
        QSKIP("no private D-Bus session");
    // The service lives on a connection of its own, as another program's.
    QDBusConnection other = QDBusConnection::connectToBus(address_, QStringLiteral("screensaver"));
    service_ = std::make_unique<FakeScreenSaver>();
    QVERIFY(other.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), service_.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(other.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    ScreenSaverInhibitor inhibitor(QStringLiteral("Vantiro"), QStringLiteral("A file transfer is running"));
    inhibitor.setInhibited(true);
    // The Inhibit answer comes back asynchronously, so the cookie is polled for.
    QTRY_VERIFY(inhibitor.cookie().has_value());
    QCOMPARE(*inhibitor.cookie(), 42u);
    inhibitor.setInhibited(false);
    // Checked at once, without polling: switching off drops the cookie straight away.
    QVERIFY(!inhibitor.cookie());
    QTRY_COMPARE(service_->calls, (QStringList {"Inhibit Vantiro A file transfer is running", "UnInhibit 42"}));
}

void TestKeepAwake::releasedWhileTheServiceAnswers()
{
    if (address_.isEmpty() || !QDBusConnection::sessionBus().isConnected())
        QSKIP("no private D-Bus session");
    // Depends on inhibitsThroughTheService having run first and left the service registered.
    QVERIFY(service_);
    service_->calls.clear();
    ScreenSaverInhibitor inhibitor(QStringLiteral("Vantiro"), QStringLiteral("busy"));
    QSignalSpy answered(&inhibitor, &ScreenSaverInhibitor::stateChanged);
    inhibitor.setInhibited(true);
    // Switched off before the Inhibit answer arrives; the test expects a single state change and
    // the late cookie 43 still handed back by UnInhibit.
    inhibitor.setInhibited(false);
    QTRY_COMPARE(answered.count(), 1);
    QVERIFY(!inhibitor.cookie());
    QTRY_COMPARE(service_->calls, (QStringList {"Inhibit Vantiro busy", "UnInhibit 43"}));
}

void TestKeepAwake::withoutTheServiceNothingHappens()
{
    if (address_.isEmpty() || !QDBusConnection::sessionBus().isConnected())
        QSKIP("no private D-Bus session");
    // The same connection name as in inhibitsThroughTheService, used to take the service name
    // away.
    QDBusConnection other = QDBusConnection::connectToBus(address_, QStringLiteral("screensaver"));
    QVERIFY(other.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ScreenSaverInhibitor inhibitor(QStringLiteral("Vantiro"), QStringLiteral("busy"));
    QSignalSpy answered(&inhibitor, &ScreenSaverInhibitor::stateChanged);
    inhibitor.setInhibited(true);
    // Even a failed Inhibit with no service reports one state change, and no cookie is held.
    QTRY_COMPARE(answered.count(), 1);
    QVERIFY(!inhibitor.cookie());
    // Switching off after a refusal asks nothing more.
    inhibitor.setInhibited(false);
    // No call is checked here because the service is gone; only that no cookie appears.
    QVERIFY(!inhibitor.cookie());
}

QTEST_GUILESS_MAIN(TestKeepAwake)
#include "test_keep_awake.moc"
