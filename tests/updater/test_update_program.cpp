/*
 * Runs the built Update executable end to end in a fresh temporary program folder whose name has a
 * blank. The folder also holds a copied main program deskui, a link to the 7z library and a
 * version.txt of "1". Each test starts Update through startUpdate, which sets the offscreen
 * platform and a check interval in the environment. It then checks the exit code, the files in the
 * program folder and the per-run update_*.log files. The cases are bad arguments, a main program
 * that never ends, a move journal left by an earlier run, and a full signed update served from a
 * loopback HTTP server.
 */
#include "loopback_http_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A missing or unreadable file reads as empty, so the comparison fails instead of the helper.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // Truncate drops any earlier content, and success needs every byte written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

bool openssl(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    // Fails when openssl can't start, runs past 60 seconds or exits non-zero.
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

} // namespace

// Runs the real Update program, offscreen, in a program folder of its own.
class TstUpdateProgram : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        root_.reset(new QTemporaryDir);
        QVERIFY(root_->isValid());
        prog_ = root_->filePath(QStringLiteral("my app")); // a blank in the path
        QVERIFY(QDir().mkpath(prog_));
        // The updater and the main program are copied, while the 7z library is only linked from
        // its build location.
        QVERIFY(QFile::copy(QStringLiteral(UPDATE_EXECUTABLE), prog_ + QStringLiteral("/Update")));
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_MAIN_PROGRAM), prog_ + QStringLiteral("/deskui")));
        QVERIFY(QFile::link(QStringLiteral(SEVEN_ZIP_LIBRARY), prog_ + QStringLiteral("/7z.so")));
        // version.txt "1" marks the files as the old ones, so a replacement shows as "2".
        QVERIFY(writeAll(prog_ + QStringLiteral("/version.txt"), "1"));
    }

    void wrongArgumentCount_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList();
        // The rows give zero, one and three arguments around the two the program needs: the main
        // program path and the package URL.
        QTest::newRow("one") << QStringList {prog_ + "/deskui"};
        QTest::newRow("three") << QStringList {prog_ + "/deskui", "http://127.0.0.1:1/x", "extra"};
    }
    void wrongArgumentCount()
    {
        QFETCH(QStringList, args);
        const int code = runUpdate(args, 100);
        QCOMPARE(code, 255); // -1
        // A wrong argument count ends the run before any log file or update folder is made.
        QVERIFY(logFiles().isEmpty());
        QVERIFY(!QFile::exists(prog_ + QStringLiteral("/update")));
    }

    void mainProgramThatNeverEndsIsLeftRunning()
    {
        QProcess main;
        // --exit-after-ms 120000 keeps the main program alive longer than the updater waits at a 1
        // ms interval.
        main.start(prog_ + QStringLiteral("/deskui"), {QStringLiteral("--exit-after-ms"), QStringLiteral("120000")});
        QVERIFY(main.waitForStarted());
        // A 1 ms interval makes the 181 checks quick, and the download never starts, as the
        // missing update folder later shows.
        const int code = runUpdate({prog_ + QStringLiteral("/deskui"), QStringLiteral("http://127.0.0.1:1/x")}, 1);
        QCOMPARE(code, 255);
        // The updater gives up without ending the main program.
        QCOMPARE(main.state(), QProcess::Running);
        main.kill();
        main.waitForFinished();
        const QByteArray log = readAll(logFiles().value(0));
        // One log line per running check, 181 in all, the same limit the waiter tests show.
        QCOMPARE(log.count("Main program not end"), 181);
        QVERIFY(log.contains("wait end, terminate update.exe"));
        QVERIFY(!QFile::exists(prog_ + QStringLiteral("/update"))); // no window was opened
    }

    // An unfinished move of an earlier run is completed only once the main
    // program has ended: a running program holds its files.
    void recoveryWaitsForTheProgram()
    {
        // The journal describes a move from a staging folder into the program folder that stopped
        // part way; the staged version.txt is "2".
        const QString staging = prog_ + QStringLiteral("/update/staging-earlier");
        QVERIFY(QDir().mkpath(staging));
        QVERIFY(writeAll(staging + QStringLiteral("/version.txt"), "2"));
        // Each journal line is a key, a space and the percent-encoded UTF-8 value, so blanks and
        // slashes in the paths are encoded.
        auto line = [](const char* key, const QString& value) {
            return QByteArray(key) + ' ' + value.toUtf8().toPercentEncoding() + '\n';
        };
        // The journal starts with the header line vantiro-move 1, names one file, version.txt, and
        // closes with end.
        const QByteArray journal = "vantiro-move 1\n" + line("staging", staging)
            + line("backup", staging + QStringLiteral(".old")) + line("target", prog_) + line("file", "version.txt")
            + "end\n";
        QVERIFY(writeAll(prog_ + QStringLiteral("/update/move.journal"), journal));
        QProcess main;
        main.start(prog_ + QStringLiteral("/deskui"), {QStringLiteral("--exit-after-ms"), QStringLiteral("120000")});
        QVERIFY(main.waitForStarted());
        const int code = runUpdate({prog_ + QStringLiteral("/deskui"), QStringLiteral("http://127.0.0.1:1/x")}, 1);
        main.kill();
        main.waitForFinished();
        // With the main program still running, the updater gives up before any recovery:
        // version.txt stays "1", and the journal and the staged copy are left as they were.
        QCOMPARE(code, 255);
        QCOMPARE(readAll(prog_ + QStringLiteral("/version.txt")), QByteArray("1"));
        QCOMPARE(readAll(prog_ + QStringLiteral("/update/move.journal")), journal);
        QVERIFY(QFile::exists(staging + QStringLiteral("/version.txt")));
    }

    void updateReplacesFilesAndRestartsTheProgram()
    {
        // Signer key: the private half signs the package, the public half is
        // the setting beside the updater.
        QVERIFY(openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out",
                         "signer.key"},
                        root_->path()));
        // The public key goes to update_signer.pem beside Update in the program folder.
        QVERIFY(openssl({"pkey", "-in", "signer.key", "-pubout", "-out", prog_ + "/update_signer.pem"}, root_->path()));
        // The package is made the way a release is: a folder signed and
        // zipped by the signing script.
        const QString package = root_->filePath(QStringLiteral("package"));
        QVERIFY(QDir().mkpath(package + QStringLiteral("/data")));
        // The new deskui is the old binary with text appended, so it still runs but has a
        // different size, which restarted.txt later shows.
        const QByteArray newProgram = readAll(prog_ + QStringLiteral("/deskui")) + "\nversion 2 trailer\n";
        QVERIFY(writeAll(package + QStringLiteral("/deskui"), newProgram));
        // The new deskui keeps owner execute permission in the package folder before it is signed
        // and zipped.
        QVERIFY(QFile::setPermissions(package + QStringLiteral("/deskui"),
                                      QFile::permissions(package + QStringLiteral("/deskui")) | QFile::ExeOwner));
        QVERIFY(writeAll(package + QStringLiteral("/version.txt"), "2"));
        QVERIFY(writeAll(package + QStringLiteral("/data/readme.txt"), "new data"));
        QProcess sign;
        sign.setProcessChannelMode(QProcess::ForwardedChannels);
        // The signing script takes the key, the folder and the zip to write, and the check below
        // shows it leaves deskui.sig in the folder.
        sign.start(QStringLiteral(SIGN_PACKAGE_SCRIPT), {root_->filePath(QStringLiteral("signer.key")), package, root_->filePath(QStringLiteral("pack.zip"))});
        QVERIFY(sign.waitForFinished(60000) && sign.exitCode() == 0);
        QVERIFY(QFile::exists(package + QStringLiteral("/deskui.sig")));

        LoopbackHttpServer server;
        LoopbackHttpServer::Route route;
        // The server answers /pack.zip with the zip's bytes.
        route.body = readAll(root_->filePath(QStringLiteral("pack.zip")));
        server.setRoute(QStringLiteral("/pack.zip"), route);
        QVERIFY(server.start());

        // The program ends once the updater has seen it still running and
        // waits for it, however long the updater took to get there.
        QProcess main;
        main.start(prog_ + QStringLiteral("/deskui"), {QStringLiteral("--exit-after-ms"), QStringLiteral("120000")});
        QVERIFY(main.waitForStarted());
        QProcess update;
        // A 100 ms interval keeps the updater checking while the test waits to see it report the
        // program running.
        startUpdate(update, {prog_ + QStringLiteral("/deskui"), server.url(QStringLiteral("/pack.zip"))}, 100);
        QVERIFY(update.waitForStarted());
        // Waits until the single log shows at least one running check before ending the main
        // program, so the update starts with the program still up.
        QTRY_VERIFY_WITH_TIMEOUT(logFiles().size() == 1 && readAll(logFiles().first()).contains("Main program not end"), 60000);
        // terminate asks the program to end, unlike the kill used in the other tests.
        main.terminate();
        QVERIFY(main.waitForFinished(30000));
        QVERIFY(update.waitForFinished(120000));
        QCOMPARE(update.exitStatus(), QProcess::NormalExit);
        QCOMPARE(update.exitCode(), 0);
        QCOMPARE(readAll(prog_ + QStringLiteral("/version.txt")), QByteArray("2"));
        QCOMPARE(readAll(prog_ + QStringLiteral("/data/readme.txt")), QByteArray("new data"));
        // The main program, version.txt and the file in the new data folder are all replaced from
        // the package.
        QCOMPARE(readAll(prog_ + QStringLiteral("/deskui")), newProgram);
        // The restarted program leaves its own size beside itself.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(prog_ + QStringLiteral("/restarted.txt")), 60000);
        // restarted.txt holds the size of the program that was started, and it matches the new
        // binary, so the replaced deskui is the one that runs.
        QCOMPARE(readAll(prog_ + QStringLiteral("/restarted.txt")).trimmed().toLongLong(), qint64(newProgram.size()));

        const QStringList logs = logFiles();
        QCOMPARE(logs.size(), 1);
        const QByteArray log = readAll(logs.first());
        // The main program path is logged by qDebug from a QString that already holds it in
        // quotes, so both pairs of quotes appear escaped, as in the log tests.
        QVERIFY(log.contains("[Debug] main program: \"\\\"" + prog_.toUtf8() + "/deskui\\\"\"[file:][function:][line:0]\n"));
        QVERIFY(log.contains("Main program not end"));
        QVERIFY(log.contains("cur file: "));
        QVERIFY(log.contains("real progress: 100"));
        // Only the downloaded updatePack.zip remains in the update folder; no staging folder or
        // journal is left.
        QCOMPARE(QDir(prog_ + QStringLiteral("/update")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {QStringLiteral("updatePack.zip")});
    }

