// The stand-in's peer file system: listings inside the sandbox only, and
// jobs that copy real bytes both ways with their events.
#include "await_task.h"
#include "brisko_impl.h"
#include "raw_files.h"
#include "standin_core.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Relative path -> content digest of every file, and every folder.
QMap<QString, QByteArray> tree(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = QDir(root).relativeFilePath(it.filePath());
        out.insert(rel, it.fileInfo().isDir() ? QByteArray("<dir>") : QCryptographicHash::hash(readFile(it.filePath()), QCryptographicHash::Sha256));
    }
    return out;
}

void setSandbox(const QString& root, bool windows)
{
    STANDIN_HOOK(tessaro_test_fs_set_sandbox)
    (root.toUtf8().constData(), windows ? 1 : 0);
}

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// A socket file that stays after its socket is closed.
bool makeSocketFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof(addr.sun_path))
        return false;
    memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// Every name below root, whatever it is (pipes, sockets, dangling links
// too), relative to root.
QStringList allNames(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QDir(root).relativeFilePath(it.filePath());
    }
    out.sort();
    return out;
}

using testing::readRaw;
using testing::writeRaw;

// The names in a folder as bytes, sorted.
QByteArrayList rawNames(const QByteArray& folder)
{
    QByteArrayList out;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (dirent* e = ::readdir(dir)) {
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                out << QByteArray(e->d_name);
        }
        ::closedir(dir);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A folder of two regular files (one in a subfolder) beside a link to one
// of them, a dangling link, a pipe and a socket: seven entries, four of
// which a copy leaves out.
void writeMixedFolder(const QString& dir)
{
    writeFile(dir + "/a.txt", "alpha");
    writeFile(dir + "/sub/b.txt", "beta");
    QVERIFY(QFile::link("a.txt", dir + "/link"));
    QVERIFY(QFile::link("nowhere", dir + "/dangling"));
    QVERIFY(makeFifo(dir + "/pipe"));
    QVERIFY(makeSocketFile(dir + "/sock"));
    QCOMPARE(allNames(dir).size(), 7);
}

} // namespace

class TestSimFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(m_dir.path() + "/state"));
        m_impl = std::make_unique<BriskoImpl>([](const char* name) { return StandinCore::instance().symbol(name); });
    }

    void init()
    {
        m_events.clear();
        m_sandbox = m_dir.path() + "/peer" + QString::number(++m_round);
        m_local = m_dir.path() + "/local" + QString::number(m_round);
        QDir().mkpath(m_sandbox);
        QDir().mkpath(m_local);
    }

    void cleanupTestCase()
    {
        drainCore();
        m_impl.reset();
    }

    void peerInfoAndListings_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("sub");
        QTest::newRow("windows") << true << "C:\\"
                                 << "C:\\docs";
        QTest::newRow("posix") << false << "/"
                               << "/docs";
    }

    void peerInfoAndListings()
    {
        QFETCH(bool, windows);
        QFETCH(QString, home);
        QFETCH(QString, sub);
        setSandbox(m_sandbox, windows);
        writeFile(m_sandbox + "/docs/a b.txt", "12345");
        writeFile(m_sandbox + "/docs/.hidden", "h");
        QDir().mkpath(m_sandbox + "/docs/inner");
        const QUuid session = startSession();
        QVERIFY(spinUntil([&] { return !eventsNamed("peer_info").isEmpty(); }));
        QCOMPARE(eventsNamed("peer_info")[0]["platform"].toString(), windows ? QString("Windows") : QString("Linux"));

        testing::await(m_impl->sessionReadRemoteDir(session, "", false));
        QVERIFY(spinUntil([&] { return eventsNamed("file_dir").size() == 1; }));
        QJsonObject dir = listingOf(eventsNamed("file_dir")[0]);
        QCOMPARE(dir["path"].toString(), home);

        testing::await(m_impl->sessionReadRemoteDir(session, sub, false));
        QVERIFY(spinUntil([&] { return eventsNamed("file_dir").size() == 2; }));
        dir = listingOf(eventsNamed("file_dir")[1]);
        QCOMPARE(dir["path"].toString(), sub);
        QCOMPARE(dir["id"].toInt(), 0);
        const QJsonArray entries = dir["entries"].toArray();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].toObject()["name"].toString(), QString("a b.txt"));
        QCOMPARE(entries[0].toObject()["entry_type"].toInt(), 4);
        QCOMPARE(entries[0].toObject()["size"].toInt(), 5);
        QCOMPARE(entries[1].toObject()["entry_type"].toInt(), 0);

        testing::await(m_impl->sessionReadRemoteDir(session, sub, true));
        QVERIFY(spinUntil([&] { return eventsNamed("file_dir").size() == 3; }));
        QCOMPARE(listingOf(eventsNamed("file_dir")[2])["entries"].toArray().size(), 3);
        if (windows) {
            testing::await(m_impl->sessionReadRemoteDir(session, "/", false));
            QVERIFY(spinUntil([&] { return eventsNamed("file_dir").size() == 4; }));
            const QJsonObject drives = listingOf(eventsNamed("file_dir")[3]);
            QCOMPARE(drives["entries"].toArray()[0].toObject()["entry_type"].toInt(), 3);
            QCOMPARE(drives["entries"].toArray()[0].toObject()["name"].toString(), QString("C:"));
        }
        testing::await(m_impl->sessionClose(session));
    }

    // The listing of a big folder is made off the caller's thread, and its
    // event comes before the call's answer: the window's time-out, which
    // starts at the answer, never runs while the listing is on its way.
    void listingComesBeforeTheCallsAnswer()
    {
        setSandbox(m_sandbox, false);
        QDir().mkpath(m_sandbox + "/many");
        for (int i = 0; i < 5000; ++i)
            QVERIFY(QFile(m_sandbox + QString("/many/f%1").arg(i, 5, 10, QChar('0'))).open(QIODevice::WriteOnly));
        const QUuid session = startSession();
        QVERIFY(spinUntil([&] { return !eventsNamed("peer_info").isEmpty(); }));
        testing::await(m_impl->sessionReadRemoteDir(session, "/many", false));
        QCOMPARE(eventsNamed("file_dir").size(), 1);
        const QJsonArray entries = listingOf(eventsNamed("file_dir")[0])["entries"].toArray();
        QCOMPARE(entries.size(), 5000);
        QCOMPARE(entries.first().toObject()["name"].toString(), QString("f00000"));
        QCOMPARE(entries.last().toObject()["name"].toString(), QString("f04999"));
        testing::await(m_impl->sessionClose(session));
    }

    // Names JSON must escape, and bytes that are no UTF-8, come through
    // the listing's text; such a byte stands as U+F700 + the byte, so that
    // the name leads back to the file.
    void oddNamesAreListed()
    {
        setSandbox(m_sandbox, false);
        const QStringList names {"quote\"d", "back\\slash", "new\nline", "tab\tand\x01", "中文 名"};
        for (const QString& n : names)
            writeFile(m_sandbox + "/odd/" + n, "x");
        const QByteArray raw = QFile::encodeName(m_sandbox + "/odd/") + "bad\xff\xfe";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const QUuid session = startSession();
        testing::await(m_impl->sessionReadRemoteDir(session, "/odd", false));
        QVERIFY(spinUntil([&] { return !eventsNamed("file_dir").isEmpty(); }));
        // JSON text holds no control character unescaped, however lenient
        // a reader may be.
        const QString text = eventsNamed("file_dir")[0]["value"].toString();
        QVERIFY(std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; }));
        QStringList listed;
        for (const QJsonValue& e : listingOf(eventsNamed("file_dir")[0])["entries"].toArray())
            listed << e.toObject()["name"].toString();
        QStringList expected = QStringList {"quote\"d", "back\\slash", "new\nline", "tab\tand\x01", "中文 名", QString("bad") + QChar(0xF7FF) + QChar(0xF7FE)};
        listed.sort();
        expected.sort();
        QCOMPARE(listed, expected);
        testing::await(m_impl->sessionClose(session));
    }

    // Names that are no UTF-8, on this computer and on the peer: each is
    // listed, each listed name leads back to its file, and a copy either
    // way writes the very same bytes of the name. A name that is valid
    // UTF-8 of the range that stands for such bytes keeps its own bytes.
    void namesThatAreNoUtf8_data()
    {
        QTest::addColumn<QByteArrayList>("names");
        QTest::newRow("Latin-1") << QByteArrayList {"caf\xE9.txt"};
        QTest::newRow("bytes only") << QByteArrayList {"\xFF\xFE"};
        QTest::newRow("sequence cut short") << QByteArrayList {"a\xC3"};
        QTest::newRow("at the top of a folder") << QByteArrayList {"\x80"
                                                                   "first",
                                                                   "zz"};
        QTest::newRow("stand-in range as UTF-8, beside its bytes") << QByteArrayList {"\xEF\x9E\xA9x", "\xA9x"};
        QTest::newRow("a folder") << QByteArrayList {"dir\xE9/in\xE9.txt"};
    }

    void namesThatAreNoUtf8()
    {
        QFETCH(QByteArrayList, names);
        setSandbox(m_sandbox, false);
        QByteArrayList tops;
        for (const QByteArray& name : names) {
            for (const QString& side : {m_local + "/odd", m_sandbox + "/odd"})
                QVERIFY(writeRaw(QFile::encodeName(side) + '/' + name, "content of " + name));
            tops << name.left(name.indexOf('/') < 0 ? name.size() : name.indexOf('/'));
        }
        std::sort(tops.begin(), tops.end());
        const QUuid session = startSession();
        QVERIFY(spinUntil([&] { return !eventsNamed("peer_info").isEmpty(); }));

        // This computer's folder: every name listed, and each uploaded.
        const QJsonObject local = QJsonDocument::fromJson(testing::await(m_impl->sessionReadLocalDirSync(session, m_local + "/odd", false)).toUtf8()).object();
        const QJsonArray localEntries = local["entries"].toArray();
        QCOMPARE(localEntries.size(), tops.size());
        int id = 0;
        for (const QJsonValue& e : localEntries) {
            const QString name = e.toObject()["name"].toString();
            m_events.clear();
            testing::await(m_impl->sessionSendFiles(session, ++id, m_local + "/odd/" + name, "/up/" + name, false, false));
            QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty() || !eventsNamed("job_error").isEmpty(); }));
            QVERIFY2(eventsNamed("job_error").isEmpty(), qPrintable(eventsNamed("job_error").value(0)["err"].toString()));
        }
        QCOMPARE(rawNames(QFile::encodeName(m_sandbox + "/up")), tops);

        // The peer's folder: the same, downloaded.
        m_events.clear();
        testing::await(m_impl->sessionReadRemoteDir(session, "/odd", false));
        QVERIFY(spinUntil([&] { return !eventsNamed("file_dir").isEmpty(); }));
        const QJsonArray remoteEntries = listingOf(eventsNamed("file_dir")[0])["entries"].toArray();
        QCOMPARE(remoteEntries.size(), tops.size());
        for (const QJsonValue& e : remoteEntries) {
            const QString name = e.toObject()["name"].toString();
            m_events.clear();
            testing::await(m_impl->sessionSendFiles(session, ++id, "/odd/" + name, m_local + "/down/" + name, false, true));
            QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty() || !eventsNamed("job_error").isEmpty(); }));
            QVERIFY2(eventsNamed("job_error").isEmpty(), qPrintable(eventsNamed("job_error").value(0)["err"].toString()));
        }
        QCOMPARE(rawNames(QFile::encodeName(m_local + "/down")), tops);
        for (const QByteArray& name : names) {
            QCOMPARE(readRaw(QFile::encodeName(m_sandbox + "/up/") + name), "content of " + name);
            QCOMPARE(readRaw(QFile::encodeName(m_local + "/down/") + name), "content of " + name);
        }
        testing::await(m_impl->sessionClose(session));
    }

    void pathsThatLeaveAreRefused_data()
    {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("path");
        QTest::newRow("win dot dot") << true << "C:\\..\\outside";
        QTest::newRow("win nested dot dot") << true << "C:\\docs\\..\\..\\outside";
        QTest::newRow("win slash dot dot") << true << "C:/docs/../../outside";
        QTest::newRow("win other drive") << true << "D:\\";
        QTest::newRow("win relative") << true << "docs";
        QTest::newRow("win link out") << true << "C:\\out";
        QTest::newRow("posix dot dot") << false << "/../outside";
        QTest::newRow("posix relative") << false << "docs";
        QTest::newRow("posix link out") << false << "/out/x";
    }

    void pathsThatLeaveAreRefused()
    {
        QFETCH(bool, windows);
        QFETCH(QString, path);
        setSandbox(m_sandbox, windows);
        QDir().mkpath(m_sandbox + "/docs");
        QDir().mkpath(m_dir.path() + "/outside/x");
        QVERIFY(QFile::link(m_dir.path() + "/outside", m_sandbox + "/out"));
        const QUuid session = startSession();
        QVERIFY_EXCEPTION_THROWN(testing::await(m_impl->sessionReadRemoteDir(session, path, false)), BridgeError);
        QVERIFY_EXCEPTION_THROWN(testing::await(m_impl->sessionCreateDir(session, 1, path + (windows ? "\\new" : "/new"), true)), BridgeError);
        // An upload there fails as a job and writes nothing.
        writeFile(m_local + "/f", "x");
        testing::await(m_impl->sessionSendFiles(session, 7, m_local + "/f", path + (windows ? "\\f" : "/f"), false, false));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_error").isEmpty(); }));
        QCOMPARE(eventsNamed("job_error")[0]["id"].toString(), QString("7"));
        QVERIFY(!QFileInfo::exists(m_dir.path() + "/outside/f"));
        QVERIFY(!QFileInfo::exists(m_dir.path() + "/outside/x/f"));
        // Reading the shared folder itself still works.
        testing::await(m_impl->sessionReadRemoteDir(session, windows ? "C:\\docs" : "/docs", false));
        testing::await(m_impl->sessionClose(session));
    }

    void copiesATreeBothWaysAndAsksBeforeOverwriting()
    {
        setSandbox(m_sandbox, true);
        const QString src = m_local + "/tree 中文";
        writeFile(src + "/a.txt", "alpha");
        writeFile(src + "/empty", "");
        writeFile(src + "/sub dir/深/b.bin", QByteArray(3 * 1024 * 1024 + 17, 'b'));
        QDir().mkpath(src + "/void");
        const QUuid session = startSession();

        testing::await(m_impl->sessionSendFiles(session, 1, src, "C:\\in\\tree 中文", false, false));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty() || !eventsNamed("job_error").isEmpty(); }));
        QVERIFY(eventsNamed("job_error").isEmpty());
        QCOMPARE(tree(m_sandbox + "/in/tree 中文"), tree(src));
        // The folder's total comes as a real number.
        const QString info = eventsNamed("update_folder_files")[0]["info"].toString();
        QVERIFY2(info.contains("\"total_size\":3145750.0"), qPrintable(info));
        QVERIFY(!eventsNamed("job_progress").isEmpty());

        // Again: three files exist; one question answered for all.
        writeFile(m_sandbox + "/in/tree 中文/a.txt", "changed");
        m_events.clear();
        testing::await(m_impl->sessionSendFiles(session, 2, src, "C:\\in\\tree 中文", false, false));
        QVERIFY(spinUntil([&] { return eventsNamed("override_file_confirm").size() == 1; }));
        const QJsonObject q = eventsNamed("override_file_confirm")[0];
        QCOMPARE(q["id"].toString(), QString("2"));
        QCOMPARE(q["is_upload"].toString(), QString("true"));
        QCOMPARE(q["read_path"].toString(), QString("C:\\in\\tree 中文\\a.txt"));
        QCOMPARE(q["is_identical"].toString(), QString("false"));
        testing::await(m_impl->sessionSetConfirmOverrideFile(session, 2, q["file_num"].toString().toInt(), true, true, true));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty(); }));
        QCOMPARE(eventsNamed("override_file_confirm").size(), 1);
        QCOMPARE(readFile(m_sandbox + "/in/tree 中文/a.txt"), QByteArray("alpha"));

        // And back into a fresh local folder.
        m_events.clear();
        testing::await(m_impl->sessionSendFiles(session, 3, "C:\\in\\tree 中文", m_local + "/back", false, true));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty(); }));
        QCOMPARE(tree(m_local + "/back"), tree(src));
        testing::await(m_impl->sessionClose(session));
    }

    void skipFailAndCancel()
    {
        setSandbox(m_sandbox, false);
        writeFile(m_local + "/f.txt", "same");
        writeFile(m_sandbox + "/f.txt", "same");
        const QUuid session = startSession();
        // A single file skipped: the job reports "skipped".
        testing::await(m_impl->sessionSendFiles(session, 1, m_local + "/f.txt", "/f.txt", false, false));
        QVERIFY(spinUntil([&] { return !eventsNamed("override_file_confirm").isEmpty(); }));
        QCOMPARE(eventsNamed("override_file_confirm")[0]["is_identical"].toString(), QString("true"));
        testing::await(m_impl->sessionSetConfirmOverrideFile(session, 1, 0, false, false, true));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_error").isEmpty(); }));
        QCOMPARE(eventsNamed("job_error")[0]["err"].toString(), QString("skipped"));

        // A failing job says why and leaves no partial file.
        m_events.clear();
        writeFile(m_local + "/big", QByteArray(3 << 20, 'x'));
        STANDIN_HOOK(tessaro_test_fs_fail_next_job)
        ("disk full");
        testing::await(m_impl->sessionSendFiles(session, 2, m_local + "/big", "/big", false, false));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_error").isEmpty(); }));
        QCOMPARE(eventsNamed("job_error")[0]["err"].toString(), QString("disk full"));
        QVERIFY(!QFileInfo::exists(m_sandbox + "/big"));
        QVERIFY(!QFileInfo::exists(m_sandbox + "/big.part"));
        QCOMPARE(QDir(m_sandbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList {"f.txt"});

        // Cancelled halfway: no job_done, nothing left.
        m_events.clear();
        STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
        (200);
        testing::await(m_impl->sessionSendFiles(session, 3, m_local + "/big", "/big", false, false));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_progress").isEmpty(); }));
        testing::await(m_impl->sessionCancelJob(session, 3));
        QTest::qWait(700);
        drainCore();
        QVERIFY(eventsNamed("job_done").isEmpty());
        QVERIFY(!QFileInfo::exists(m_sandbox + "/big"));
        QVERIFY(!QFileInfo::exists(m_sandbox + "/big.part"));
        QCOMPARE(QDir(m_sandbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList {"f.txt"});
        STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
        (0);
        testing::await(m_impl->sessionClose(session));
    }

    // A file beside the target whose name the copy might take for its
    // temporary one is neither truncated nor replaced, and the copy
    // leaves nothing else behind.
    void neighboursOfTheTargetStay_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("folder");
        QTest::newRow("a single file") << "a"
                                       << "in";
        QTest::newRow("a file of a folder") << "t/a"
                                            << "in/t";
    }

    void neighboursOfTheTargetStay()
    {
        QFETCH(QString, source);
        QFETCH(QString, folder);
        setSandbox(m_sandbox, false);
        writeFile(m_local + "/" + source, "new");
        writeFile(m_sandbox + "/" + folder + "/a.part", "keep");
        writeFile(m_sandbox + "/" + folder + "/a.part1", "keep too");
        const QUuid session = startSession();
        const QString top = source.section('/', 0, 0);
        testing::await(m_impl->sessionSendFiles(session, 1, m_local + "/" + top, "/in/" + top, false, false));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty() || !eventsNamed("job_error").isEmpty(); }));
        QVERIFY(eventsNamed("job_error").isEmpty());
        QCOMPARE(readFile(m_sandbox + "/" + folder + "/a"), QByteArray("new"));
        QCOMPARE(readFile(m_sandbox + "/" + folder + "/a.part"), QByteArray("keep"));
        QCOMPARE(readFile(m_sandbox + "/" + folder + "/a.part1"), QByteArray("keep too"));
        QCOMPARE(QDir(m_sandbox + "/" + folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList {"a", "a.part", "a.part1"}));
        testing::await(m_impl->sessionClose(session));
    }

    // A folder of the peer's that is a link: one that stays inside its
    // folder is copied into, one that leads out stops the job before it
    // writes there.
    void linkedFolderInsideThePeersFolder_data()
    {
        QTest::addColumn<bool>("leadsOut");
        QTest::newRow("inside") << false;
        QTest::newRow("out") << true;
    }

    void linkedFolderInsideThePeersFolder()
    {
        QFETCH(bool, leadsOut);
        setSandbox(m_sandbox, false);
        const QString linked = leadsOut ? m_dir.path() + "/outside" + QString::number(m_round) : m_sandbox + "/real";
        QDir().mkpath(linked);
        QDir().mkpath(m_sandbox + "/in");
        QVERIFY(QFile::link(linked, m_sandbox + "/in/sub"));
        writeFile(m_local + "/in/sub/f", "data");
        const QUuid session = startSession();
        testing::await(m_impl->sessionSendFiles(session, 4, m_local + "/in", "/in", false, false));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty() || !eventsNamed("job_error").isEmpty(); }));
        if (leadsOut) {
            QCOMPARE(eventsNamed("job_error").size(), 1);
            QVERIFY2(eventsNamed("job_error")[0]["err"].toString().contains("/in/sub"), qPrintable(eventsNamed("job_error")[0]["err"].toString()));
            QVERIFY(QDir(linked).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        } else {
            QVERIFY(eventsNamed("job_error").isEmpty());
            QCOMPARE(readFile(linked + "/f"), QByteArray("data"));
        }
        testing::await(m_impl->sessionClose(session));
    }

    // A file that another writer puts at the target while the copy runs
    // is not replaced unasked: the question comes when the copy is whole.
    void fileWrittenMeanwhileIsAskedFor_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("skipped") << false;
        QTest::newRow("overwritten") << true;
    }

    void fileWrittenMeanwhileIsAskedFor()
    {
        QFETCH(bool, overwrite);
        setSandbox(m_sandbox, false);
        const QByteArray ours(8 << 20, 'o');
        writeFile(m_local + "/slow.bin", ours);
        const QUuid session = startSession();
        // Eight chunks of 250 ms: time enough to write the other file.
        STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
        (250);
        testing::await(m_impl->sessionSendFiles(session, 5, m_local + "/slow.bin", "/slow.bin", false, false));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_progress").isEmpty(); }));
        writeFile(m_sandbox + "/slow.bin", "theirs");
        QVERIFY(spinUntil([&] { return !eventsNamed("override_file_confirm").isEmpty(); }));
        STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
        (0);
        QVERIFY(eventsNamed("job_done").isEmpty());
        QCOMPARE(readFile(m_sandbox + "/slow.bin"), QByteArray("theirs"));
        const QJsonObject q = eventsNamed("override_file_confirm")[0];
        QCOMPARE(q["read_path"].toString(), QString("/slow.bin"));
        testing::await(m_impl->sessionSetConfirmOverrideFile(session, 5, q["file_num"].toString().toInt(), overwrite, false, true));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty() || !eventsNamed("job_error").isEmpty(); }));
        if (overwrite) {
            QVERIFY(eventsNamed("job_error").isEmpty());
            QCOMPARE(readFile(m_sandbox + "/slow.bin"), ours);
        } else {
            QCOMPARE(eventsNamed("job_error")[0]["err"].toString(), QString("skipped"));
            QCOMPARE(readFile(m_sandbox + "/slow.bin"), QByteArray("theirs"));
        }
        QCOMPARE(QDir(m_sandbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList {"slow.bin"});
        testing::await(m_impl->sessionClose(session));
    }

    // A folder copied to a place where nothing is yet shows there only
    // when whole: cancelled, it leaves nothing; a folder that came to its
    // place meanwhile is neither merged into nor replaced.
    void folderShowsOnlyWhenWhole_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("finished") << "finished";
        QTest::newRow("cancelled") << "cancelled";
        QTest::newRow("place taken meanwhile") << "taken";
    }

    void folderShowsOnlyWhenWhole()
    {
        QFETCH(QString, ending);
        const QUuid session = startSlowFolderCopy(6);
        QVERIFY(spinUntil([&] { return !eventsNamed("job_progress").isEmpty(); }));
        QVERIFY(!QFileInfo::exists(m_sandbox + "/in/t"));
        if (ending == "cancelled") {
            testing::await(m_impl->sessionCancelJob(session, 6));
        } else if (ending == "taken") {
            writeFile(m_sandbox + "/in/t/mine", "mine");
        }
        STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
        (0);
        const QStringList all {"*"};
        const auto filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
        if (ending == "finished") {
            QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty(); }));
            QCOMPARE(tree(m_sandbox + "/in/t"), tree(m_local + "/t"));
            QCOMPARE(QDir(m_sandbox + "/in").entryList(all, filters), QStringList {"t"});
        } else if (ending == "cancelled") {
            // The job stops at its next chunk and takes its copy away.
            QVERIFY(spinUntil([&] { return QDir(m_sandbox + "/in").entryList(all, filters).isEmpty(); }));
            QVERIFY(eventsNamed("job_done").isEmpty());
        } else {
            QVERIFY(spinUntil([&] { return !eventsNamed("job_error").isEmpty(); }));
            const QString err = eventsNamed("job_error")[0]["err"].toString();
            QVERIFY2(err.startsWith("Cannot write /in/t"), qPrintable(err));
            QCOMPARE(QDir(m_sandbox + "/in").entryList(all, filters), QStringList {"t"});
            QCOMPARE(QDir(m_sandbox + "/in/t").entryList(all, filters), QStringList {"mine"});
        }
        testing::await(m_impl->sessionClose(session));
    }

    // The hidden folder a folder is built in is moved away while the copy
    // runs, and another folder or a link put in its place: the job fails,
    // saying so, instead of showing that as its result; what stands in
    // its place stays as it was, and so does the moved folder with what
    // the copy wrote into it.
    void stagingReplacedMeanwhileFailsTheJob_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("by a folder") << false;
        QTest::newRow("by a link") << true;
    }

    void stagingReplacedMeanwhileFailsTheJob()
    {
        QFETCH(bool, link);
        const QUuid session = startSlowFolderCopy(9);
        QVERIFY(spinUntil([&] { return !eventsNamed("job_progress").isEmpty(); }));
        const QStringList staging = QDir(m_sandbox + "/in").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QCOMPARE(staging.size(), 1);
        const QString place = m_sandbox + "/in/" + staging.first();
        QVERIFY(QDir().rename(place, m_sandbox + "/in/moved"));
        if (link)
            QVERIFY(QFile::link(m_sandbox + "/in/moved", place));
        else
            writeFile(place + "/mine.txt", "mine");
        STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
        (0);
        QVERIFY(spinUntil([&] { return !eventsNamed("job_error").isEmpty() || !eventsNamed("job_done").isEmpty(); }));
        QVERIFY(eventsNamed("job_done").isEmpty());
        const QString err = eventsNamed("job_error")[0]["err"].toString();
        QVERIFY2(err.startsWith("Cannot write /in/t: ") && err.contains("moved or changed meanwhile"), qPrintable(err));
        QStringList left {staging.first(), "moved"};
        if (!link)
            left << staging.first() + "/mine.txt";
        left.sort();
        // What the user moved away is theirs, with what the copy had
        // written into it by then.
        const QStringList names = allNames(m_sandbox + "/in");
        QStringList outside;
        for (const QString& name : names)
            if (!name.startsWith("moved/"))
                outside << name;
        QCOMPARE(outside, left);
        QVERIFY2(names.contains("moved/a.bin"), qPrintable(names.join(", ")));
        testing::await(m_impl->sessionClose(session));
    }

    // A folder holding links and special files copies its regular files
    // and folders, and its end says how many entries it left out; the
    // peer's listing shows neither pipes, sockets nor dangling links.
    // Cancelled while it copies, it leaves nothing and says nothing more.
    void specialEntriesAreLeftOutAndCounted_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("upload to a new place") << true << false << false;
        QTest::newRow("upload into a folder that exists") << true << true << false;
        QTest::newRow("download") << false << false << false;
        QTest::newRow("upload cancelled") << true << false << true;
        QTest::newRow("download cancelled") << false << false << true;
    }

    void specialEntriesAreLeftOutAndCounted()
    {
        QFETCH(bool, upload);
        QFETCH(bool, targetExists);
        QFETCH(bool, cancel);
        setSandbox(m_sandbox, false);
        // Short paths: a socket's name has room for little over 100 bytes.
        const QString src = upload ? m_local + "/t" : m_sandbox + "/t";
        const QString dst = upload ? m_sandbox + "/in/t" : m_local + "/back";
        writeMixedFolder(src);
        if (targetExists)
            QDir().mkpath(dst);
        const QUuid session = startSession();
        if (cancel) {
            // Six chunks of 300 ms: time enough to cancel while it copies.
            writeFile(src + "/sub/big.bin", QByteArray(6 << 20, 'b'));
            STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
            (300);
            testing::await(m_impl->sessionSendFiles(session, 1, upload ? src : "/t", upload ? "/in/t" : dst, false, !upload));
            QVERIFY(spinUntil([&] { return !eventsNamed("job_progress").isEmpty(); }));
            testing::await(m_impl->sessionCancelJob(session, 1));
            STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
            (0);
            // The job stops at its next chunk and takes its copy away.
            const QString parent = QFileInfo(dst).absolutePath();
            QVERIFY(spinUntil([&] { return allNames(parent).isEmpty(); }));
            drainCore();
            QVERIFY(eventsNamed("job_done").isEmpty());
            QVERIFY(eventsNamed("job_error").isEmpty());
            testing::await(m_impl->sessionClose(session));
            return;
        }
        if (!upload) {
            testing::await(m_impl->sessionReadRemoteDir(session, "/t", false));
            QVERIFY(spinUntil([&] { return !eventsNamed("file_dir").isEmpty(); }));
            QStringList listed;
            for (const QJsonValue& e : listingOf(eventsNamed("file_dir")[0])["entries"].toArray())
                listed << e.toObject()["name"].toString();
            QCOMPARE(listed, (QStringList {"a.txt", "link", "sub"}));
        }
        testing::await(m_impl->sessionSendFiles(session, 1, upload ? src : "/t", upload ? "/in/t" : dst, false, !upload));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty() || !eventsNamed("job_error").isEmpty(); }));
        QVERIFY(eventsNamed("job_error").isEmpty());
        QCOMPARE(eventsNamed("job_done")[0]["not_copied"].toString(), QString("4"));
        QCOMPARE(allNames(dst), (QStringList {"a.txt", "sub", "sub/b.txt"}));
        QCOMPARE(readFile(dst + "/sub/b.txt"), QByteArray("beta"));
        // A folder of regular files alone says nothing of the kind.
        m_events.clear();
        testing::await(m_impl->sessionSendFiles(session, 2, upload ? src + "/sub" : "/t/sub", upload ? "/in/sub2" : m_local + "/sub2", false, !upload));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty(); }));
        QVERIFY(!eventsNamed("job_done")[0].contains("not_copied"));
        testing::await(m_impl->sessionClose(session));
    }

    // A pipe or a socket picked alone fails its job at once, in either
    // direction, and writes nothing: reading a pipe without a writer would
    // wait for good.
    void specialFileAloneFailsAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("upload");
        QTest::newRow("pipe, upload") << "pipe" << true;
        QTest::newRow("pipe, download") << "pipe" << false;
        QTest::newRow("socket, download") << "sock" << false;
    }

    void specialFileAloneFailsAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(bool, upload);
        setSandbox(m_sandbox, false);
        const QString special = (upload ? m_local : m_sandbox) + "/" + kind;
        QVERIFY(kind == "pipe" ? makeFifo(special) : makeSocketFile(special));
        const QUuid session = startSession();
        const QString path = upload ? special : "/" + kind;
        testing::await(m_impl->sessionSendFiles(session, 3, path, upload ? "/got" : m_local + "/got", false, !upload));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty() || !eventsNamed("job_error").isEmpty(); }));
        QCOMPARE(eventsNamed("job_error").size(), 1);
        QCOMPARE(eventsNamed("job_error")[0]["err"].toString(), "Not a regular file or folder: " + path);
        QCOMPARE(allNames(m_sandbox), upload ? QStringList() : QStringList {kind});
        QCOMPARE(allNames(m_local), upload ? QStringList {kind} : QStringList());
        testing::await(m_impl->sessionClose(session));
    }

    // Names as long as the file system allows copy like any other: the
    // copy's temporary name beside its target is a short one.
    void longestNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("upload");
        const QString ascii255(255, 'n');
        const QString cjk255 = QString("名").repeated(85); // 255 bytes of UTF-8
        QTest::newRow("255 bytes, a file uploaded") << ascii255 << false << true;
        QTest::newRow("255 bytes of CJK, a file downloaded") << cjk255 << false << false;
        QTest::newRow("252 bytes, a file uploaded") << QString(252, 'w') << false << true;
        QTest::newRow("255 bytes, a folder uploaded") << ascii255 << true << true;
        QTest::newRow("255 bytes of CJK, a folder downloaded") << cjk255 << true << false;
    }

    void longestNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, upload);
        QCOMPARE(QFile::encodeName(name).size() >= 252, true);
        setSandbox(m_sandbox, false);
        const QString from = upload ? m_local : m_sandbox;
        const QString to = upload ? m_sandbox : m_local + "/back";
        QDir().mkpath(to);
        writeFile(from + "/" + name + (folder ? "/" + name : QString()), "long");
        const QUuid session = startSession();
        testing::await(m_impl->sessionSendFiles(session, 4, upload ? from + "/" + name : "/" + name, upload ? "/" + name : to + "/" + name, false, !upload));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty() || !eventsNamed("job_error").isEmpty(); }));
        QVERIFY2(eventsNamed("job_error").isEmpty(), qPrintable(eventsNamed("job_error").value(0)["err"].toString()));
        QCOMPARE(readFile(to + "/" + name + (folder ? "/" + name : QString())), QByteArray("long"));
        // Nothing else is left beside it.
        QCOMPARE(allNames(to), folder ? (QStringList {name, name + "/" + name}) : QStringList {name});
        testing::await(m_impl->sessionClose(session));
    }

    // The process ends while jobs run: one copying, one waiting for its
    // overwrite question, one on a pipe, and a listing not yet due. Each
    // stops, and the copy leaves nothing behind.
    void exitWithJobsRunning()
    {
        const QString dir = m_dir.path() + "/exit";
        QDir().mkpath(dir + "/peer");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SIM_FILES_EXIT_CHILD", dir);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        const bool ended = child.waitForFinished(90000);
        if (!ended)
            child.kill();
        QVERIFY2(ended, "the process did not end");
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("jobs running"));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(allNames(dir + "/peer"), (QStringList {"pipe", "same"}));
    }

    // A window ended by SIGTERM in the middle of two copies (a folder built
    // under a hidden name, a file written beside the one it replaces)
    // leaves both hidden names; the next transfer that starts takes them
    // away and leaves everything else as it was. A file the user put into
    // the hidden folder meanwhile stays, and so does the folder.
    void copiesEndedBySigtermLeaveNothingHidden_data()
    {
        QTest::addColumn<bool>("userFile");
        QTest::newRow("as the copies left them") << false;
        QTest::newRow("a file of the user's in the folder") << true;
    }

    void copiesEndedBySigtermLeaveNothingHidden()
    {
        QFETCH(bool, userFile);
        const QString dir = m_dir.path() + "/term" + QString::number(m_round);
        const QString peer = dir + "/peer";
        writeFile(peer + "/in/existing/big.bin", "old");
        writeFile(peer + "/in/existing/keep.txt", "keep");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SIM_FILES_TERM_CHILD", dir);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForStarted());
        QByteArray said;
        QVERIFY(spinUntil([&] {
            said += child.readAllStandardOutput();
            return said.contains("copying") || child.state() == QProcess::NotRunning;
        }));
        QVERIFY2(said.contains("copying"), said.constData());
        auto hidden = [&] { return allNames(peer + "/in").filter(QRegularExpression("(^|/)\\.part-[^/]*$")); };
        QCOMPARE(hidden().size(), 2);
        child.terminate(); // SIGTERM
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(hidden().size(), 2); // nothing ran at its end

        QStringList left {"existing", "existing/big.bin", "existing/keep.txt"};
        if (userFile) {
            const QStringList staging = hidden().filter(QRegularExpression("^\\.part-[^/]*$"));
            const QString folder = QDir(peer + "/in").filePath(staging.value(0));
            QVERIFY2(QFileInfo(folder).isDir() && QFileInfo::exists(folder + "/a.bin"), qPrintable(hidden().join(' ')));
            writeFile(folder + "/mine.txt", "mine");
            left << staging.value(0) << staging.value(0) + "/mine.txt";
            left.sort();
        }
        const QUuid session = startSession();
        QVERIFY(spinUntil([&] { return allNames(peer + "/in") == left; }));
        QCOMPARE(readFile(peer + "/in/existing/big.bin"), QByteArray("old"));
        testing::await(m_impl->sessionClose(session));
    }

    void readHooksAndUnfinishedJob()
    {
        setSandbox(m_sandbox, false);
        const QUuid session = startSession();
        STANDIN_HOOK(tessaro_test_fs_fail_next_read)
        ("device not ready");
        QVERIFY_EXCEPTION_THROWN(testing::await(m_impl->sessionReadRemoteDir(session, "/", false)), BridgeError);
        STANDIN_HOOK(tessaro_test_fs_read_delay)
        (-1);
        testing::await(m_impl->sessionReadRemoteDir(session, "/", false));
        QTest::qWait(200);
        drainCore();
        QVERIFY(eventsNamed("file_dir").isEmpty());
        STANDIN_HOOK(tessaro_test_fs_read_delay)
        (0);

        writeFile(m_sandbox + "/left.bin", "resumed");
        const QByteArray record = QStringLiteral(R"({"remote":"/left.bin","to":"%1/left.bin","show_hidden":false,"file_num":0,"is_remote":true})").arg(m_local).toUtf8();
        auto post = STANDIN_HOOK(tessaro_test_fs_post_unfinished_job);
        QCOMPARE(post(session.toString(QUuid::WithoutBraces).toUtf8().constData(), record.constData()), 1);
        QVERIFY(spinUntil([&] { return !eventsNamed("load_last_job").isEmpty(); }));
        testing::await(m_impl->sessionAddJob(session, 9, "/left.bin", m_local + "/left.bin", 0, false, true));
        QTest::qWait(100);
        QVERIFY(!QFileInfo::exists(m_local + "/left.bin"));
        testing::await(m_impl->sessionResumeJob(session, 9, true));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_done").isEmpty(); }));
        QCOMPARE(readFile(m_local + "/left.bin"), QByteArray("resumed"));
        testing::await(m_impl->sessionClose(session));

        // A job that was still running when its session closed is reported
        // to the next session with that peer.
        writeFile(m_local + "/slow.bin", QByteArray(3 << 20, 's'));
        STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
        (300);
        const QUuid first = startSession();
        testing::await(m_impl->sessionSendFiles(first, 11, m_local + "/slow.bin", "/slow.bin", true, false));
        QVERIFY(spinUntil([&] { return !eventsNamed("job_progress").isEmpty(); }));
        testing::await(m_impl->sessionClose(first));
        STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
        (0);
        m_events.clear();
        const QUuid second = startSession();
        QVERIFY(spinUntil([&] { return !eventsNamed("load_last_job").isEmpty(); }));
        const QJsonObject rec = QJsonDocument::fromJson(eventsNamed("load_last_job")[0]["value"].toString().toUtf8()).object();
        QCOMPARE(rec["remote"].toString(), QString("/slow.bin"));
        QCOMPARE(rec["to"].toString(), m_local + "/slow.bin");
        QCOMPARE(rec["is_remote"].toBool(), false);
        QCOMPARE(rec["show_hidden"].toBool(), true);
        QVERIFY(!QFileInfo::exists(m_sandbox + "/slow.bin"));
        testing::await(m_impl->sessionClose(second));
    }

