// The deliverables hold the project's code they run: none of them needs
// one of the project's shared libraries or finds anything through a search
// path into the build, so a copy of them runs in any program folder (an
// updater copied beside a program used to end with 127, its libraries not
// found).
#include <QTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace {

QString built(const QString& name) { return QStringLiteral(VANTIRO_BIN_DIR "/") + name; }

// What `readelf -d` lists of a file's dynamic section under one tag.
QStringList dynamicEntries(const QString& file, const QString& tag)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        return {QStringLiteral("<readelf failed>")};
    QStringList entries;
    const QRegularExpression entry(QStringLiteral("\\(%1\\)\\s+[^\\[]*\\[([^\\]]*)\\]").arg(tag));
    for (const QString& line : QString::fromLocal8Bit(readelf.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const auto m = entry.match(line);
        if (m.hasMatch())
            entries << m.captured(1);
    }
    return entries;
}

bool copyProgram(const QString& from, const QString& to)
{
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestWholePrograms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty(), "needs readelf (binutils)");
    }

    void needsNoProjectLibrary_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("host runner") << QStringLiteral("vantiro");
        QTest::newRow("UI module") << QStringLiteral("libdeskui.so");
        QTest::newRow("updater") << QStringLiteral("Update");
        QTest::newRow("stand-in core") << QStringLiteral("libtessaro.so");
    }

    void needsNoProjectLibrary()
    {
        QFETCH(QString, file);
        const QString path = built(file);
        QVERIFY2(QFile::exists(path), qPrintable(path + " is not built"));
        const QStringList ownLibraries = QDir(QStringLiteral(VANTIRO_LIBRARY_DIR)).entryList({QStringLiteral("lib*.so*")}, QDir::Files);
        const QStringList needed = dynamicEntries(path, QStringLiteral("NEEDED"));
        QVERIFY(!needed.isEmpty()); // Qt at least
        for (const QString& library : needed)
            QVERIFY2(!ownLibraries.contains(library) && library != QLatin1String("<readelf failed>"),
                     qPrintable(file + " needs " + library));
        // A search path may name the program's own folder, never a folder
        // of this machine.
        for (const QString& tag : {QStringLiteral("RUNPATH"), QStringLiteral("RPATH")})
            for (const QString& entry : dynamicEntries(path, tag))
                for (const QString& folder : entry.split(QLatin1Char(':'), Qt::SkipEmptyParts))
                    QVERIFY2(folder.startsWith(QLatin1String("$ORIGIN")), qPrintable(file + " searches " + folder));
    }

    // A copy of the updater alone, in a folder of its own, starts: with no
    // arguments it ends at once with -1 (not 127, a library missing).
    void copiedUpdaterStarts()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString copy = folder.filePath(QStringLiteral("Update"));
        QVERIFY(copyProgram(built(QStringLiteral("Update")), copy));
        QProcess update;
        update.start(copy, QStringList());
        QVERIFY(update.waitForFinished(30000));
        QCOMPARE(update.exitStatus(), QProcess::NormalExit);
        QVERIFY2(update.exitCode() == 255, qPrintable(QStringLiteral("exit code %1: %2").arg(update.exitCode()).arg(QString::fromLocal8Bit(update.readAllStandardError()))));
    }

    // A copy of the host runner alone starts and says that its module is
    // missing; a copy of the module loads from any folder with its entry.
    void copiedRunnerAndModuleLoad()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString runner = folder.filePath(QStringLiteral("vantiro"));
        QVERIFY(copyProgram(built(QStringLiteral("vantiro")), runner));
        QProcess alone;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), folder.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        env.insert(QStringLiteral("TESSARO_STATE_DIR"), folder.filePath(QStringLiteral("state")));
        alone.setProcessEnvironment(env);
        alone.start(runner, QStringList());
        QVERIFY(alone.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(alone.readAllStandardError());
        QVERIFY2(alone.exitCode() == 1 && said.contains(QLatin1String("cannot load the UI module")),
                 qPrintable(QStringLiteral("exit code %1: %2").arg(alone.exitCode()).arg(said)));

        const QString module = folder.filePath(QStringLiteral("libdeskui.so"));
        QVERIFY(QFile::copy(built(QStringLiteral("libdeskui.so")), module));
        void* handle = ::dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(handle, ::dlerror());
        QVERIFY(::dlsym(handle, "deskui_main"));
        // Left loaded: its static objects are made for a process that runs it.
    }
};

QTEST_GUILESS_MAIN(TestWholePrograms)
#include "test_whole_programs.moc"
