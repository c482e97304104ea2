// The demo's update, as README's switch promises it, under its own X
// server: scripts/start with VANTIRO_OFFER_UPDATE=1 runs the client from a
// program folder of the demo's own (never the build's), the servers offer
// the signed demo package, and "确定" hands it to the real `Update`, which
// downloads it from the servers (they outlive the client that ended for
// it), installs it into that program folder and starts the client again.
// The console keeps the demo all along: the script ends, and the servers
// with it, once no program of that folder runs any more, or at Ctrl+C. The
// package installs the UI module one version on, which the servers offer
// no update again; a second start made while it installs waits for the
// client that comes back and hands over to it.
#include <QTest>

#include "isolated_instance.h"
#include "wait_until.h"
#include "xvfb_display.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace {

// The processes of ours that one listing of /proc finds running a program
// of the folder (or, with a file name, that program), by their pid.
QList<qint64> listedProcessesOf(const QString& folder, const QString& name)
{
    // A folder that does not exist (yet) has no programs running: never
    // take its empty path for the root, which every program lies under.
    const QString canonical = QDir(folder).canonicalPath();
    if (canonical.isEmpty() || canonical == QLatin1String("/"))
        return {};
    const QString wanted = canonical + QLatin1Char('/');
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == QCoreApplication::applicationPid())
            continue;
        QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
        exe.remove(QStringLiteral(" (deleted)"));
        if (exe.startsWith(wanted) && (name.isEmpty() || exe == wanted + name))
            found << pid;
    }
    return found;
}

// The processes of ours that run a program of the folder (or, with a file
// name, that program), by their pid. A listing of /proc is no snapshot: the
// updater, which starts the client again and ends at once, can be gone by
// the time the listing comes to it, while the client came too late to be
// listed. A second listing, begun once the first has ended, has the client:
// the processes are those of both.
QList<qint64> processesOf(const QString& folder, const QString& name = {})
{
    QList<qint64> found = listedProcessesOf(folder, name);
    for (qint64 pid : listedProcessesOf(folder, name))
        if (!found.contains(pid))
            found << pid;
    return found;
}

bool alive(qint64 pid) { return QFile::exists(QStringLiteral("/proc/%1/exe").arg(pid)); }

} // namespace

class TestE2eDemoUpdate : public QObject {
    Q_OBJECT
    testing::XvfbDisplay xvfb;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<testing::IsolatedInstance> instance;

    static QString built(const QString& name) { return QCoreApplication::applicationDirPath() + "/" + name; }
    QString programFolder() const { return home->filePath("state/program"); }
    QString consoleFile() const { return home->filePath("console.log"); }

