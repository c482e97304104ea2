// The stand-in core's copies clean up only what they made: a hidden name
// the user had first is never noted as the copy's, and what the user put
// into (or in place of) a staging folder stays, with a line in the log.
// A process that ended in the middle of a copy is played by a copy of its
// record under the name of one that is gone: its files are what such a
// process leaves.
#include "raw_files.h"
#include "sim_file_copy.h"

#include <QDir>
#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing::readRaw;
using testing::writeRaw;

// One folder the copies write into, one for the records, the names the
// copier gets for its temporary files and what it logs.
class CopyScene {
public:
    CopyScene()
    {
        QVERIFY(dir_.isValid());
        root = QFile::encodeName(dir_.path()) + "/target";
        records = QFile::encodeName(dir_.path()) + "/partial";
        source = QFile::encodeName(dir_.path()) + "/source.bin";
        QVERIFY(::mkdir(root.constData(), 0755) == 0);
        QVERIFY(writeRaw(source, "copied bytes"));
        ledger = std::make_unique<PartialLedger>(records);
        copier = std::make_unique<FileCopier>(
            QString(), ledger.get(), [this] { return names.isEmpty() ? QByteArray("zzzzzzzz") : names.takeFirst(); }, [this](const QString& line) { log << line; });
    }

    // A staging folder for root/out with a file in it and one in a folder
    // of its own, as a folder's copy writes them.
    QByteArray stageFolder()
    {
        QByteArray staging;
        QString error;
        if (!copier->makeStaging(root + "/out", &staging, &error)) {
            qWarning() << "makeStaging:" << error;
            return QByteArray();
        }
        auto chunk = [](qint64) { return true; };
        const bool written = copier->copy(source, staging + "/a.bin", FileCopier::Write::direct, true, chunk) == FileCopier::Result::copied
            && copier->makeDir(staging + "/sub", false, &error)
            && copier->copy(source, staging + "/sub/b.bin", FileCopier::Write::direct, true, chunk) == FileCopier::Result::copied;
        return written ? staging : QByteArray();
    }

    // A file copied beside root/file.txt, left pending because a file came
    // there meanwhile: its temporary copy is there, under its hidden name.
    bool pendingTemporaryFile()
    {
        const QByteArray target = root + "/file.txt";
        auto anotherWriter = [&](qint64) { return writeRaw(target, "another writer's"); };
        return copier->copy(source, target, FileCopier::Write::keep, true, anotherWriter) == FileCopier::Result::exists;
    }

    // The process ends here; the next start sweeps. ended: the record's
    // name for the process that is gone; by default the same pid, started
    // at another time.
    void endAndSweep(QByteArray endedName = QByteArray())
    {
        DIR* d = ::opendir(records.constData());
        QVERIFY(d);
        QByteArrayList live;
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.')
                live << QByteArray(e->d_name);
        }
        ::closedir(d);
        QCOMPARE(live.size(), 1);
        if (endedName.isEmpty())
            endedName = QByteArray::number(::getpid()) + "-0-1";
        const QByteArray ended = records + '/' + endedName;
        QVERIFY(writeRaw(ended, readRaw(records + '/' + live.first())));
        PartialLedger::sweep(records, [this](const QString& line) { log << line; });
        QVERIFY2(!FileCopier::exists(ended), "the ended process's record stays");
    }

    // Every name below root, files with their content.
    QStringList remaining() const
    {
        QStringList out;
        const QString top = QFile::decodeName(root);
        QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString rel = QDir(top).relativeFilePath(it.filePath());
            out << (it.fileInfo().isDir() ? rel + "/" : rel + "=" + QString::fromUtf8(readRaw(QFile::encodeName(it.filePath()))));
        }
        out.sort();
        return out;
    }

    QByteArray root;
    QByteArray records;
    QByteArray source;
    QByteArrayList names;
    QStringList log;
    std::unique_ptr<PartialLedger> ledger;
    std::unique_ptr<FileCopier> copier;

private:
    QTemporaryDir dir_;
};