private:
    // The offscreen platform means no display is needed, and VANTIRO_UPDATE_CHECK_INTERVAL_MS sets
    // the check interval; Update's standard error goes to the test output.
    void startUpdate(QProcess& update, const QStringList& args, int intervalMs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VANTIRO_UPDATE_CHECK_INTERVAL_MS"), QString::number(intervalMs));
        update.setProcessEnvironment(env);
        update.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        update.start(prog_ + QStringLiteral("/Update"), args);
    }
    int runUpdate(const QStringList& args, int intervalMs)
    {
        QProcess update;
        startUpdate(update, args, intervalMs);
        if (!update.waitForStarted() || !update.waitForFinished(120000)) {
            update.kill();
            update.waitForFinished();
            // -1000 and -2000 can't be exit codes of a normal end, so a hang or a crash never
            // matches an expected code.
            return -1000;
        }
        return update.exitStatus() == QProcess::NormalExit ? update.exitCode() : -2000;
    }
    QStringList logFiles() const
    {
        QStringList out;
        // Log files are found by the update_*.log pattern, because each run gives its own file a
        // name taken from its start time.
        for (const QString& name : QDir(prog_).entryList({QStringLiteral("update_*.log")}, QDir::Files))
            out << prog_ + QLatin1Char('/') + name;
        return out;
    }

    std::unique_ptr<QTemporaryDir> root_;
    QString prog_;
};

QTEST_GUILESS_MAIN(TstUpdateProgram)
#include "test_update_program.moc"
