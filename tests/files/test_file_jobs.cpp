// Transfer jobs, their events and the overwrite questions.
#include "file_fakes.h"
#include "file_model.h"
#include "job_list_model.h"

#include "await_task.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Lets JobState be a QTest data column in jobEvents_data.
Q_DECLARE_METATYPE(JobState)

namespace {

// Each test builds its own, so ids, call logs and timers start fresh; the model gets all four
// ports, and the test keeps handles to inspect or drive them.
struct Fixture {
    std::shared_ptr<FakeFileCore> core = std::make_shared<FakeFileCore>();
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    // Shared id counter: threeSendsConsecutiveIds shows a folder creation taking id 1,
    // refusedSends shows it staying 0 when nothing is sent.
    std::shared_ptr<JobID> jobID = std::make_shared<JobID>();
    std::unique_ptr<FileModel> model;

    Fixture() { model = std::make_unique<FileModel>(FileModel::Ports {core, session, timers, jobID}); }
    JobController& jobs() { return *model->jobController; }
    // Indexes the table by position, not by job id.
    const JobProgress& job(int i) { return jobs().jobTable.value()[size_t(i)]; }

    // A remote Windows side showing C:\in, a local POSIX one showing /src.
    void sides()
    {
        FileDirectory r;
        r.path = "C:\\in";
        model->remoteController->directory.set(r);
        DirectoryOptions ro;
        // With this setup the sends in threeSendsConsecutiveIds log hidden=true and targets joined
        // with a backslash.
        ro.isWindows = true;
        ro.showHidden = true;
        model->remoteController->options.set(ro);
        FileDirectory l;
        l.path = "/src";
        model->localController->directory.set(l);
    }

    QVariantMap question(int id, int fileNum, const QString& path = "C:\\in\\f")
    {
        // An overwrite question as the core sends it: every value a string, an upload, not
        // identical; the path defaults to a file in the remote folder.
        return {{"id", QString::number(id)}, {"file_num", QString::number(fileNum)}, {"read_path", path}, {"is_upload", "true"}, {"is_identical", "false"}};
    }
};

EntryPtr file(const QString& path, const QString& name, qint64 size)
{
    // Builds an entry from path, shown name and size; the first two fields are the same for every
    // test.
    return std::make_shared<Entry>(Entry {4, 0, name, path, size});
}

} // namespace

class TestFileJobs : public QObject {
    Q_OBJECT
private slots:
    void threeSendsConsecutiveIds()
    {
        Fixture f;
        f.sides();
        // An id used up by a folder creation first.
        testing::await(f.model->localController->createDir("/src/new"));
        QCOMPARE(f.core->calls.last(), QString("createDir 1 /src/new remote=false"));
        SelectedItems& sel = f.model->localController->selectedItems();
        sel.add(file("/src/a.txt", "a.txt", 10));
        sel.add(file("/src/b c", "b c", 0));
        sel.add(file("/src/中文.bin", "中文.bin", 7));
        QVERIFY(f.model->localController->sendFiles(sel, f.model->localController->otherSideData()));
        QCOMPARE(f.core->callsStarting("send"), (QStringList {
                                                    "send 2 /src/a.txt -> C:\\in\\a.txt hidden=true remote=false",
                                                    "send 3 /src/b c -> C:\\in\\b c hidden=true remote=false",
                                                    "send 4 /src/中文.bin -> C:\\in\\中文.bin hidden=true remote=false",
                                                }));
        QCOMPARE(int(f.jobs().jobTable.value().size()), 3);
        QCOMPARE(f.job(0).state, JobState::inProgress);
        QCOMPARE(f.job(0).fileName, QString("a.txt"));
        // The job's total is the entry's size, 7 for the third file.
        QCOMPARE(f.job(2).totalSize, qint64(7));
        QVERIFY(!f.job(0).isRemote);
    }

    void refusedSends()
    {
        Fixture f;
        f.sides();
        SelectedItems& sel = f.model->localController->selectedItems();
        sel.add(file("/src/a", "a", 1));
        // The other side's selection: nothing.
        QVERIFY(!f.model->remoteController->sendFiles(sel, f.model->remoteController->otherSideData()));
        // Windows' list of drives, and a side with no folder yet: refused.
        FileDirectory drives;
        drives.path = "/";
        f.model->remoteController->directory.set(drives);
        QVERIFY(!f.model->localController->sendFiles(sel, f.model->localController->otherSideData()));
        f.model->remoteController->directory.set(FileDirectory());
        QVERIFY(!f.model->localController->sendFiles(sel, f.model->localController->otherSideData()));
        // None of the three refusals logs a send, adds a job or uses up an id.
        QVERIFY(f.core->callsStarting("send").isEmpty());
        QVERIFY(f.jobs().jobTable.value().empty());
        QCOMPARE(f.jobID->value(), 0);
    }

