// The connection manager's transfer log over a fake stopwatch.
#include "chat_model.h"
#include "cm_file_model.h"
#include "fake_server_core.h"
#include "outside_text.h"
#include "server_model.h"
#include "shown_texts.h"

#include "await_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The fake clock is now. CmFileModel reads it through the lambda at each report, and report sets
// it to 5000 plus a millisecond offset.
struct Fixture {
    qint64 now = 5000; // the clock's value at the first report does not matter
    std::shared_ptr<FakeServerCore> core = std::make_shared<FakeServerCore>();
    std::unique_ptr<ServerModel> server;
    std::unique_ptr<ChatModel> chat;
    // Declared after now, and the lambda reads now at call time.
    CmFileModel log {[this] { return now; }};

    // Wires the log to a server model and to a chat model in connection-manager mode, which the
    // badge test needs.
    Fixture()
    {
        ServerModel::Services s;
        s.core = core;
        server = std::make_unique<ServerModel>(s, false);
        chat = std::make_unique<ChatModel>(QUuid::createUuid(), ChatModel::Services {});
        chat->isConnManager = true;
        chat->setServerModel(server.get());
        log.setServerModel(server.get());
        log.setChatModel(chat.get());
    }

    void report(const QString& json, qint64 at)
    {
        now = 5000 + at;
        log.onFileTransferLog(json);
    }

    const JobProgress& job(int connId, int index = 0) const { return log.jobTable(connId)->at(size_t(index)); }

    // Adds an authorized file-transfer client with peer id "P" plus the id.
    void addClient(int id)
    {
        const QJsonObject o {{"id", id}, {"authorized", true}, {"is_file_transfer", true}, {"port_forward", ""}, {"name", "u"}, {"peer_id", "P" + QString::number(id)}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", false}};
        server->addConnection({{"client", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))}});
    }
};

// String ids are quoted so the JSON carries "7" rather than 7. The extra text goes in raw after
// transferred, so it must begin with a comma.
QString record(int connId, const QVariant& id, qint64 finished, qint64 total, qint64 transferred, const QString& extra = {})
{
    QString idText = id.type() == QVariant::String ? "\"" + id.toString() + "\"" : id.toString();
    return QStringLiteral("{\"connId\":%1,\"id\":%2,\"path\":\"/tmp/a.bin\",\"isRemote\":true,\"finishedSize\":%3,\"totalSize\":%4,\"transferred\":%5%6}")
        .arg(connId)
        .arg(idText)
        .arg(finished)
        .arg(total)
        .arg(transferred)
        .arg(extra);
}

} // namespace

class TestCmFileModel : public QObject {
    Q_OBJECT
private slots:
    void firstSpeedAfterASecond_data()
    {
        QTest::addColumn<qint64>("firstSeen");
        QTest::addColumn<double>("speed");
        QTest::newRow("seen from its start") << qint64(0) << 1000.0;
        // The bytes moved before the first report took an unknown time and
        // do not count.
        QTest::newRow("first seen midway") << qint64(500) << 500.0;
        QTest::newRow("nothing moved since first seen") << qint64(1000) << 0.0;
    }

    // Trace for "first seen midway": 500 bytes at 0, then 800 at 999, which is under a second, so
    // the speed stays 0. Then 1000 at 1000 gives (1000 - 500) / 1 s = 500.
    void firstSpeedAfterASecond()
    {
        QFETCH(qint64, firstSeen);
        QFETCH(double, speed);
        Fixture f;
        f.report(record(1, 1, 10, 100, firstSeen), 0);
        QCOMPARE(f.job(1).speed, 0.0);
        f.report(record(1, 1, 20, 100, 800), 999);
        QCOMPARE(f.job(1).speed, 0.0);
        f.report(record(1, 1, 30, 100, 1000), 1000);
        QCOMPARE(f.job(1).speed, speed);
        QCOMPARE(f.job(1).lastTransferred, 1000);
    }

