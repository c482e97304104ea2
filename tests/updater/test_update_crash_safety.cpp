#include "loopback_http_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

bool run(const QString& program, const QStringList& args, const QString& dir = {})
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

using Tree = QMap<QString, QByteArray>;

// The program folder as the user sees it: every file with its bytes, and
// every folder, but not the updater's own package folder and logs.
Tree tree(const QString& root)
{
    Tree out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative == QLatin1String("update") || relative.startsWith(QLatin1String("update/"))
            || relative.startsWith(QLatin1String("update_")) || relative.startsWith(QLatin1String("restarted.txt")))
            continue;
        out.insert(relative, QFileInfo(path).isDir() ? QByteArray("<dir>") : readAll(path));
    }
    return out;
}

} // namespace

// Update is killed in the middle of its final move, at the first, a middle
// and the last file; the next start of Update finds the journal and leaves
// the program folder exactly new, never mixed. The program folder lies under
// Chinese folder names and the package holds Chinese names, so the whole road
// also runs outside ASCII.
class TestUpdateCrashSafety : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(keys_.isValid());
        QVERIFY(run(QStringLiteral("openssl"), {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out", "signer.key"},
                    keys_.path()));
        QVERIFY(run(QStringLiteral("openssl"), {"pkey", "-in", "signer.key", "-pubout", "-out", "signer.pem"},
                    keys_.path()));
    }

    void init()
    {
        root_.reset(new QTemporaryDir);
        QVERIFY(root_->isValid());
        prog_ = root_->filePath(QStringLiteral("用户/远程 桌面"));
        QVERIFY(QDir().mkpath(prog_));
        QVERIFY(QFile::copy(QStringLiteral(UPDATE_EXECUTABLE), prog_ + QStringLiteral("/Update")));
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_MAIN_PROGRAM), prog_ + QStringLiteral("/deskui")));
        QVERIFY(QFile::link(QStringLiteral(SEVEN_ZIP_LIBRARY), prog_ + QStringLiteral("/7z.so")));
        QVERIFY(QFile::copy(keys_.filePath(QStringLiteral("signer.pem")), prog_ + QStringLiteral("/update_signer.pem")));
        QVERIFY(writeAll(prog_ + QStringLiteral("/version.txt"), "1"));
        QVERIFY(writeAll(prog_ + QStringLiteral("/kept.txt"), "not in the package"));
        for (int i = 0; i < 30; ++i)
            QVERIFY(writeAll(prog_ + QStringLiteral("/数据/f%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                             "old " + QByteArray::number(i)));
        old_ = tree(prog_);

        const QString package = root_->filePath(QStringLiteral("package"));
        QVERIFY(writeAll(package + QStringLiteral("/deskui"),
                         readAll(prog_ + QStringLiteral("/deskui")) + "\nversion 2 trailer\n"));
        QVERIFY(QFile::setPermissions(package + QStringLiteral("/deskui"),
                                      QFile::permissions(package + QStringLiteral("/deskui")) | QFile::ExeOwner));
        QVERIFY(writeAll(package + QStringLiteral("/version.txt"), "2"));
        for (int i = 0; i < 30; ++i)
            QVERIFY(writeAll(package + QStringLiteral("/数据/f%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                             "new " + QByteArray::number(i)));
        QVERIFY(writeAll(package + QStringLiteral("/新文件夹/说明.txt"), "新的"));
        const QString zip = root_->filePath(QStringLiteral("pack.zip"));
        QVERIFY(run(QStringLiteral(SIGN_PACKAGE_SCRIPT), {keys_.filePath(QStringLiteral("signer.key")), package, zip}));
        new_ = old_;
        const Tree packaged = tree(package);
        for (auto it = packaged.constBegin(); it != packaged.constEnd(); ++it)
            new_.insert(it.key(), it.value());

        LoopbackHttpServer::Route route;
        route.body = readAll(zip);
        server_.reset(new LoopbackHttpServer);
        server_->setRoute(QStringLiteral("/pack.zip"), route);
        QVERIFY(server_->start());
    }

    void killedDuringTheMove_data()
    {
        QTest::addColumn<QString>("where"); // empty: not killed
        QTest::newRow("not killed") << QString();
        QTest::newRow("first file") << "first";
        QTest::newRow("middle file") << "middle";
        QTest::newRow("last file") << "last";
    }
    void killedDuringTheMove()
    {
        QFETCH(QString, where);
        const QString url = server_->url(QStringLiteral("/pack.zip"));
        const QString journal = prog_ + QStringLiteral("/update/move.journal");
        QProcess first;
        startUpdate(first, url, where);
        QVERIFY(first.waitForFinished(120000));
        if (where.isEmpty()) {
            QCOMPARE(first.exitStatus(), QProcess::NormalExit);
            QCOMPARE(first.exitCode(), 0);
            QCOMPARE(tree(prog_), new_);
            QVERIFY(!QFile::exists(journal));
            // The restart found the program under its Chinese path.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(prog_ + QStringLiteral("/restarted.txt")), 20000);
            return;
        }
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFile::exists(journal)); // killed inside the move
        const Tree mixed = tree(prog_);
        QVERIFY(mixed != new_);

        // The next start, while a main program still runs (a copy: the
        // one in the program folder may be half moved): that program holds
        // its files, so nothing is touched; the updater gives up waiting,
        // without a window.
        const QString running = root_->filePath(QStringLiteral("running/deskui"));
        QVERIFY(QDir().mkpath(QFileInfo(running).absolutePath()));
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_MAIN_PROGRAM), running));
        // What a run killed during its extraction leaves behind goes too,
        // once the move is finished.
        QVERIFY(writeAll(prog_ + QStringLiteral("/update/staging-AbC123/数据/f00.txt"), "half written"));
        QProcess main;
        main.start(running, {QStringLiteral("--exit-after-ms"), QStringLiteral("120000")});
        QVERIFY(main.waitForStarted());
        QProcess second;
        startUpdate(second, url, QString(), running);
        QVERIFY(second.waitForFinished(120000));
        main.kill();
        main.waitForFinished();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 255); // -1: the main program never ended
        QCOMPARE(tree(prog_), mixed);
        QVERIFY(QFile::exists(journal));
        QVERIFY(QFile::exists(prog_ + QStringLiteral("/update/staging-AbC123")));

        // Once it has ended, the next start finishes the move first, then
        // updates as usual.
        QProcess third;
        startUpdate(third, url, QString(), running);
        QVERIFY(third.waitForFinished(120000));
        QCOMPARE(third.exitStatus(), QProcess::NormalExit);
        QCOMPARE(third.exitCode(), 0);
        QCOMPARE(tree(prog_), new_);
        QVERIFY(!QFile::exists(journal));
        QCOMPARE(QDir(prog_ + QStringLiteral("/update")).entryList({QStringLiteral("staging-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
        bool logged = false;
        for (const QString& log : QDir(prog_).entryList({QStringLiteral("update_*.log")}))
            logged = logged || readAll(prog_ + QLatin1Char('/') + log).contains("completing the unfinished move");
        QVERIFY(logged);
    }

private:
    void startUpdate(QProcess& update, const QString& url, const QString& killAt, QString mainProgram = {})
    {
        if (mainProgram.isEmpty())
            mainProgram = prog_ + QStringLiteral("/deskui");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("VANTIRO_UPDATE_CHECK_INTERVAL_MS"), QStringLiteral("1"));
        if (!killAt.isEmpty())
            env.insert(QStringLiteral("VANTIRO_UPDATE_TEST_KILL_DURING_MOVE"), killAt);
        update.setProcessEnvironment(env);
        update.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        update.start(prog_ + QStringLiteral("/Update"), {mainProgram, url});
        QVERIFY(update.waitForStarted());
    }

    QTemporaryDir keys_;
    std::unique_ptr<QTemporaryDir> root_;
    std::unique_ptr<LoopbackHttpServer> server_;
    QString prog_;
    Tree old_;
    Tree new_;
};

QTEST_GUILESS_MAIN(TestUpdateCrashSafety)
#include "test_update_crash_safety.moc"