// Whether pid has ended without being reaped; *start: when it started.
bool zombieStart(pid_t pid, QByteArray* start)
{
    const QByteArray line = readRaw("/proc/" + QByteArray::number(pid) + "/stat");
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20 || fields.at(0) != "Z")
        return false;
    *start = fields.at(19);
    return true;
}

} // namespace

class TestCopyCleanUp : public QObject {
    Q_OBJECT

private slots:
    // The first name tried is the user's; the copy takes the next, and
    // the sweep after it ended leaves the user's whatever it is.
    void nameTheUserHasIsNeverTheCopys_data()
    {
        QTest::addColumn<bool>("folderCopy");
        QTest::addColumn<bool>("userFolder");
        QTest::addColumn<QStringList>("left");
        const QStringList userFile {".part-aaaaaaaa=mine"};
        const QStringList userFolder {".part-aaaaaaaa/", ".part-aaaaaaaa/own.txt=mine"};
        const QString writer = QStringLiteral("file.txt=another writer's");
        QTest::newRow("staging folder, user's file") << true << false << userFile;
        QTest::newRow("staging folder, user's folder") << true << true << userFolder;
        QTest::newRow("temporary file, user's file") << false << false << (QStringList(userFile) << writer);
        QTest::newRow("temporary file, user's folder") << false << true << (QStringList(userFolder) << writer);
    }

    void nameTheUserHasIsNeverTheCopys()
    {
        QFETCH(bool, folderCopy);
        QFETCH(bool, userFolder);
        QFETCH(QStringList, left);
        CopyScene scene;
        QVERIFY(writeRaw(scene.root + (userFolder ? "/.part-aaaaaaaa/own.txt" : "/.part-aaaaaaaa"), "mine"));
        scene.names = {"aaaaaaaa", "bbbbbbbb"};
        if (folderCopy)
            QCOMPARE(scene.stageFolder(), scene.root + "/.part-bbbbbbbb");
        else
            QVERIFY(scene.pendingTemporaryFile());
        QVERIFY(FileCopier::exists(scene.root + "/.part-bbbbbbbb"));
        scene.endAndSweep();
        QCOMPARE(scene.remaining(), left);
        QCOMPARE(scene.log, QStringList());
    }

    // The user put a file into a staging folder a copy left: the copy's
    // own files go, the user's stays with the folders that hold it, and
    // the log names each folder left. So when the job ends without getting
    // to the end, and so at the next start after its process ended.
    void filesTheUserPutIntoAStagingFolderStay_data()
    {
        QTest::addColumn<bool>("processEnded");
        QTest::newRow("at the next start") << true;
        QTest::newRow("when the job gives up") << false;
    }

    void filesTheUserPutIntoAStagingFolderStay()
    {
        QFETCH(bool, processEnded);
        CopyScene scene;
        const QByteArray staging = scene.stageFolder();
        QVERIFY(!staging.isEmpty());
        QVERIFY(writeRaw(staging + "/sub/mine.txt", "mine"));
        if (processEnded)
            scene.endAndSweep();
        else
            scene.copier->discardStaging(staging);
        const QString name = QFile::decodeName(staging.mid(scene.root.size() + 1));
        QCOMPARE(scene.remaining(), (QStringList {name + "/", name + "/sub/", name + "/sub/mine.txt=mine"}));
        QCOMPARE(scene.log.size(), 2);
        QVERIFY2(scene.log.at(0).contains(QFile::decodeName(staging + "/sub: it holds what the copy did not write")), qPrintable(scene.log.join('\n')));
        QVERIFY2(scene.log.at(1).contains(QFile::decodeName(staging + ": it holds what the copy did not write")), qPrintable(scene.log.join('\n')));
    }