private:
    QUuid startSession()
    {
        const QUuid session = QUuid::createUuid();
        m_impl->sessionAddSync(session, QStringLiteral("123456789"), true, false, false, {}, false, {});
        m_stream = m_impl->sessionStart(session, QStringLiteral("123456789"));
        m_stream.listen([this](EventToUI item) { m_events.append(QJsonDocument::fromJson(item.field0().toUtf8()).object()); });
        return session;
    }

    // A new session copying the local folder t (t/a.bin, t/s/b.bin, 3 MB
    // each) to the peer's /in/t as job `id`, in six chunks of 300 ms: time
    // enough to act while the copy runs.
    QUuid startSlowFolderCopy(int id)
    {
        setSandbox(m_sandbox, false);
        writeFile(m_local + "/t/a.bin", QByteArray(3 << 20, 'a'));
        writeFile(m_local + "/t/s/b.bin", QByteArray(3 << 20, 'b'));
        const QUuid session = startSession();
        STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
        (300);
        testing::await(m_impl->sessionSendFiles(session, id, m_local + "/t", "/in/t", false, false));
        return session;
    }

    QList<QJsonObject> eventsNamed(const QString& name) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& e : m_events)
            if (e["name"].toString() == name)
                out << e;
        return out;
    }

    static QJsonObject listingOf(const QJsonObject& evt)
    {
        return QJsonDocument::fromJson(evt["value"].toString().toUtf8()).object();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<BriskoImpl> m_impl;
    BriskoStream<EventToUI> m_stream;
    QList<QJsonObject> m_events;
    QString m_sandbox;
    QString m_local;
    int m_round = 0;
};

