// This device's ID, password text, options and service, over a recording core.
#include "fake_server_core.h"
#include "server_model.h"

#include "await_task.h"
#include "fake_timers.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Services over the given core whose sleep finishes at once. When slept is given, each requested
// delay in milliseconds is added to it, so tests can check waits without waiting.
ServerModel::Services servicesWith(std::shared_ptr<FakeServerCore> core, QList<int>* slept = nullptr)
{
    ServerModel::Services s;
    s.core = std::move(core);
    s.sleep = [slept](int ms) -> QCoro::Task<> {
        if (slept)
            *slept << ms;
        co_return;
    };
    return s;
}

} // namespace

class TestServerModel : public QObject {
    Q_OBJECT
private slots:
    void startsGenerating()
    {
        auto core = std::make_shared<FakeServerCore>();
        // With false as the second argument, the model does nothing on construction. Other tests
        // in this file compare the core's exact call lists and see no optionSynced or poll calls,
        // while pollsPeriodically omits the argument and sees both.
        ServerModel m(servicesWith(core), false);
        // Before any read, the ID and the password show the placeholder, and the method reads as
        // use-both-passwords.
        QCOMPARE(m.serverId.text.value(), QStringLiteral("Generating ..."));
        QCOMPARE(m.serverPasswd.value(), QStringLiteral("Generating ..."));
        QCOMPARE(m.verificationMethod(), QStringLiteral("use-both-passwords"));
    }

    // Each row sets the stop-service, verification-method and approve-mode options and the
    // temporary password; shown is what serverPasswd holds after one read. "-" appears for
    // stop-service "Y", a permanent-only method or approve mode "click". Any other stop-service
    // text such as "N" still shows the password, and an empty temporary password leaves the
    // placeholder.
    void passwordText_data()
    {
        QTest::addColumn<QString>("stopService");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("approve");
        QTest::addColumn<QString>("temporary");
        QTest::addColumn<QString>("shown");
        QTest::newRow("temporary shown") << ""
                                         << "use-both-passwords"
                                         << ""
                                         << "abc123"
                                         << "abc123";
        QTest::newRow("service stopped") << "Y"
                                         << ""
                                         << ""
                                         << "abc123"
                                         << "-";
        QTest::newRow("stop-service other text") << "N"
                                                 << ""
                                                 << ""
                                                 << "abc123"
                                                 << "abc123";
        QTest::newRow("permanent only") << ""
                                        << "use-permanent-password"
                                        << ""
                                        << "abc123"
                                        << "-";
        QTest::newRow("approve by click") << ""
                                          << ""
                                          << "click"
                                          << "abc123"
                                          << "-";
        QTest::newRow("approve by password") << ""
                                             << ""
                                             << "password"
                                             << "abc123"
                                             << "abc123";
        QTest::newRow("no temporary yet") << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "Generating ...";
    }

    void passwordText()
    {
        QFETCH(QString, stopService);
        QFETCH(QString, method);
        QFETCH(QString, approve);
        QFETCH(QString, temporary);
        QFETCH(QString, shown);
        auto core = std::make_shared<FakeServerCore>();
        core->options = {{"stop-service", stopService}, {"verification-method", method}, {"approve-mode", approve}};
        core->temporaryPassword = temporary;
        ServerModel m(servicesWith(core), false);
        testing::await(m.updatePasswordModel());
        QCOMPARE(m.serverPasswd.value(), shown);
        // Once none of the "-" rules holds, the next read shows the password.
        core->options = {};
        core->temporaryPassword = QStringLiteral("xyz789");
        testing::await(m.updatePasswordModel());
        QCOMPARE(m.serverPasswd.value(), QStringLiteral("xyz789"));
    }