    void speedIsBytesPerSecond_data()
    {
        QTest::addColumn<qint64>("secondAt");
        QTest::addColumn<double>("speed");
        // Between 1000 bytes at 1000 ms and 5000 bytes at 2000 ms, 4000 bytes move in one second,
        // giving 4000. If the second report comes at 3000 ms instead, the same bytes take two
        // seconds, giving 2000.
        QTest::newRow("one second later") << qint64(2000) << 4000.0;
        QTest::newRow("two seconds later") << qint64(3000) << 2000.0;
    }

    void speedIsBytesPerSecond()
    {
        QFETCH(qint64, secondAt);
        QFETCH(double, speed);
        Fixture f;
        f.report(record(1, 1, 0, 100, 0), 0);
        f.report(record(1, 1, 10, 100, 1000), 1000);
        f.report(record(1, 1, 20, 100, 5000), secondAt);
        QCOMPARE(f.job(1).speed, speed);
    }

    // A finished size above the total is stored as the total and counts as done. Sizes beyond 32
    // bits are kept whole. Zero finished means none. A cancel becomes done with the error
    // "skipped", as does the error "skipped" itself. Any other error gives the error state. done
    // wins over an error and clears its text.
    void states_data()
    {
        QTest::addColumn<qint64>("finished");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("err");
        QTest::addColumn<qint64>("finishedStored");
        QTest::newRow("in progress") << qint64(10) << qint64(100) << "" << int(JobState::inProgress) << "" << qint64(10);
        QTest::newRow("more than the total") << qint64(150) << qint64(100) << "" << int(JobState::done) << "" << qint64(100);
        QTest::newRow("beyond 4 GiB") << qint64(5000000000) << qint64(6000000000) << "" << int(JobState::inProgress) << "" << qint64(5000000000);
        QTest::newRow("nothing yet") << qint64(0) << qint64(100) << "" << int(JobState::none) << "" << qint64(0);
        QTest::newRow("cancelled") << qint64(10) << qint64(100) << ",\"cancel\":true" << int(JobState::done) << "skipped" << qint64(10);
        QTest::newRow("skipped") << qint64(10) << qint64(100) << ",\"error\":\"skipped\"" << int(JobState::done) << "skipped" << qint64(10);
        QTest::newRow("error") << qint64(10) << qint64(100) << ",\"error\":\"disk full\"" << int(JobState::error) << "disk full" << qint64(10);
        QTest::newRow("done wins over error") << qint64(10) << qint64(100) << ",\"done\":true,\"error\":\"disk full\"" << int(JobState::done) << "" << qint64(10);
    }

    void states()
    {
        QFETCH(qint64, finished);
        QFETCH(qint64, total);
        QFETCH(QString, extra);
        QFETCH(int, state);
        QFETCH(QString, err);
        QFETCH(qint64, finishedStored);
        Fixture f;
        f.report(record(1, 1, finished, total, 0, extra), 0);
        QCOMPARE(int(f.job(1).state), state);
        QCOMPARE(f.job(1).err, err);
        QCOMPARE(f.job(1).finishedSize, finishedStored);
        QCOMPARE(f.job(1).fileName, QStringLiteral("/tmp/a.bin"));
        QVERIFY(f.job(1).isRemote);
    }

    // The text id "7" and the number 7 find the same job, so the second report updates it rather
    // than adding one, and the id is stored as the number.
    void textAndNumberIdsMatch()
    {
        Fixture f;
        f.report(record(1, QStringLiteral("7"), 10, 100, 0), 0);
        f.report(record(1, 7, 20, 100, 0), 10);
        QCOMPARE(f.log.jobTable(1)->size(), size_t(1));
        QCOMPARE(f.job(1).finishedSize, 20);
        QCOMPARE(f.job(1).id, 7);
    }

