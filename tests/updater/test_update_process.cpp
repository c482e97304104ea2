/*
 * Tests the wait for the main program to end, plus the small helpers the updater uses. waitLoop
 * drives a ProcessWaiter with a scripted probe and a recording sleep, so probes and one-second
 * sleeps are counted without real waiting. findsARunningProgramByItsExecutable checks the real
 * process lookup against a copied sleep binary. The remaining tests compare size text and the path
 * and file name helpers against fixed inputs.
 */
#include "process_waiter.h"
#include "update_utils.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TstUpdateProcess : public QObject {
    Q_OBJECT
private slots:
    // What the probes find, one letter each ('R' running, '-' missed, and
    // missed past the end), and what the waiter must have done.
    void waitLoop_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<int>("probes");
        QTest::addColumn<int>("sleeps");
        // A miss is probed again at once with no sleep, and two misses in a row mean the program
        // has ended, so an empty script costs two probes.
        QTest::newRow("already ended") << QString() << true << 2 << 0;
        // Each running probe is followed by one sleep: three R give three sleeps, then two misses
        // end the wait at five probes.
        QTest::newRow("ends after three") << "RRR" << true << 5 << 3;
        QTest::newRow("ends at the last check") << QString(180, 'R') << true << 182 << 180;
        // The waiter allows 181 running checks: after 180 the next two misses still count as
        // ended, while a 181st running probe is followed by a last sleep and the wait gives up.
        QTest::newRow("never ends") << QString(100000, 'R') << false << 181 << 181;
        // A listing that came to the program after it had started another
        // of itself and ended, and before that one was listed.
        QTest::newRow("missed once as it hands over") << "R-R" << true << 5 << 2;
        // A miss that the next probe contradicts counts as one running check, here the 181st, so
        // the wait fails.
        QTest::newRow("missed at the last check") << QString(180, 'R') + "-R" << false << 182 << 181;
    }
    void waitLoop()
    {
        QFETCH(QString, found);
        QFETCH(bool, ended);
        QFETCH(int, probes);
        QFETCH(int, sleeps);
        int probed = 0;
        QVector<int> slept;
        ProcessWaiter waiter(
            [&] {
                // Past the end of the script every probe reports the program as gone.
                const bool running = probed < found.size() && found.at(probed) == 'R';
                ++probed;
                return running;
            },
            [&](int ms) { slept << ms; });
        QCOMPARE(waiter.waitForEnd(), ended);
        QCOMPARE(probed, probes);
        QCOMPARE(slept.size(), sleeps);
        // Every sleep asked for is exactly 1000 ms.
        QVERIFY(std::all_of(slept.begin(), slept.end(), [](int ms) { return ms == 1000; }));
    }

    void findsARunningProgramByItsExecutable()
    {
        // A copy of its own, so no other process runs the same executable.
        QTemporaryDir dir;
        const QString sleeper = dir.filePath(QStringLiteral("main program"));
        // The copy has a blank in its name and a path of its own, so the lookup is tried against a
        // full executable path.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), sleeper));
        QProcess child;
        child.start(sleeper, {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        // The lookup is given the canonical path, with any link in the temporary folder resolved.
        const QString real = QFileInfo(sleeper).canonicalFilePath();
        QVERIFY(ProcessWaiter::isProcessRunning(real));
        child.kill();
        // After waitForFinished the killed child has been collected, so it no longer shows as
        // running.
        child.waitForFinished();
        QVERIFY(!ProcessWaiter::isProcessRunning(real));
        // Same file name elsewhere is not the main program.
        QVERIFY(!ProcessWaiter::isProcessRunning(QStringLiteral("/nonexistent/folder/sleep")));
    }

    void formatSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // A negative size and exactly 1024 bytes both show as 0KB.
        QTest::newRow("negative") << qint64(-5) << "0KB";
        QTest::newRow("1024") << qint64(1024) << "0KB";
        QTest::newRow("1536") << qint64(1536) << "1.50KB";
        // Exactly 1 MiB is still written in KB as 1024.00KB; 3 MiB moves to MB and 5 GiB to GB,
        // always with two decimals.
        QTest::newRow("1 MiB") << qint64(1048576) << "1024.00KB";
        QTest::newRow("3 MiB") << qint64(3 * 1048576) << "3.00MB";
        QTest::newRow("5 GiB") << qint64(5) * 1073741824 << "5.00GB";
    }
    void formatSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(::formatSize(bytes), text);
    }

    void pathHelpers()
    {
        QCOMPARE(fileNameOf(QStringLiteral("C:\\a\\b/c.exe")), QStringLiteral("c.exe"));
        // dirNameOf turns backslashes into forward slashes as well as dropping the last part.
        QCOMPARE(dirNameOf(QStringLiteral("C:\\a\\b/c.exe")), QStringLiteral("C:/a/b"));
        QCOMPARE(quoted(QStringLiteral("a b")), QStringLiteral("\"a b\""));
        QVERIFY(isValidFileName(QStringLiteral("ok name.txt")));
        // Empty names, both kinds of path separator and each of : * ? < > | " are refused.
        for (const char* bad : {"", "a/b", "a\\b", "a:b", "a*b", "a?b", "a<b", "a>b", "a|b", "a\"b"})
            QVERIFY2(!isValidFileName(QString::fromLatin1(bad)), bad);
        // 256 characters is too long even when every character is allowed.
        QVERIFY(!isValidFileName(QString(256, QLatin1Char('x'))));
    }
};

QTEST_GUILESS_MAIN(TstUpdateProcess)
#include "test_update_process.moc"
