/*
 * Tests UpdateRun, the state of one update. startDownload makes it Downloading, a finished
 * download with success moves it to Extracting, and it ends as Succeeded or Failed. Progress
 * reports return whether the shown percent changed; the download fills 0–50% and extraction
 * 50–100%. Failures carry a title and a sentence built from the HTTP status, transfer result,
 * error text or errno passed to downloadFinished or downloadFailed. Reports that come after the
 * end or out of order change nothing.
 */
#include "update_failure.h"
#include "update_log.h"
#include "update_run.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

class TstUpdateRun : public QObject {
    Q_OBJECT
private slots:
    void downloadHalf_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<QString>("text");
        // A zero total can't be divided by, so the percent stays at 0%.
        QTest::newRow("unknown total") << qint64(0) << qint64(123456) << "0%";
        QTest::newRow("a quarter") << qint64(200) << qint64(100) << "25%";
        // 1 of 3 is a third of the download half, 16.67, cut down to 16%.
        QTest::newRow("truncated") << qint64(3) << qint64(1) << "16%";
        // A finished download is 50%, because the other half belongs to extraction.
        QTest::newRow("done") << qint64(100) << qint64(100) << "50%";
    }
    void downloadHalf()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, received);
        QFETCH(QString, text);
        UpdateRun run;
        run.startDownload();
        QCOMPARE(run.percentText(), QStringLiteral("0%"));
        run.downloadProgress(total, received);
        QCOMPARE(run.percentText(), text);
        // downloadProgress returns false when the percent stays the same.
        QVERIFY(!run.downloadProgress(total, received)); // a repeat changes nothing
    }

    void extractionHalfLogsOnlyChanges()
    {
        QTemporaryDir dir;
        // A log target of its own lets the test count the progress lines this run writes.
        setLogTarget(dir.path(), QStringLiteral("run.log"), kLogSizeLimit);
        qInstallMessageHandler(logMessageHandler);
        UpdateRun run;
        run.startDownload();
        // Status 200, result 0 and no text move the run on to extraction.
        run.downloadFinished(200, 0, QString());
        QCOMPARE(run.state(), UpdateRun::State::Extracting);
        QCOMPARE(run.percentText(), QStringLiteral("50%"));
        // A 0 of 0 report changes nothing and logs nothing.
        QVERIFY(!run.extractProgress(0, 0));
        // 1 of 3 adds a third of the upper half: 50 + 16 = 66%.
        QVERIFY(run.extractProgress(1, 3));
        QCOMPARE(run.percentText(), QStringLiteral("66%"));
        QVERIFY(!run.extractProgress(1, 3));
        // 9 of 9 reaches the full 100%.
        QVERIFY(run.extractProgress(9, 9));
        QCOMPARE(run.percent(), 100);
        qInstallMessageHandler(nullptr);
        QFile log(logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // Only the two changes are logged; the repeat and the 0 of 0 report write no progress
        // line.
        QCOMPARE(text.count("real progress:"), 2);
        QVERIFY(text.contains("real progress: 66"));
        QVERIFY(text.contains("real progress: 100"));
    }

    void outcomes_data()
    {
        QTest::addColumn<long>("status");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("extractFailure"); // empty: extraction succeeds
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        // A successful run has an empty failure text.
        QTest::newRow("success") << 200L << 0 << ""
                                 << "" << int(UpdateRun::State::Succeeded) << "";
        // A failure always says why, also when the transfer gave no text.
        QTest::newRow("404") << 404L << 0 << ""
                             << "" << int(UpdateRun::State::Failed) << "对不起，下载失败：服务器返回 HTTP 404";
        // Status 0 with result 0 and no text is read as a package file that could not be opened.
        QTest::newRow("package file not opened") << 0L << 0 << ""
                                                 << "" << int(UpdateRun::State::Failed)
                                                 << "对不起，下载失败：更新包无法写入";
        // A transfer result without its own text is reported by its number.
        QTest::newRow("result without text") << 0L << 7 << ""
                                             << "" << int(UpdateRun::State::Failed) << "对不起，下载失败：传输错误 7";
        QTest::newRow("unknown host") << 0L << 6 << "Couldn't resolve host name"
                                      << ""
                                      << int(UpdateRun::State::Failed) << "对不起，下载失败：Couldn't resolve host name";
        // Even with status 200, a non-zero result fails the run, and the transfer's text follows
        // the prefix.
        QTest::newRow("stalled") << 200L << 28 << "Timeout was reached"
                                 << "" << int(UpdateRun::State::Failed)
                                 << "对不起，下载失败：Timeout was reached";
        // The extraction's sentence is shown as it stands.
        QTest::newRow("no library") << 200L << 0 << ""
                                    << failureSentence(UpdateFailureCause::MissingArchiver) << int(UpdateRun::State::Failed)
                                    << failureSentence(UpdateFailureCause::MissingArchiver);
    }
    // A write to the package that failed: a full disk is said as such, in
    // the window's language; another reason keeps the system's words. The
    // disk may be full of data or of files (no inode left), and the write
    // may be the transfer's, its last one at the close, or the creation of
    // the package file before the transfer starts (`started` false).
    void failedWriteSaysWhy_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<long>("status");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("fileError");
        QTest::addColumn<QString>("text");
        const QString failed = QStringLiteral("Failed writing received data to disk/application: ");
        const QString full = QStringLiteral("对不起，下载失败：磁盘空间不足，更新包无法保存。请清理磁盘空间后重试");
        // Result 23 with ENOSPC gives the disk-full sentence in place of the transfer's text.
        QTest::newRow("disk full during the transfer")
            << true << 200L << 23 << failed + "No space left on device" << ENOSPC << full;
        QTest::newRow("disk full at the close") << true << 0L << 23 << failed + "No space left on device" << ENOSPC << full;
        QTest::newRow("another write error") << true << 200L << 23 << failed + "Input/output error" << EIO
                                             << "对不起，下载失败：" + failed + "Input/output error";
        // With no result and no text, the errno alone still picks the disk-full sentence.
        QTest::newRow("no inode left for the transfer's file") << true << 0L << 0 << "" << ENOSPC << full;
        QTest::newRow("no inode left for the package")
            << false << 0L << 0 << "无法写入 /p/update/updatePack.zip：No space left on device" << ENOSPC << full;
        QTest::newRow("no inode left for the package's folder")
            << false << 0L << 0 << "无法创建文件夹 /p/update：No space left on device" << ENOSPC << full;
        // EDQUOT gets the same disk-full sentence as ENOSPC.
        QTest::newRow("the user's quota used up") << false << 0L << 0 << "无法写入 /p/update/updatePack.zip：Disk quota exceeded"
                                                  << EDQUOT << full;
        // Another errno, here EACCES, keeps the error text after the failure prefix.
        QTest::newRow("no permission for the package")
            << false << 0L << 0 << "无法写入 /p/update/updatePack.zip：Permission denied" << EACCES
            << "对不起，下载失败：无法写入 /p/update/updatePack.zip：Permission denied";
    }
    void failedWriteSaysWhy()
    {
        QFETCH(bool, started);
        QFETCH(long, status);
        QFETCH(int, result);
        QFETCH(QString, error);
        QFETCH(int, fileError);
        QFETCH(QString, text);
        UpdateRun run;
        run.startDownload();
        // started chooses between a transfer that finished and a failure before any transfer
        // began.
        if (started)
            run.downloadFinished(status, result, error, fileError);
        else
            run.downloadFailed(error, fileError);
        QCOMPARE(run.state(), UpdateRun::State::Failed);
        QCOMPARE(run.failureText(), text);
    }

    void outcomes()
    {
        QFETCH(long, status);
        QFETCH(int, result);
        QFETCH(QString, error);
        QFETCH(QString, extractFailure);
        QFETCH(int, state);
        QFETCH(QString, text);
        UpdateRun run;
        // The spy counts stateChanged so the late reports below can be shown to emit nothing.
        QSignalSpy changes(&run, &UpdateRun::stateChanged);
        run.startDownload();
        run.downloadFinished(status, result, error);
        // Only a run that reached Extracting gets an extraction result; the failed rows stop at
        // the download.
        if (run.state() == UpdateRun::State::Extracting) {
            if (extractFailure.isEmpty())
                run.extractSucceeded();
            else
                run.extractFailed(extractFailure);
        }
        QCOMPARE(int(run.state()), state);
        QCOMPARE(run.failureText(), text);
        // The title is the same for every row, success included.
        QCOMPARE(run.failureTitle(), QStringLiteral("更新失败"));
        // Reports that come after the end change nothing.
        const int seen = changes.size();
        run.downloadFinished(200, 0, QString());
        run.extractFailed(QStringLiteral("late"));
        run.extractSucceeded();
        // downloadProgress also returns false after the end.
        QVERIFY(!run.downloadProgress(10, 5));
        QCOMPARE(changes.size(), seen);
        QCOMPARE(int(run.state()), state);
    }

    void extractionReportsBeforeTheDownloadEndedAreIgnored()
    {
        UpdateRun run;
        run.startDownload();
        // Extraction reports are ignored while the download runs: the state stays Downloading and
        // the percent stays 0.
        QVERIFY(!run.extractProgress(5, 10));
        run.extractSucceeded();
        run.extractFailed(QStringLiteral("x"));
        QCOMPARE(run.state(), UpdateRun::State::Downloading);
        QCOMPARE(run.percent(), 0);
    }
};

QTEST_GUILESS_MAIN(TstUpdateRun)
#include "test_update_run.moc"