    // Each record finds its own job by id, whatever the order of the
    // report; the rows it touched of the table shown are told in its order.
    void jobsFoundByIdInAnyOrder()
    {
        // The current-table switch is signalled later through the event loop, which is why the
        // test waits for it. Before any report there is no list of touched rows.
        Fixture f;
        QSignalSpy switched(&f.log, &CmFileModel::currentJobTableChanged);
        f.log.updateCurrentClientId(1);
        QVERIFY(switched.wait());
        QVERIFY(!f.log.touchedRows());
        QStringList first;
        for (int id = 1; id <= 500; ++id)
            first << record(1, id, 1, 1000, 0);
        f.report("[" + first.join(',') + "]", 0);
        QCOMPARE(f.log.currentJobTable().size(), size_t(500));
        // The rows touched are listed in record order with repeats, as 399, 6, 399. The last
        // record for id 400 wins, and row 0, which no record touched, keeps 1.
        f.report(QStringLiteral("[%1,%2,%3]").arg(record(1, 400, 40, 1000, 0), record(1, 7, 7, 1000, 0), record(1, 400, 41, 1000, 0)), 10);
        QCOMPARE(f.job(1, 399).finishedSize, 41);
        QCOMPARE(f.job(1, 6).finishedSize, 7);
        QCOMPARE(f.job(1, 0).finishedSize, 1);
        QVERIFY(f.log.touchedRows());
        QCOMPARE(*f.log.touchedRows(), std::vector<int>({399, 6, 399}));
        // Another client's report touches none of the rows shown.
        f.report(record(2, 7, 7, 1000, 0), 20);
        QVERIFY(f.log.touchedRows()->empty());
        QCOMPARE(f.log.jobTable(2)->size(), size_t(1));
    }

    void reportsOfUnselectedClientsAreKept()
    {
        Fixture f;
        QSignalSpy changed(&f.log, &CmFileModel::currentJobTableChanged);
        // With no client selected, client 3's two records are still stored, and the table-changed
        // signal fires once for the whole report.
        f.report(QStringLiteral("[%1,%2]").arg(record(3, 1, 10, 100, 0), record(3, 2, 10, 100, 0)), 0);
        QCOMPARE(f.log.jobTable(3)->size(), size_t(2));
        QCOMPARE(changed.count(), 1);
        f.log.updateCurrentClientId(3);
        QTRY_COMPARE(f.log.currentJobTable().size(), size_t(2));
    }

    void badRecordStopsTheRest()
    {
        Fixture f;
        // The record whose connId is text stops the report. The record before it is kept and the
        // one after it is lost.
        f.report(QStringLiteral("[%1,{\"connId\":\"1\"},%2]").arg(record(1, 1, 10, 100, 0), record(1, 2, 10, 100, 0)), 0);
        QCOMPARE(f.log.jobTable(1)->size(), size_t(1));
        // Text that is not JSON changes nothing already stored.
        f.report(QStringLiteral("not json"), 10);
        QCOMPARE(f.log.jobTable(1)->size(), size_t(1));
    }

    void newJobsRaiseTheBadge_data()
    {
        QTest::addColumn<bool>("sidePage");
        QTest::addColumn<int>("selectedClient");
        QTest::addColumn<int>("badge");
        QTest::newRow("side page closed") << false << 1 << 1;
        QTest::newRow("other client selected") << true << 2 << 1;
        QTest::newRow("in view") << true << 1 << 0;
    }

    // The badge counts a new job only when its table is not in view, meaning the side page is
    // closed or another client is selected. The second report of the same job adds nothing.
    void newJobsRaiseTheBadge()
    {
        QFETCH(bool, sidePage);
        QFETCH(int, selectedClient);
        QFETCH(int, badge);
        Fixture f;
        f.addClient(1);
        f.addClient(2);
        f.server->jumpTo(selectedClient);
        if (sidePage)
            testing::await(f.chat->toggleCMSidePage());
        f.report(record(1, 1, 10, 100, 0), 0);
        f.report(record(1, 1, 20, 100, 0), 10); // the same job again: no new count
        QCOMPARE(f.server->clientById(1)->unreadChatCount.value(), badge);
    }