namespace {

// A file-transfer session of a child process of these tests, and the
// events its stream brought so far.
struct ChildSession {
    explicit ChildSession(BriskoImpl& impl) :
        session(QUuid::createUuid())
    {
        impl.sessionAddSync(session, QStringLiteral("123456789"), true, false, false, {}, false, {});
        stream = impl.sessionStart(session, QStringLiteral("123456789"));
        stream.listen([this](EventToUI item) { events.append(QJsonDocument::fromJson(item.field0().toUtf8()).object()); });
    }
    bool seen(const char* name, const char* id) const
    {
        return std::any_of(events.begin(), events.end(), [&](const QJsonObject& e) { return e["name"] == name && e["id"] == id; });
    }

    QUuid session;
    QList<QJsonObject> events;
    BriskoStream<EventToUI> stream;
};

// The process of exitWithJobsRunning: starts its jobs, waits until they
// run, and returns from main with them still running.
int runExitChild(int argc, char** argv, const QString& dir)
{
    QCoreApplication app(argc, argv);
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(dir + "/state"));
    BriskoImpl impl([](const char* name) { return StandinCore::instance().symbol(name); });
    const QString peer = dir + "/peer";
    setSandbox(peer, false);
    writeFile(dir + "/local/slow.bin", QByteArray(8 << 20, 's'));
    writeFile(dir + "/local/same", "mine");
    writeFile(peer + "/same", "theirs");
    if (!makeFifo(peer + "/pipe"))
        return 2;
    ChildSession child(impl);
    const QUuid session = child.session;
    const auto seen = [&](const char* name, const char* id) { return child.seen(name, id); };
    // Eight chunks of a second each.
    STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
    (1000);
    testing::await(impl.sessionSendFiles(session, 1, dir + "/local/slow.bin", "/slow.bin", false, false));
    testing::await(impl.sessionSendFiles(session, 2, dir + "/local/same", "/same", false, false));
    testing::await(impl.sessionSendFiles(session, 3, "/pipe", dir + "/local/pipe", false, true));
    STANDIN_HOOK(tessaro_test_fs_read_delay)
    (600000);
    // Answered when the listing is out, which it never is here.
    QCoro::Task<> listing = impl.sessionReadRemoteDir(session, "/", false);
    if (!spinUntil([&] { return seen("job_progress", "1") && seen("override_file_confirm", "2"); }))
        return 3;
    printf("jobs running\n");
    fflush(stdout);
    return 0;
}