    // What the demo printed: the script, the servers, the client, and the
    // updater and the client it started again, which outlive the first
    // client (so the console is a file, as a terminal would be).
    QString console() const
    {
        QFile f(consoleFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString updaterLog() const
    {
        const QDir folder(programFolder());
        const QStringList logs = folder.entryList({"update_*.log"}, QDir::Files, QDir::Name);
        if (logs.isEmpty())
            return {};
        QFile f(folder.filePath(logs.last()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // What runs from the program folder: each program by its pid, with its
    // visible windows.
    QString programs() const
    {
        QString out;
        for (qint64 pid : processesOf(programFolder())) {
            const QString name = QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName();
            const QString windows = instance->query({"search", "--onlyvisible", "--pid", QString::number(pid)});
            out += QStringLiteral("%1 %2, visible windows: %3\n").arg(pid).arg(name, QString(windows).replace('\n', ' '));
        }
        return out;
    }

    QString report() const
    {
        return "\nconsole:\n" + console().right(20000) + "\nupdater's log:\n" + updaterLog().right(20000)
            + "\nprograms of the program folder:\n" + programs() + "the console's job: "
            + (instance->running() ? QStringLiteral("runs")
                                   : QStringLiteral("ended with %1").arg(instance->process().exitCode()));
    }

    // True when ok; otherwise the whole report goes to the output first,
    // since QTest cuts a failure's message at 1,000 characters, most of
    // them the condition's own text.
    bool reported(bool ok) const
    {
        if (!ok)
            qInfo().noquote() << report();
        return ok;
    }

    // The stand-in servers the demo started (a child of the script's
    // shell).
    qint64 serversOf(qint64 parent) const
    {
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            QFile stat("/proc/" + entry + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QString s = QString::fromUtf8(stat.readAll());
            const QStringList fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
            if (fields.value(1).toLongLong() == parent
                && QFileInfo(QFileInfo("/proc/" + entry + "/exe").symLinkTarget()).fileName() == QLatin1String("vantiro-servers"))
                return entry.toLongLong();
        }
        return 0;
    }

    qint64 servers = 0;

    // The account server the client's preferences name: the demo's servers.
    QString pointedAt() const
    {
        QFile f(home->filePath("config/vantiro/preferences.json"));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object().value("account-api-server").toString() : QString();
    }

    // Ends the demo's own programs, the client and the updater that run
    // from its program folder in this test's home (their window processes
    // are clients too).
    void endDemoPrograms(int signal) const
    {
        for (const char* name : {"vantiro", "Update"})
            for (qint64 pid : processesOf(programFolder(), name))
                ::kill(pid_t(pid), signal);
    }

private slots:
    void initTestCase()
    {
        for (const char* tool : {"Xvfb", "xdotool", "import", "openssl", "zip"})
            QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(QStringLiteral("needs %1").arg(tool)));
        for (const char* file : {"vantiro", "libdeskui.so", "libtessaro.so", "vantiro-servers", "Update"})
            QVERIFY2(QFile::exists(built(file)), qPrintable(QStringLiteral("%1 is not built").arg(file)));
        QVERIFY2(QFile::exists("/usr/lib/p7zip/7z.so"), "needs the archive library (p7zip-full)");
        QVERIFY2(xvfb.start(), qPrintable(xvfb.error()));
    }

    // How the demo is ended once the client came back: by its user (the
    // client quits), or by Ctrl+C in the console, which signals the
    // console's job, the script's process group.
    // And, while the update installs (the first client has ended, the one
    // the updater starts is not yet the main instance), a second start.
    void acceptedUpdateInstallsAndStartsTheClientAgain_data()
    {
        QTest::addColumn<bool>("ctrlC");
        QTest::addColumn<bool>("secondStart");
        QTest::newRow("the client that came back quits") << false << false;
        QTest::newRow("Ctrl+C in the console") << true << false;
        QTest::newRow("a second start while the update installs") << false << true;
    }

    void acceptedUpdateInstallsAndStartsTheClientAgain()
    {
        QFETCH(bool, ctrlC);
        QFETCH(bool, secondStart);
        QFile versionFile(built("../demo-update/version"));
        QVERIFY2(versionFile.open(QIODevice::ReadOnly), "the module one version on is not built");
        const QString next = QString::fromUtf8(versionFile.readAll()).trimmed();
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        instance = std::make_unique<testing::IsolatedInstance>(built("vantiro"), home->path(), xvfb.display());
        instance->env.insert("BUILD_DIR", QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath());
        for (const char* name : {"TESSARO_SIM_CURSOR_MOVES", "TESSARO_SIM_CURSOR_EVERY_MS", "VANTIRO_STANDIN_SERVERS",
                                 "VANTIRO_SERVERS_PORT", "VANTIRO_QR_CONFIRM_MS", "VANTIRO_UPDATE_CHECK_INTERVAL_MS"})
            instance->env.remove(name);
        instance->env.insert("TESSARO_SIM_PEER", "0");
        instance->env.insert("VANTIRO_OFFER_UPDATE", "1");
        // The script starts the client and stays: pid() is the client's.
        // It runs in a process group of its own, as a console's job does.
        QVERIFY(instance->startThrough("setsid", {"/bin/sh", "-c", "exec \"$0\" >\"$1\" 2>&1", QStringLiteral(VANTIRO_SOURCE_DIR "/scripts/start"), consoleFile()}));
        QVERIFY2(reported(waitUntil([&] { return console().contains("[servers] serving on http://127.0.0.1:") || !instance->running(); })), "the stand-in servers did not start");
        QVERIFY2(reported(!instance->waitForWindow().isEmpty()), "the main window did not come");

        // The client runs from the demo's program folder, with what an
        // update needs beside it.
        const qint64 first = instance->pid();
        QCOMPARE(processesOf(programFolder(), "vantiro").contains(first), true);
        for (const char* file : {"libdeskui.so", "libtessaro.so", "Update", "7z.so", "update_signer.pem"})
            QVERIFY2(QFile::exists(programFolder() + "/" + file), file);
        QVERIFY(!QFile::exists(programFolder() + "/demo-update.sh"));
        servers = serversOf(instance->process().processId());
        QVERIFY2(servers, "no stand-in servers beside the client");

        // "确定" of the update panel (the filled button left of "忽略"),
        // pressed again until the updater runs: the panel comes two
        // seconds after the start, later on a loaded machine.
        QVERIFY2(reported(waitUntil(
                     [&] {
                         if (instance->running())
                             instance->click(458, 333);
                         return waitUntil([&] { return !processesOf(programFolder(), "Update").isEmpty() || !updaterLog().isEmpty(); }, 2000);
                     },
                     60000)),
                 "the updater was not started");
        QVERIFY2(reported(console().contains("[servers] update check from 1.0.0.0: " + next + " offered")), "the servers offered no update");
        // Held while the second start comes: the first client has ended,
        // and no main instance runs until it goes on.
        QList<qint64> held;
        if (secondStart) {
            QVERIFY(waitUntil([&] { return !(held = processesOf(programFolder(), "Update")).isEmpty() || !updaterLog().isEmpty(); }));
            for (qint64 pid : held)
                ::kill(pid_t(pid), SIGSTOP);
            if (held.isEmpty() || QFile::exists(programFolder() + "/demo-update.sh"))
                QSKIP("the update installed before it could be held");
        }
        // The client ends for the updater; the servers stay for the download.
        QVERIFY2(reported(waitUntil([&] { return !alive(first); })), "the client did not end for the update");
        QProcess second;
        QByteArray secondSaid;
        const QString address = pointedAt();
        if (secondStart) {
            second.setProcessEnvironment(instance->env);
            second.setProcessChannelMode(QProcess::MergedChannels);
            second.start(QStringLiteral(VANTIRO_SOURCE_DIR "/scripts/start"), QStringList());
            QVERIFY(second.waitForStarted());
            QVERIFY2(reported(waitUntil([&] {
                         secondSaid += second.readAll();
                         return secondSaid.contains("another start of the demo is under way") || secondSaid.contains("[servers]")
                             || second.state() == QProcess::NotRunning;
                     })),
                     "the second start neither waited nor ended");
            secondSaid += second.readAll();
            QVERIFY2(second.state() == QProcess::Running && !secondSaid.contains("[servers]"),
                     qPrintable("the second start did not wait for the update:\n" + QString::fromUtf8(secondSaid)));
            for (qint64 pid : held)
                ::kill(pid_t(pid), SIGCONT);
        }
        QVERIFY2(reported(waitUntil([&] { return console().contains("[servers] update package sent"); })), "the updater did not download the package");
        // Installed into the program folder, and the client started again.
        QVERIFY2(reported(waitUntil([&] { return QFileInfo(programFolder() + "/demo-update.sh").isExecutable(); })), "the package was not installed into the program folder");
        QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/demo-update.sh"));
        qint64 again = 0;
        QVERIFY2(reported(waitUntil([&] {
                     for (qint64 pid : processesOf(programFolder(), "vantiro"))
                         if (pid != first
                             && !instance->query({"search", "--onlyvisible", "--pid", QString::number(pid)}).isEmpty())
                             again = pid;
                     return again != 0;
                 })),
                 "the client was not started again");
        QVERIFY2(reported(waitUntil([&] { return processesOf(programFolder(), "Update").isEmpty(); })), "the updater did not end");
        QVERIFY2(reported(alive(servers)), "the servers ended with the first client");
        QVERIFY2(reported(instance->running()), "the console's job ended with the first client");
        // The program that came back reports the newer version, and is
        // offered no update.
        QVERIFY2(reported(waitUntil([&] { return console().contains("[servers] update check from " + next + ": up to date"); })),
                 "the client that came back did not check for an update as the newer version");
        QVERIFY2(reported(!console().contains("[servers] update check from " + next + ": " + next + " offered")),
                 "the installed update was offered again");
        if (secondStart) {
            // It handed over to the client that came back, and left the
            // demo on its servers.
            QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(60000));
            const QString said = QString::fromUtf8(secondSaid + second.readAll());
            QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0, qPrintable("the second start did not hand over:\n" + said));
            QVERIFY2(!said.contains("[servers]"), qPrintable("the second start started servers of its own:\n" + said));
            QCOMPARE(pointedAt(), address);
            QVERIFY2(reported(alive(servers)), "the servers ended with the second start");
            QVERIFY2(reported(alive(again)), "the client that came back ended with the second start");
        }

        if (ctrlC) {
            QVERIFY(::kill(-pid_t(instance->process().processId()), SIGINT) == 0);
            QVERIFY2(reported(waitUntil([&] { return !alive(again); })), "Ctrl+C did not end the client that came back");
        } else {
            endDemoPrograms(SIGTERM);
        }
        // Once the client that came back has ended, so do the servers and
        // the console's job.
        QVERIFY2(reported(waitUntil([&] { return !alive(servers); })), "the servers outlived the demo");
        QVERIFY2(reported(waitUntil([&] { return processesOf(programFolder()).isEmpty(); })), "a program of the demo outlived it");
        QVERIFY2(reported(waitUntil([&] { return !instance->running(); })), "the console's job outlived the demo");
    }

    void cleanup()
    {
        if (home && home->isValid()) {
            endDemoPrograms(SIGCONT);
            endDemoPrograms(SIGKILL);
        }
        if (servers && alive(servers)
            && QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(servers)).symLinkTarget()).fileName() == QLatin1String("vantiro-servers"))
            ::kill(pid_t(servers), SIGTERM);
        servers = 0;
        if (instance)
            instance->stop();
    }

    void cleanupTestCase() { xvfb.stop(); }
};

QTEST_GUILESS_MAIN(TestE2eDemoUpdate)
#include "test_e2e_demo_update.moc"