    // The client names the files: the log shows them as the file panes do,
    // bounded.
    void fileNamesAreBoundedAndVisible_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("turned round") << QString::fromUtf8("/tmp/\u202Etxt.exe") << "/tmp/<U+202E>txt.exe";
        QTest::newRow("a line break") << "/tmp/a\nb"
                                      << "/tmp/a<U+000A>b";
        QTest::newRow("tag characters") << QString::fromUcs4(U"/tmp/a\U000E0041.txt") << "/tmp/a<U+E0041>.txt";
        QTest::newRow("a joiner") << QString::fromUtf8("/tmp/Al\u200Dice.txt") << "/tmp/Al<U+200D>ice.txt";
        QTest::newRow("ten million characters") << "/" + QString(10000000, QLatin1Char('a'))
                                                << "/" + QString(kMaxOutsideText - 1, QLatin1Char('a')) + kOutsideCutMark;
    }

    void fileNamesAreBoundedAndVisible()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        Fixture f;
        // The path is replaced through QJsonObject so that the JSON escapes the newline and the
        // other characters.
        QJsonObject r = QJsonDocument::fromJson(record(1, 1, 10, 100, 0).toUtf8()).object();
        r[QStringLiteral("path")] = path;
        f.report(QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)), 0);
        QCOMPARE(f.log.jobTable(1)->size(), size_t(1));
        QCOMPARE(f.job(1).fileName, shown);
    }

    // Every report names its jobs' paths again: each shows by the rule
    // alone, the same in the first report and in every later one, however
    // many jobs a report holds; a renamed path shows by the rule too.
    void namesShowTheSameInEveryReport()
    {
        // The expected names are the raw paths, so a U+200C between these two letters shows
        // unchanged in every report, unlike the U+200D case above.
        const int jobs = 60;
        // Only the job whose id equals renamed gets the "-new" suffix, so renamed 0 renames none.
        const auto pathOf = [](int id, int renamed) { return QString::fromUtf8("/tmp/\u0628\u200C\u0628%1%2").arg(id).arg(id == renamed ? "-new" : ""); };
        const auto reportOf = [&](int jobs, int renamed) {
            QJsonArray records;
            for (int id = 1; id <= jobs; ++id) {
                QJsonObject r = QJsonDocument::fromJson(record(1, id, 10, 100, 0).toUtf8()).object();
                r[QStringLiteral("path")] = pathOf(id, renamed);
                records.append(r);
            }
            return QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
        };
        Fixture f;
        f.report(reportOf(jobs, 0), 0);
        for (int i = 0; i < jobs; ++i)
            QCOMPARE(f.job(1, i).fileName, pathOf(i + 1, 0));
        // The second report renames only job 60. The other 59 must show exactly as they did in the
        // first report.
        f.report(reportOf(jobs, jobs), 100);
        for (int i = 0; i < jobs - 1; ++i)
            QCOMPARE(f.job(1, i).fileName, pathOf(i + 1, 0));
        QCOMPARE(f.job(1, jobs - 1).fileName, pathOf(jobs, jobs));
    }

    // JobID numbers from 1. A default JobProgress has state none, zero sizes and id, and empty
    // strings.
    void freshRecords()
    {
        JobID ids;
        QCOMPARE(ids.next(), 1);
        QCOMPARE(ids.next(), 2);
        const JobProgress j;
        QCOMPARE(j.state, JobState::none);
        QCOMPARE(j.totalSize + j.finishedSize + j.lastTransferred + j.id, 0);
        QVERIFY(j.path.isEmpty() && j.fileName.isEmpty() && j.err.isEmpty());
    }
};

QTEST_MAIN(TestCmFileModel)
#include "test_cm_file_model.moc"