// The process of copiesEndedBySigtermLeaveNothingHidden: two slow
// uploads, one folder to a new place and one file over an existing one;
// says "copying" once both run, and runs until it is ended. Its state
// folder is the test's.
int runTermChild(int argc, char** argv, const QString& dir)
{
    QCoreApplication app(argc, argv);
    BriskoImpl impl([](const char* name) { return StandinCore::instance().symbol(name); });
    setSandbox(dir + "/peer", false);
    writeFile(dir + "/local/t/a.bin", QByteArray(8 << 20, 'a'));
    writeFile(dir + "/local/big.bin", QByteArray(8 << 20, 'b'));
    ChildSession child(impl);
    const QUuid session = child.session;
    QList<QJsonObject>& events = child.events;
    const auto seen = [&](const char* name, const char* id) { return child.seen(name, id); };
    STANDIN_HOOK(tessaro_test_fs_job_chunk_delay)
    (1000);
    testing::await(impl.sessionSendFiles(session, 1, dir + "/local/t", "/in/t", false, false));
    testing::await(impl.sessionSendFiles(session, 2, dir + "/local/big.bin", "/in/existing/big.bin", false, false));
    if (!spinUntil([&] { return seen("job_progress", "1") && seen("override_file_confirm", "2"); }))
        return 3;
    testing::await(impl.sessionSetConfirmOverrideFile(session, 2, 0, true, false, false));
    if (!spinUntil([&] { return std::count_if(events.begin(), events.end(), [](const QJsonObject& e) { return e["name"] == "job_progress" && e["id"] == "2"; }) > 0; }))
        return 4;
    printf("copying\n");
    fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const QString exitChild = qEnvironmentVariable("SIM_FILES_EXIT_CHILD");
    if (!exitChild.isEmpty())
        return runExitChild(argc, argv, exitChild);
    const QString termChild = qEnvironmentVariable("SIM_FILES_TERM_CHILD");
    if (!termChild.isEmpty())
        return runTermChild(argc, argv, termChild);
    QCoreApplication app(argc, argv);
    TestSimFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_sim_files.moc"
