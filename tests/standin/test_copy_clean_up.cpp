// The stand-in core's copies clean up only what they made, as they left
// it: a hidden name the user had first is never noted as the copy's, what
// the user put into (or in place of) a staging folder or wrote over there
// stays, with a line in the log, and nothing goes through a link.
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
#include <fcntl.h>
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
        const QByteArray live = liveRecord();
        QVERIFY(!live.isEmpty());
        if (endedName.isEmpty())
            endedName = QByteArray::number(::getpid()) + "-0-1";
        const QByteArray ended = records + '/' + endedName;
        QVERIFY(writeRaw(ended, readRaw(live)));
        PartialLedger::sweep(records, [this](const QString& line) { log << line; });
        QVERIFY2(!FileCopier::exists(ended), "the ended process's record stays");
    }

    // Every name below root, files with their content, links with where
    // they lead.
    QStringList remaining() const
    {
        QStringList out;
        const QString top = QFile::decodeName(root);
        QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QString rel = QDir(top).relativeFilePath(it.filePath());
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(it.filePath()).constData(), target, sizeof target);
            if (n >= 0)
                out << rel + "->" + QString::fromUtf8(target, int(n));
            else
                out << (it.fileInfo().isDir() ? rel + "/" : rel + "=" + QString::fromUtf8(readRaw(QFile::encodeName(it.filePath()))));
        }
        out.sort();
        return out;
    }

    // The record of this process's copier names path with what is there
    // now, its device and inode, and the size and time the copy left: as
    // when the file the copy wrote was removed and another one got its
    // inode number.
    void renumberInRecord(const QByteArray& path)
    {
        const QByteArray live = liveRecord();
        QByteArrayList fields = readRaw(live).split('\0');
        const int at = fields.indexOf(path);
        QVERIFY(at >= 0 && at + 1 < fields.size());
        QByteArrayList parts = fields.at(at + 1).split(' ');
        QCOMPARE(parts.size(), 7);
        struct stat st { };
        QVERIFY(::lstat(path.constData(), &st) == 0);
        parts[2] = QByteArray::number(quint64(st.st_dev)).rightJustified(20, '0');
        parts[3] = QByteArray::number(quint64(st.st_ino)).rightJustified(20, '0');
        fields[at + 1] = parts.join(' ');
        QVERIFY(writeRaw(live, fields.join('\0')));
    }

    QByteArray liveRecord() const
    {
        DIR* d = ::opendir(records.constData());
        QByteArrayList live;
        while (dirent* e = d ? ::readdir(d) : nullptr) {
            if (e->d_name[0] != '.')
                live << QByteArray(e->d_name);
        }
        if (d)
            ::closedir(d);
        return live.size() == 1 ? records + '/' + live.first() : QByteArray();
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

    // A file the copy wrote is its only while it is as the copy left it:
    // written over in place (as cp does, keeping the inode), or made anew
    // where the freed inode number came back, it is the user's and stays,
    // with a line; so does the folder that holds it. What else the copy
    // wrote goes.
    void filesTheUserWroteInTheirPlaceStay_data()
    {
        QTest::addColumn<bool>("staged");
        QTest::addColumn<QString>("how");
        QTest::newRow("staged, written over") << true << "over";
        QTest::newRow("staged, written over with as many bytes and their own time") << true << "same size";
        QTest::newRow("staged, made anew with the inode freed") << true << "anew";
        QTest::newRow("temporary, written over") << false << "over";
        QTest::newRow("temporary, made anew with the inode freed") << false << "anew";
    }

    void filesTheUserWroteInTheirPlaceStay()
    {
        QFETCH(bool, staged);
        QFETCH(QString, how);
        CopyScene scene;
        scene.names = {"bbbbbbbb", "cccccccc"};
        const QByteArray staging = staged ? scene.stageFolder() : QByteArray();
        QVERIFY(staged ? !staging.isEmpty() : scene.pendingTemporaryFile());
        const QByteArray file = staged ? staging + "/a.bin" : scene.root + "/.part-bbbbbbbb";
        const QByteArray mine = how == "same size" ? "COPIED BYTES" : "mine";
        if (how == "anew")
            QVERIFY(::unlink(file.constData()) == 0);
        QVERIFY(writeRaw(file, mine));
        if (how == "same size") {
            const timespec times[2] = {{978307200, 0}, {978307200, 0}};
            QVERIFY(::utimensat(AT_FDCWD, file.constData(), times, 0) == 0);
        }
        if (how == "anew")
            scene.renumberInRecord(file);
        scene.endAndSweep();
        const QString name = QFile::decodeName(file.mid(scene.root.size() + 1));
        QStringList left {name + "=" + QString::fromLatin1(mine)};
        QStringList log {QFile::decodeName(file) + ": not what the copy made there"};
        if (staged) {
            left << ".part-bbbbbbbb/";
            log << QFile::decodeName(staging) + ": it holds what the copy did not write";
        } else {
            left << "file.txt=another writer's";
        }
        left.sort();
        QCOMPARE(scene.remaining(), left);
        QCOMPARE(scene.log.size(), log.size());
        for (int i = 0; i < log.size(); ++i)
            QVERIFY2(scene.log.at(i).endsWith(log.at(i)), qPrintable(scene.log.join('\n')));
    }

    // The user moved a staging folder a copy left (or a folder in it) to
    // a folder of their own and left a link in its place: nothing is
    // taken away through the link, and the link stays, with a line.
    void nothingGoesThroughALinkLeftInItsPlace_data()
    {
        QTest::addColumn<QByteArray>("moved");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("the staging folder")
            << QByteArray(".part-bbbbbbbb")
            << QStringList {".part-bbbbbbbb->mine/kept", "mine/", "mine/kept/", "mine/kept/a.bin=copied bytes", "mine/kept/sub/", "mine/kept/sub/b.bin=copied bytes"}
            << QStringList {"/.part-bbbbbbbb: not what the copy made there"};
        QTest::newRow("a folder in it")
            << QByteArray(".part-bbbbbbbb/sub")
            << QStringList {".part-bbbbbbbb/", ".part-bbbbbbbb/sub->../mine/kept", "mine/", "mine/kept/", "mine/kept/b.bin=copied bytes"}
            << QStringList {"/.part-bbbbbbbb/sub: not what the copy made there", "/.part-bbbbbbbb: it holds what the copy did not write"};
    }

    void nothingGoesThroughALinkLeftInItsPlace()
    {
        QFETCH(QByteArray, moved);
        QFETCH(QStringList, left);
        QFETCH(QStringList, log);
        CopyScene scene;
        scene.names = {"bbbbbbbb"};
        QVERIFY(!scene.stageFolder().isEmpty());
        QVERIFY(::mkdir((scene.root + "/mine").constData(), 0755) == 0);
        QVERIFY(::rename((scene.root + '/' + moved).constData(), (scene.root + "/mine/kept").constData()) == 0);
        const QByteArray up = moved.contains('/') ? "../mine/kept" : "mine/kept";
        QVERIFY(::symlink(up.constData(), (scene.root + '/' + moved).constData()) == 0);
        scene.endAndSweep();
        QCOMPARE(scene.remaining(), left);
        QCOMPARE(scene.log.size(), log.size());
        for (int i = 0; i < log.size(); ++i)
            QVERIFY2(scene.log.at(i).endsWith(QFile::decodeName(scene.root) + log.at(i)), qPrintable(scene.log.join('\n')));
    }

    // While the copy runs, the user moves a folder it builds in away and
    // puts another folder, or a link, in its place: the copy does not
    // publish that as its result, and leaves it as it was when it gives
    // up.
    void stagingReplacedMeanwhileIsNotTheCopys_data()
    {
        QTest::addColumn<QByteArray>("replaced");
        QTest::addColumn<bool>("link");
        QTest::newRow("the staging folder, by a folder") << QByteArray() << false;
        QTest::newRow("the staging folder, by a link") << QByteArray() << true;
        QTest::newRow("a folder in it, by a folder") << QByteArray("/sub") << false;
        QTest::newRow("a folder in it, by a link") << QByteArray("/sub") << true;
    }

    void stagingReplacedMeanwhileIsNotTheCopys()
    {
        QFETCH(QByteArray, replaced);
        QFETCH(bool, link);
        CopyScene scene;
        scene.names = {"bbbbbbbb"};
        const QByteArray staging = scene.stageFolder();
        QVERIFY(!staging.isEmpty());
        const QByteArray place = staging + replaced;
        QVERIFY(::rename(place.constData(), (scene.root + "/moved").constData()) == 0);
        if (link)
            QVERIFY(::symlink((scene.root + "/moved").constData(), place.constData()) == 0);
        else
            QVERIFY(writeRaw(place + "/own.txt", "mine"));
        QString error;
        QVERIFY(!scene.copier->publish(staging, scene.root + "/out", &error));
        QVERIFY2(error.contains("moved or changed meanwhile"), qPrintable(error));
        QVERIFY(!FileCopier::exists(scene.root + "/out"));
        scene.copier->discardStaging(staging);
        const QString name = QFile::decodeName(place.mid(scene.root.size() + 1));
        QStringList left {name + (link ? "->" + QFile::decodeName(scene.root) + "/moved" : "/")};
        if (!link)
            left << name + "/own.txt=mine";
        if (!replaced.isEmpty())
            left << ".part-bbbbbbbb/";
        // The copy's own files go from the staging folder while it is
        // still where the copy made it; what the user moved away stays,
        // the staging folder itself with all it holds, or a folder moved
        // out of it.
        left << "moved/";
        if (!replaced.isEmpty())
            left << "moved/b.bin=copied bytes";
        else
            left << "moved/a.bin=copied bytes"
                 << "moved/sub/"
                 << "moved/sub/b.bin=copied bytes";
        left.sort();
        QCOMPARE(scene.remaining(), left);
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