    void jobEvents_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("evt");
        QTest::addColumn<JobState>("state");
        QTest::addColumn<qint64>("finished");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("err");
        // Job 1 starts inProgress, total 100.
        const JobState ip = JobState::inProgress;
        QTest::newRow("progress") << "job_progress" << QVariantMap {{"id", "1"}, {"file_num", "0"}, {"speed", "2.5"}, {"finished_size", "40"}} << ip << qint64(40) << qint64(100) << 2.5 << "";
        QTest::newRow("progress 64-bit") << "job_progress" << QVariantMap {{"id", "1"}, {"file_num", "0"}, {"speed", "1"}, {"finished_size", "9007199254740993"}} << ip << Q_INT64_C(9007199254740993) << qint64(100) << 1.0 << "";
        QTest::newRow("progress bad file_num stops") << "job_progress" << QVariantMap {{"id", "1"}, {"file_num", "x"}, {"speed", "2"}, {"finished_size", "40"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("progress missing finished stops") << "job_progress" << QVariantMap {{"id", "1"}, {"file_num", "0"}, {"speed", "2"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("progress other id") << "job_progress" << QVariantMap {{"id", "9"}, {"file_num", "0"}, {"speed", "2"}, {"finished_size", "40"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("done") << "job_done" << QVariantMap {{"id", "1"}, {"file_num", "3"}} << JobState::done << qint64(100) << qint64(100) << 0.0 << "";
        QTest::newRow("done bad id") << "job_done" << QVariantMap {{"id", "one"}, {"file_num", "3"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("error") << "job_error" << QVariantMap {{"err", "disk full"}, {"id", "1"}, {"file_num", "0"}} << JobState::error << qint64(0) << qint64(100) << 0.0 << "disk full";
        QTest::newRow("error skipped is done") << "job_error" << QVariantMap {{"err", "skipped"}, {"id", "1"}, {"file_num", "0"}} << JobState::done << qint64(100) << qint64(100) << 0.0 << "skipped";
        QTest::newRow("error without err") << "job_error" << QVariantMap {{"id", "1"}, {"file_num", "0"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("folder files real") << "update_folder_files" << QVariantMap {{"info", R"({"id":1,"num_entries":1,"total_size":1536.7})"}} << ip << qint64(0) << qint64(1536) << 0.0 << "";
        QTest::newRow("folder files beyond 2^32") << "update_folder_files" << QVariantMap {{"info", R"({"id":1,"num_entries":2,"total_size":6000000000.0})"}} << ip << qint64(0) << Q_INT64_C(6000000000) << 0.0 << "";
        QTest::newRow("folder files integer total refused") << "update_folder_files" << QVariantMap {{"info", R"({"id":1,"num_entries":1,"total_size":1536})"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("folder files real id refused") << "update_folder_files" << QVariantMap {{"info", R"({"id":1.0,"num_entries":1,"total_size":1.5})"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        // Numbers that cannot be true are refused, not shown.
        QTest::newRow("id beyond 32 bits is no other job") << "job_progress" << QVariantMap {{"id", "4294967297"}, {"file_num", "0"}, {"speed", "2"}, {"finished_size", "40"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("done beyond 32 bits is no other job") << "job_done" << QVariantMap {{"id", "4294967297"}, {"file_num", "3"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("negative speed refused") << "job_progress" << QVariantMap {{"id", "1"}, {"file_num", "0"}, {"speed", "-5"}, {"finished_size", "40"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("infinite speed refused") << "job_progress" << QVariantMap {{"id", "1"}, {"file_num", "0"}, {"speed", "inf"}, {"finished_size", "40"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("negative finished refused") << "job_progress" << QVariantMap {{"id", "1"}, {"file_num", "0"}, {"speed", "1"}, {"finished_size", "-40"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("folder files total beyond 64 bits refused") << "update_folder_files" << QVariantMap {{"info", R"({"id":1,"num_entries":1,"total_size":1e30})"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("folder files negative total refused") << "update_folder_files" << QVariantMap {{"info", R"({"id":1,"num_entries":1,"total_size":-1.5})"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
        QTest::newRow("folder files bad JSON") << "update_folder_files" << QVariantMap {{"info", "{"}} << ip << qint64(0) << qint64(100) << 0.0 << "";
    }

    void jobEvents()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, evt);
        QFETCH(JobState, state);
        QFETCH(qint64, finished);
        QFETCH(qint64, total);
        QFETCH(double, speed);
        QFETCH(QString, err);
        Fixture f;
        f.jobs().add(*file("/src/a", "a", 100), false, false);
        int heard = 0;
        rx::Subscription<std::vector<JobProgress>> sub(f.jobs().jobTable, [&](const auto&) { ++heard; });
        // handleEvent returns true for every row here, refused ones included.
        QVERIFY(f.model->handleEvent(name, evt));
        QCOMPARE(f.job(0).state, state);
        QCOMPARE(f.job(0).finishedSize, finished);
        QCOMPARE(f.job(0).totalSize, total);
        QCOMPARE(f.job(0).speed, speed);
        QCOMPARE(f.job(0).err, err);
    }

    void doneRefreshesBothSides()
    {
        Fixture f;
        f.sides();
        f.jobs().add(*file("/src/a", "a", 1), false, false);
        // Needed so the local read does not throw.
        f.core->localListings.insert("/src", R"({"id":0,"path":"/src","entries":[]})");
        f.model->handleEvent("job_done", {{"id", "1"}, {"file_num", "0"}});
        // On the next turn of the loop: local first, then remote.
        QVERIFY(f.core->callsStarting("read").isEmpty());
        f.timers->advance(0);
        QCOMPARE(f.core->callsStarting("read"), (QStringList {"readLocal /src", "readRemote C:\\in"}));
    }

    // Many jobs finishing together read the panes once, not once each; a
    // job that finishes while that reading runs adds one more after it.
    void finishedJobsCoalesce()
    {
        Fixture f;
        f.sides();
        f.core->localListings.insert("/src", R"({"id":0,"path":"/src","entries":[]})");
        for (int i = 0; i < 300; ++i)
            f.jobs().add(*file("/src/f" + QString::number(i), "f", 1), false, false);
        // All 300 done events arrive before the timer fires, so they share one refresh and one
        // local read.
        for (int i = 1; i <= 300; ++i)
            f.model->handleEvent("job_done", {{"id", QString::number(i)}, {"file_num", "0"}});
        f.timers->advance(0);
        QCOMPARE(f.model->refreshesRun(), 1);
        QCOMPARE(f.core->callsStarting("readLocal").size(), 1);
        // The remote reading waits for its answer: two more jobs finish.
        QCOMPARE(f.model->fileFetcher->pendingReads(), 1);
        // These arrive while the remote read is still pending, so a second refresh is owed rather
        // than started.
        f.model->handleEvent("job_done", {{"id", "1"}, {"file_num", "0"}});
        f.model->handleEvent("job_done", {{"id", "2"}, {"file_num", "0"}});
        // The remote listing's arrival frees that owed refresh; QTRY_COMPARE polls because it runs
        // from the event loop, and it reads local a second time.
        f.model->receiveFileDir({{"is_local", "false"}, {"value", R"({"id":0,"path":"C:\\in","entries":[]})"}});
        QTRY_COMPARE(f.model->refreshesRun(), 2);
        QCOMPARE(f.core->callsStarting("readLocal").size(), 2);
        // A further listing with no jobs finished since starts no refresh, so the count stays 2.
        f.model->receiveFileDir({{"is_local", "false"}, {"value", R"({"id":0,"path":"C:\\in","entries":[]})"}});
        f.timers->advance(0);
        QCOMPARE(f.model->refreshesRun(), 2);
    }

    // The transfer list's item model follows the job table by rows: an
    // A folder job that ended with entries left out says so on its row;
    // a count that is missing, zero or no number leaves a plain end.
    void doneSaysWhatWasLeftOut_data()
    {
        QTest::addColumn<QVariantMap>("evt");
        QTest::addColumn<QString>("stateText");
        QTest::addColumn<bool>("isError");
        const QVariantMap done {{"id", "1"}, {"file_num", "2"}};
        auto with = [&](const QString& n) {
            QVariantMap evt = done;
            evt.insert("not_copied", n);
            return evt;
        };
        // Both the plural and the singular text mark the row as an error; zero, negative, missing
        // or non-number counts leave an empty text and no error.
        QTest::newRow("four") << with("4") << "Not copied: 4 links or special files" << true;
        QTest::newRow("one") << with("1") << "Not copied: 1 link or special file" << true;
        QTest::newRow("none said") << done << "" << false;
        QTest::newRow("zero") << with("0") << "" << false;
        QTest::newRow("no number") << with("four") << "" << false;
        QTest::newRow("negative") << with("-3") << "" << false;
    }

    void doneSaysWhatWasLeftOut()
    {
        QFETCH(QVariantMap, evt);
        QFETCH(QString, stateText);
        QFETCH(bool, isError);
        Fixture f;
        // The translator returns each key unchanged and the formatter prints the plain number, so
        // expected texts are the model's own strings.
        JobListModel list(f.jobs(), {[](const QString& k) { return k; }, [](double v) { return QString::number(v); }});
        f.jobs().add(*file("/src/t", "t", 0), false, false);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        QVERIFY(f.model->handleEvent("job_done", evt));
        QCOMPARE(f.job(0).state, JobState::done);
        // Exactly one dataChanged for the job's row.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(list.index(0).data(JobListModel::StateTextRole).toString(), stateText);
        QCOMPARE(list.index(0).data(JobListModel::StateIsErrorRole).toBool(), isError);
    }

    // added job is an inserted row, progress a changed row, a cancel one
    // removed row; an index held on another row stays on its job.
    void jobListModelRows()
    {
        Fixture f;
        JobListModel list(f.jobs(), {[](const QString& k) { return k; }, [](double v) { return QString::number(v); }});
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        for (int i = 0; i < 3; ++i)
            f.jobs().add(*file("/src/f" + QString::number(i), "f" + QString::number(i), 100), i == 1, false);
        QCOMPARE(list.rowCount(), 3);
        QCOMPARE(inserted.count(), 3);
        // UnderlyingDataRole gives the job id: 2 for row 1.
        QCOMPARE(list.index(1).data(JobListModel::UnderlyingDataRole).toLongLong(), qint64(2));
        QCOMPARE(list.index(1).data(JobListModel::IsRemoteRole).toBool(), true);
        QCOMPARE(list.index(0).data(Qt::DisplayRole).toString(), QString("f0"));
        // Speed 0 goes through the given formatter as "0".
        QCOMPARE(list.index(0).data(JobListModel::SpeedTextRole).toString(), QString("Speed 0/s"));
        // A persistent index on the last row, to show it follows its job after a row above it is
        // removed.
        const QPersistentModelIndex third = list.index(2);

        f.model->handleEvent("job_progress", {{"id", "2"}, {"file_num", "0"}, {"speed", "7"}, {"finished_size", "40"}});
        QCOMPARE(changed.count(), 1);
        // dataChanged names row 1 only; the other rows get no signal.
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(list.index(1).data(JobListModel::SpeedTextRole).toString(), QString("Speed 7/s"));

        // Cancel of the middle row: only that row goes, the core is told.
        list.cancelRow(1);
        QCOMPARE(removed.count(), 1);
        // rowsRemoved's second argument is the first removed row.
        QCOMPARE(removed.first().at(1).toInt(), 1);
        QCOMPARE(f.core->calls.last(), QString("cancel 2"));
        // The index moved up to row 1 but still points at job 3.
        QCOMPARE(third.row(), 1);
        QCOMPARE(third.data(JobListModel::UnderlyingDataRole).toLongLong(), qint64(3));

        // A paused job shows resume; resume asks the core and runs it again.
        f.jobs().setState(0, JobState::paused);
        QVERIFY(list.index(0).data(JobListModel::ShowResumeRole).toBool());
        QCOMPARE(list.index(0).data(JobListModel::StateTextRole).toString(), QString("Paused"));
        list.resumeRow(0);
        QCOMPARE(f.core->calls.last(), QString("resume 1 remote=false"));
        QCOMPARE(list.index(0).data(JobListModel::StateRole).toInt(), int(JobState::inProgress));
        // Every change came as row signals, never a reset, and the row count still matches the
        // table.
        QCOMPARE(reset.count(), 0);
        QCOMPARE(list.rowCount(), int(f.jobs().jobTable.value().size()));
    }

    // Names are shown as they are, with direction controls made visible.
    void jobListShowsControlsVisibly()
    {
        Fixture f;
        JobListModel list(f.jobs(), {[](const QString& k) { return k; }, [](double v) { return QString::number(v); }});
        f.jobs().add(*file(QString::fromUtf8("/src/\u202Etxt.exe"), "x", 1), false, false);
        // The entry's name is "x" but the row shows the path's last part, with the direction
        // control spelled out as <U+202E>.
        QCOMPARE(list.index(0).data(Qt::DisplayRole).toString(), QString("<U+202E>txt.exe"));
    }

    void loadLastJob_data()
    {
        QTest::addColumn<bool>("isRemote");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("call");
        // For an upload the record's "to" is the source and "remote" the target; for a download
        // the reverse, as the addJob lines show.
        QTest::newRow("upload") << false << "/home/me/up.bin"
                                << "up.bin"
                                << "addJob 1 /home/me/up.bin -> C:\\peer\\up.bin n=3 hidden=true remote=false";
        QTest::newRow("download") << true << "C:\\peer\\up.bin"
                                  << "up.bin"
                                  << "addJob 1 C:\\peer\\up.bin -> /home/me/up.bin n=3 hidden=true remote=true";
    }

    void loadLastJob()
    {
        QFETCH(bool, isRemote);
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, call);
        Fixture f;
        const QString value = QStringLiteral(R"({"remote":"C:\\peer\\up.bin","to":"/home/me/up.bin","show_hidden":true,"file_num":3,"is_remote":%1})").arg(isRemote ? "true" : "false");
        QVERIFY(f.model->handleEvent("load_last_job", {{"value", value}}));
        QCOMPARE(int(f.jobs().jobTable.value().size()), 1);
        // A restored job is paused: addJob is logged but no resume until resumeJob.
        QCOMPARE(f.job(0).state, JobState::paused);
        QCOMPARE(f.job(0).path, path);
        QCOMPARE(f.job(0).fileName, fileName);
        QCOMPARE(f.job(0).isRemote, isRemote);
        QCOMPARE(f.core->calls.last(), call);
        // Resumed by the user only.
        f.jobs().resumeJob(1);
        QCOMPARE(f.job(0).state, JobState::inProgress);
        QCOMPARE(f.core->calls.last(), QStringLiteral("resume 1 remote=%1").arg(isRemote ? "true" : "false"));
        // A record with a wrong type makes no job.
        f.model->handleEvent("load_last_job", {{"value", R"({"remote":"a","to":"b","show_hidden":true,"file_num":"3","is_remote":true})"}});
        QCOMPARE(int(f.jobs().jobTable.value().size()), 1);
    }

    void resumeUnknownOnlyLogs()
    {
        Fixture f;
        f.jobs().resumeJob(5);
        // An unknown id logs nothing to the core.
        QVERIFY(f.core->calls.isEmpty());
    }

    // Three questions of one burst, answered by the first dialog.
    void overwriteBurst_data()
    {
        QTest::addColumn<int>("decision"); // 1 OK, 0 Cancel, -1 Skip
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QStringList>("calls");
        // OK ticked: one dialog, override=true for all three. OK unticked: the first question gets
        // OK, the next two get the queue's default answer from their own dialogs. Skip ticked: one
        // dialog, override=false each. Cancel ticked: each question becomes a cancel of its job
        // id, so job 1 is cancelled twice.
        QTest::newRow("OK ticked: one dialog") << 1 << true << 1 << QStringList {"confirm 1 n=0 override=true remember=true upload=true", "confirm 1 n=1 override=true remember=true upload=true", "confirm 2 n=0 override=true remember=true upload=true"};
        QTest::newRow("OK unticked: three dialogs") << 1 << false << 3 << QStringList {"confirm 1 n=0 override=true remember=false upload=true", "confirm 1 n=1 override=false remember=false upload=true", "confirm 2 n=0 override=false remember=false upload=true"};
        QTest::newRow("Skip ticked") << -1 << true << 1 << QStringList {"confirm 1 n=0 override=false remember=true upload=true", "confirm 1 n=1 override=false remember=true upload=true", "confirm 2 n=0 override=false remember=true upload=true"};
        QTest::newRow("Cancel ticked cancels all") << 0 << true << 1 << QStringList {"cancel 1", "cancel 1", "cancel 2"};
    }

    void overwriteBurst()
    {
        QFETCH(int, decision);
        QFETCH(bool, remember);
        QFETCH(int, dialogs);
        QFETCH(QStringList, calls);
        Fixture f;
        f.jobs().add(*file("/src/d", "d", 0), false, false);
        f.jobs().add(*file("/src/e", "e", 5), false, false);
        FileSessionPort::ConfirmAnswer a;
        // -1 becomes an empty decision (Skip), 1 true (OK), 0 false (Cancel).
        a.decision = decision < 0 ? std::nullopt : std::optional<bool>(decision == 1);
        a.remember = remember;
        f.session->answers.push_back(a); // later dialogs: Skip unticked
        // Questions are only queued by handleEvent; they are shown once advance(100) lets the
        // loop's timer fire.
        f.model->evtLoop.onReady();
        f.model->handleEvent("override_file_confirm", f.question(1, 0));
        f.model->handleEvent("override_file_confirm", f.question(1, 1));
        f.model->handleEvent("override_file_confirm", f.question(2, 0));
        f.timers->advance(100);
        QCOMPARE(f.session->dialogs, dialogs);
        QCOMPARE(f.core->calls, calls);
        if (decision == 0) {
            // Cancelled, not finished.
            QCOMPARE(f.job(0).state, JobState::error);
            QCOMPARE(f.job(0).err, QString("cancelled"));
            QCOMPARE(f.job(1).state, JobState::error);
        }
        // The pass is over: the timer runs again and the choice is forgotten.
        QVERIFY(f.model->evtLoop.isRunning());
        QVERIFY(!f.model->evtLoop.overrideConfirm);
        QVERIFY(!f.model->evtLoop.skip);
        // A later question gets a fresh dialog, since the remembered choice was cleared.
        f.model->handleEvent("override_file_confirm", f.question(2, 1));
        f.timers->advance(100);
        QCOMPARE(f.session->dialogs, dialogs + 1);
        // The dialog starts unticked each time it is shown.
        QVERIFY(!f.session->rememberShown.last());
    }

    void cancelForUnlistedJobStillAnswersCore()
    {
        Fixture f;
        FileSessionPort::ConfirmAnswer cancel;
        cancel.decision = false;
        // Id 7 is in no table, but its cancel still reaches the core.
        f.session->answers = {cancel, cancel};
        f.model->evtLoop.onReady();
        f.model->handleEvent("override_file_confirm", f.question(7, 0));
        QVariantMap bad = f.question(0, 0);
        bad["id"] = "seven";
        f.model->handleEvent("override_file_confirm", bad);
        f.timers->advance(100);
        // Id 7 is cancelled; an id that is no number goes nowhere.
        QCOMPARE(f.core->calls, QStringList {"cancel 7"});
    }

    void badFileNumberKeepsLoopGoing()
    {
        Fixture f;
        FileSessionPort::ConfirmAnswer ok;
        ok.decision = true;
        f.session->answers = {ok, ok};
        f.model->evtLoop.onReady();
        QVariantMap bad = f.question(1, 0);
        // The question with a bad file_num produces no confirm call, and the loop keeps running
        // for the next one.
        bad["file_num"] = "x";
        f.model->handleEvent("override_file_confirm", bad);
        f.model->handleEvent("override_file_confirm", f.question(1, 2));
        f.timers->advance(100);
        QCOMPARE(f.core->calls, QStringList {"confirm 1 n=2 override=true remember=false upload=true"});
        QVERIFY(f.model->evtLoop.isRunning());
    }

    void onReadyTwiceOneTimer()
    {
        Fixture f;
        f.model->evtLoop.onReady();
        // A second onReady does not start a second repeating timer.
        f.model->evtLoop.onReady();
        QCOMPARE(f.timers->runningRepeats(), 1);
        // After close no timer runs, so a queued question never shows a dialog.
        f.model->evtLoop.close();
        QCOMPARE(f.timers->runningRepeats(), 0);
        f.model->handleEvent("override_file_confirm", f.question(1, 0));
        f.timers->advance(500);
        QCOMPARE(f.session->dialogs, 0);
    }

    void sessionGoneAnswersSkip()
    {
        Fixture f;
        f.session->alive = false;
        // With no session, the answer tests false and the session's dialog is never opened.
        const auto answer = testing::await(f.model->showFileConfirmDialog("Overwrite", "p", false));
        QVERIFY(!answer);
        QCOMPARE(f.session->dialogs, 0);
    }
};

// The jobs tests need no widgets, so the application runs without a GUI.
QTEST_GUILESS_MAIN(TestFileJobs)
#include "test_file_jobs.moc"