    void lengthChangeRenewsPassword()
    {
        auto core = std::make_shared<FakeServerCore>();
        ServerModel m(servicesWith(core), false);
        QSignalSpy changed(&m, &ServerModel::changed);
        // The first read of length "6" makes no renewal call, but it still emits one changed
        // signal.
        core->options[QStringLiteral("temporary-password-length")] = QStringLiteral("6");
        testing::await(m.updatePasswordModel());
        QCOMPARE(core->callsNamed("mainUpdateTemporaryPassword").size(), 0);
        QCOMPARE(changed.count(), 1);
        testing::await(m.updatePasswordModel());
        QCOMPARE(changed.count(), 1); // nothing changed, nothing heard
        // A new length of "8" leads to exactly one renewal call over two reads, and the stored
        // length follows it.
        core->options[QStringLiteral("temporary-password-length")] = QStringLiteral("8");
        testing::await(m.updatePasswordModel());
        testing::await(m.updatePasswordModel());
        QCOMPARE(core->callsNamed("mainUpdateTemporaryPassword").size(), 1);
        QCOMPARE(m.temporaryPasswordLength, QStringLiteral("8"));
    }

    void verificationMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("writes");
        // Choosing the temporary method also writes allow-hide-cm as empty; the permanent method
        // writes only itself.
        QTest::newRow("temporary") << "use-temporary-password"
                                   << QStringList {"mainSetOption verification-method=use-temporary-password", "mainSetOption allow-hide-cm="};
        QTest::newRow("permanent") << "use-permanent-password"
                                   << QStringList {"mainSetOption verification-method=use-permanent-password"};
    }

    void verificationMethod()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, writes);
        auto core = std::make_shared<FakeServerCore>();
        ServerModel m(servicesWith(core), false);
        testing::await(m.setVerificationMethod(method));
        QCOMPARE(core->calls, writes);
        // The stored method changes only with the next read.
        QCOMPARE(m.verificationMethod(), QStringLiteral("use-both-passwords"));
        core->options[QStringLiteral("verification-method")] = method;
        testing::await(m.updatePasswordModel());
        QCOMPARE(m.verificationMethod(), method);
        // A method text that is not recognised is read as use-both-passwords.
        core->options[QStringLiteral("verification-method")] = QStringLiteral("bogus");
        testing::await(m.updatePasswordModel());
        QCOMPARE(m.verificationMethod(), QStringLiteral("use-both-passwords"));
    }

    void permanentPassword()
    {
        auto core = std::make_shared<FakeServerCore>();
        QList<int> slept;
        ServerModel m(servicesWith(core, &slept), false);
        // Setting the password writes it, sleeps 500 ms through services.sleep and then reads it
        // back. The result is true here because the fake keeps the written password.
        QVERIFY(testing::await(m.setPermanentPassword(QStringLiteral("s3cret"))));
        QCOMPARE(slept, QList<int> {500});
        QCOMPARE(core->calls, (QStringList {"mainSetPermanentPassword", "mainGetPermanentPassword"}));
        core->keepPermanentPassword = false;
        // When the fake core does not keep the password, the read-back fails and the call reports
        // false.
        QVERIFY(!testing::await(m.setPermanentPassword(QStringLiteral("other"))));
    }

    void fetchId()
    {
        auto core = std::make_shared<FakeServerCore>();
        ServerModel m(servicesWith(core), false);
        QSignalSpy changed(&m, &ServerModel::changed);
        testing::await(m.fetchID());
        // The ID is shown in groups of three, and a second fetch that finds the same ID emits no
        // further change.
        QCOMPARE(m.serverId.text.value(), QStringLiteral("123 456 789"));
        QCOMPARE(changed.count(), 1);
        testing::await(m.fetchID());
        QCOMPARE(changed.count(), 1);
    }

    // status_num must be a whole JSON number for the poll to take it. Text that is not JSON, a
    // missing key, a quoted value or a fraction all leave statusNum at 0, and the temporary
    // password is then not read.
    void pollReadsStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("statusNum");
        QTest::addColumn<bool>("passwordRead");
        QTest::newRow("connected") << "{\"status_num\":1}" << 1 << true;
        QTest::newRow("not connected") << "{\"status_num\":-1}" << -1 << true;
        QTest::newRow("not json") << "oops" << 0 << false;
        QTest::newRow("no status_num") << "{\"x\":1}" << 0 << false;
        QTest::newRow("text status_num") << "{\"status_num\":\"1\"}" << 0 << false;
        QTest::newRow("fraction") << "{\"status_num\":0.5}" << 0 << false;
    }

    void pollReadsStatus()
    {
        QFETCH(QString, status);
        QFETCH(int, statusNum);
        QFETCH(bool, passwordRead);
        auto core = std::make_shared<FakeServerCore>();
        core->connectStatus = status;
        ServerModel m(servicesWith(core), false);
        testing::await(m.poll());
        QCOMPARE(m.statusNum, statusNum);
        QCOMPARE(core->callsNamed("mainGetTemporaryPassword").size(), passwordRead ? 1 : 0);
        // Outside the connection manager the poll leaves the client list alone.
        QCOMPARE(core->callsNamed("cmCheckClientsLength").size(), 0);
    }

    // While one poll waits on a connect status that takes 100 ms, a second poll returns without
    // calling the core. Once the first has finished, a new poll calls the core again.
    void pollSkippedWhileOneWaits()
    {
        auto core = std::make_shared<FakeServerCore>();
        core->connectStatusDelayMs = 100;
        ServerModel m(servicesWith(core), false);
        bool firstDone = false;
        auto first = [&]() -> QCoro::Task<> {
            co_await m.poll();
            firstDone = true;
        };
        // A QCoro task starts eagerly, so the first poll is already waiting inside the delayed
        // status call when the second begins.
        auto running = first();
        testing::await(m.poll()); // returns at once: the first still waits
        QCOMPARE(core->callsNamed("mainGetConnectStatus").size(), 1);
        QTRY_VERIFY(firstDone);
        testing::await(m.poll());
        QCOMPARE(core->callsNamed("mainGetConnectStatus").size(), 2);
    }

    // Without the false argument, the model starts on its own: its first core call is
    // optionSynced, then it polls once, then once for every 500 ms of fake time.
    void pollsPeriodically()
    {
        auto core = std::make_shared<FakeServerCore>();
        auto timers = std::make_shared<FakeTimers>();
        auto services = servicesWith(core);
        services.timers = timers;
        ServerModel m(services);
        QTRY_COMPARE(core->calls.value(0), QStringLiteral("optionSynced"));
        QTRY_COMPARE(core->callsNamed("mainGetConnectStatus").size(), 1);
        // 499 ms of fake time is one millisecond short of the next poll.
        timers->advance(499);
        QCOMPARE(core->callsNamed("mainGetConnectStatus").size(), 1);
        timers->advance(1);
        QTRY_COMPARE(core->callsNamed("mainGetConnectStatus").size(), 2);
        timers->advance(500);
        QTRY_COMPARE(core->callsNamed("mainGetConnectStatus").size(), 3);
    }

    void serviceStartAndStop()
    {
        auto core = std::make_shared<FakeServerCore>();
        auto services = servicesWith(core);
        int installed = 0;
        int released = 0;
        services.installEventListener = [&] { ++installed; };
        services.releaseKeepAwake = [&] { ++released; };
        ServerModel m(services, false);
        // Starting calls installEventListener once, then the core's mainStartService followed by
        // cmGetClientsState.
        testing::await(m.startService());
        QCOMPARE(installed, 1);
        QCOMPARE(core->calls, (QStringList {"mainStartService", "cmGetClientsState"}));
        // The calls are cleared so the stop step is checked against its own calls only.
        core->calls.clear();
        // Stopping makes only the mainStopService call and runs releaseKeepAwake once.
        testing::await(m.stopService());
        QCOMPARE(core->calls, QStringList {"mainStopService"});
        QCOMPARE(released, 1);
    }
};

QTEST_GUILESS_MAIN(TestServerModel)
#include "test_server_model.moc"