    // What stands under the copy's names by then is another folder and
    // another file of the same names: both stay, each with a line.
    void whatTookTheCopysPlaceStays()
    {
        CopyScene scene;
        scene.names = {"bbbbbbbb", "cccccccc"};
        const QByteArray staging = scene.stageFolder();
        QVERIFY(scene.pendingTemporaryFile());
        const QByteArray tmp = scene.root + "/.part-cccccccc";
        QVERIFY(FileCopier::exists(tmp));
        // The user moved both away and made their own under those names.
        QVERIFY(::rename(staging.constData(), (scene.root + "/moved").constData()) == 0);
        QVERIFY(::rename(tmp.constData(), (scene.root + "/moved.txt").constData()) == 0);
        QVERIFY(writeRaw(staging + "/a.bin", "mine"));
        QVERIFY(writeRaw(tmp, "mine too"));
        scene.endAndSweep();
        QStringList left {".part-bbbbbbbb/", ".part-bbbbbbbb/a.bin=mine", ".part-cccccccc=mine too", "file.txt=another writer's",
                          "moved/", "moved/a.bin=copied bytes", "moved/sub/", "moved/sub/b.bin=copied bytes", "moved.txt=copied bytes"};
        left.sort();
        QCOMPARE(scene.remaining(), left);
        QCOMPARE(scene.log.size(), 3);
        QVERIFY2(scene.log.join('\n').contains(QFile::decodeName(tmp) + ": not what the copy made there"), qPrintable(scene.log.join('\n')));
        QVERIFY2(scene.log.join('\n').contains(QFile::decodeName(staging) + "/a.bin: not what the copy made there"), qPrintable(scene.log.join('\n')));
        QVERIFY2(scene.log.join('\n').contains(QFile::decodeName(staging) + ": not what the copy made there"), qPrintable(scene.log.join('\n')));
    }

    // What a copy cut short leaves, nobody having touched it, goes whole
    // and without a word.
    void leftoverOfAnEndedCopyGoes()
    {
        CopyScene scene;
        scene.names = {"bbbbbbbb", "cccccccc"};
        QVERIFY(!scene.stageFolder().isEmpty());
        QVERIFY(scene.pendingTemporaryFile());
        QCOMPARE(scene.remaining().filter(QStringLiteral(".part-")).size(), 5);
        scene.endAndSweep();
        QCOMPARE(scene.remaining(), (QStringList {"file.txt=another writer's"}));
        QCOMPARE(scene.log, QStringList());
    }

    // A process that has ended is gone for the sweep even before its
    // parent reaps it: what its copy left goes.
    void leftoverOfAnUnreapedProcessGoes()
    {
        CopyScene scene;
        QVERIFY(!scene.stageFolder().isEmpty());
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        auto reap = qScopeGuard([child] { ::waitpid(child, nullptr, 0); });
        // Until it is reaped its stat line stays, in state Z, with the
        // time it started.
        QByteArray start;
        QTRY_VERIFY_WITH_TIMEOUT(zombieStart(child, &start), 30000);
        scene.endAndSweep(QByteArray::number(child) + '-' + start + "-1");
        QCOMPARE(scene.remaining(), QStringList());
        QCOMPARE(scene.log, QStringList());
    }

    // A record of a core that noted names before it made them says
    // nothing of what it made: what it names stays, with a line.
    void recordWithoutWhatWasMadeLeavesItsNames()
    {
        CopyScene scene;
        QVERIFY(writeRaw(scene.root + "/.part-aaaaaaaa/own.txt", "mine"));
        const QByteArray names = scene.root + "/.part-aaaaaaaa" + '\0' + scene.root + "/.part-gone0000" + '\0';
        QVERIFY(writeRaw(scene.records + "/999999999-1-1", names));
        PartialLedger::sweep(scene.records, [&](const QString& line) { scene.log << line; });
        QCOMPARE(scene.remaining(), (QStringList {".part-aaaaaaaa/", ".part-aaaaaaaa/own.txt=mine"}));
        QCOMPARE(scene.log.size(), 1);
        QVERIFY2(scene.log.at(0).contains(QFile::decodeName(scene.root) + "/.part-aaaaaaaa: its record does not say what the copy made"), qPrintable(scene.log.at(0)));
        QVERIFY(!FileCopier::exists(scene.records + "/999999999-1-1"));
    }
};

QTEST_GUILESS_MAIN(TestCopyCleanUp)
#include "test_copy_clean_up.moc"
