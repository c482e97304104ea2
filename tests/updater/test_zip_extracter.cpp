/*
 * Exercises ZipArchiveExtracter on zip packages built with ZipWriter. Each test writes
 * prog/update/updatePack.zip into a fresh program folder that holds a.txt, sub/b.txt, the signer's
 * public key as update_signer.pem and a 7z.so link. run() then configures an extracter, calls
 * extract() and collects its end signal, failure sentence, progress pairs and every Qt message
 * logged meanwhile. Executables travel with a detached .sig item that signWith makes from EC keys
 * openssl generates in initTestCase. Failing cases compare snapshot() before and after to require
 * an unchanged folder, and disk-full rows mount tmpfs inside the private mount namespace main sets
 * up.
 */
#include "archive_item_path.h"
#include "package_verifier.h"
#include "update_failure.h"
#include "zip_archive_extracter.h"
#include "zip_writer.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

using Snapshot = QMap<QString, QByteArray>;

// Every file and folder under root with its bytes and permissions.
Snapshot snapshot(const QString& root)
{
    // Keys are paths relative to root and values are the permission bits in hex, a colon, then the
    // contents, or "link" or "dir". Symlinks are never followed, so one planted by a package shows
    // up even when it points outside. QMap keeps keys sorted, so two snapshots compare entry by
    // entry.
    Snapshot out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray value = QByteArray::number(int(info.permissions()), 16) + ':';
        // isFile follows links, so the isSymLink test keeps a link to a file from being recorded
        // by its target's bytes.
        if (info.isFile() && !info.isSymLink()) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            value += f.readAll();
        } else {
            value += info.isSymLink() ? "link" : "dir";
        }
        out.insert(QDir(root).relativeFilePath(path), value);
    }
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders first. It is true only when the file opened and every byte was
// written.
bool writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Signs data with SHA-256 under the PEM private key at keyPath. The first EVP_DigestSignFinal
// call, with no buffer, yields the maximum length. The second writes the signature and sets the
// real length, which can be shorter for ECDSA, hence the second resize. It returns an empty array
// when the key file is missing or any step fails.
QByteArray signWith(const QString& keyPath, const QByteArray& data)
{
    FILE* f = std::fopen(keyPath.toLocal8Bit().constData(), "rb");
    if (!f)
        return {};
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t length = 0;
    QByteArray signature;
    if (key && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestSignUpdate(ctx, data.constData(), size_t(data.size())) == 1
        && EVP_DigestSignFinal(ctx, nullptr, &length) == 1) {
        signature.resize(int(length));
        EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length);
        signature.resize(int(length));
    }
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return signature;
}

// Filled by keepLog only while run() has it installed. It is global because a Qt message handler
// is a plain function.
QStringList gLog;
bool privateMounts = false;

void keepLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    gLog << text;
}

// True only when openssl starts, finishes within 60 s and exits with 0. It runs in dir, so
// relative file names land there.
bool openssl(const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

} // namespace

class TstZipExtracter : public QObject {
    Q_OBJECT
private slots:
    // Makes two P-256 key pairs: "signer", whose public key each program folder trusts, and
    // "other", which stands for an untrusted one. program_ holds the bytes of /bin/true, a real
    // executable to pack.
    void initTestCase()
    {
        QVERIFY(keys_.isValid());
        for (const char* name : {"signer", "other"}) {
            QVERIFY(openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out",
                             QString::fromLatin1(name) + ".key"},
                            keys_.path()));
            QVERIFY(openssl({"pkey", "-in", QString::fromLatin1(name) + ".key", "-pubout", "-out",
                             QString::fromLatin1(name) + ".pub"},
                            keys_.path()));
        }
        program_ = readAll(QStringLiteral("/bin/true"));
        QVERIFY(!program_.isEmpty());
    }

    // Runs before every function and data row. ownExecutable_ is cleared so only the tests that
    // set it mark a file as the updater's own.
    void init()
    {
        root_.reset(new QTemporaryDir);
        QVERIFY(root_->isValid());
        prog_ = root_->filePath(QStringLiteral("prog"));
        QVERIFY(QDir().mkpath(prog_ + QStringLiteral("/update")));
        QVERIFY(QDir().mkpath(prog_ + QStringLiteral("/sub")));
        QVERIFY(writeAll(prog_ + QStringLiteral("/a.txt"), "old a"));
        QVERIFY(writeAll(prog_ + QStringLiteral("/sub/b.txt"), "old b"));
        QVERIFY(QFile::copy(keys_.filePath(QStringLiteral("signer.pub")), prog_ + QStringLiteral("/update_signer.pem")));
        QVERIFY(QFile::link(QStringLiteral(SEVEN_ZIP_LIBRARY), prog_ + QStringLiteral("/7z.so")));
        archive_ = prog_ + QStringLiteral("/update/updatePack.zip");
        ownExecutable_.clear();
    }

    // An empty relative column means the item must be refused, both as a relative path and as a
    // target below a folder.
    void itemPaths_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("relative"); // empty: refused
        QTest::newRow("plain") << "a/b.txt"
                               << "a/b.txt";
        QTest::newRow("dots and doubled slashes") << "./a//./b"
                                                  << "a/b";
        QTest::newRow("backslashes") << "a\\b.txt"
                                     << "a/b.txt";
        QTest::newRow("folder") << "dir/"
                                << "dir";
        QTest::newRow("parent") << "../x"
                                << "";
        QTest::newRow("parent inside") << "a/../../x"
                                       << "";
        QTest::newRow("parent after backslash") << "a\\..\\x"
                                                << "";
        QTest::newRow("absolute") << "/abs"
                                  << "";
        QTest::newRow("drive") << "C:\\x"
                               << "";
        QTest::newRow("drive relative") << "c:x"
                                        << "";
        QTest::newRow("unc") << "\\\\server\\share\\x"
                             << "";
        QTest::newRow("nul") << QString::fromLatin1("a\0b", 3) << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only dots") << "./."
                                   << "";
    }
    // value_or maps a refusal to an empty string. targetIn must refuse the same items and
    // otherwise join "/stage" with the normalized path, e.g. "./a//./b" gives "/stage/a/b".
    void itemPaths()
    {
        QFETCH(QString, item);
        QFETCH(QString, relative);
        const auto got = ArchiveItemPath::relativePath(item);
        QCOMPARE(got.value_or(QString()), relative);
        const auto target = ArchiveItemPath::targetIn(QStringLiteral("/stage"), item);
        QCOMPARE(target.value_or(QString()), relative.isEmpty() ? QString() : QStringLiteral("/stage/") + relative);
    }

    void successfulUpdateReplacesFilesByRename()
    {
        ZipWriter zip;
        zip.addFile("a.txt", "new a");
        zip.addDir("sub");
        zip.addFile("sub/b.txt", "new b");
        zip.addFile("fresh/deep/c.txt", "c");
        // The name starts with "update" but is not the updater's folder, so it must be installed
        // like any other item.
        zip.addFile("updates/notes.txt", "beside the updater's folder, not in it");
        zip.addDir("logs/empty");
        // Mode 0100755 is a regular file with rwxr-xr-x, so the executable must come with its
        // signature.
        addSigned(zip, "deskui", program_, 0100755, "signer");
        QVERIFY(zip.write(archive_));
        // An inode that differs afterwards shows that a.txt was replaced by rename and not
        // rewritten in place.
        const ino_t oldInode = inodeOf(prog_ + QStringLiteral("/a.txt"));

        const Outcome out = run();
        QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
        QVERIFY(out.succeeded);
        QCOMPARE(readAll(prog_ + QStringLiteral("/a.txt")), QByteArray("new a"));
        QCOMPARE(readAll(prog_ + QStringLiteral("/sub/b.txt")), QByteArray("new b"));
        QCOMPARE(readAll(prog_ + QStringLiteral("/fresh/deep/c.txt")), QByteArray("c"));
        QVERIFY(QFile::exists(prog_ + QStringLiteral("/updates/notes.txt")));
        QVERIFY(QFileInfo(prog_ + QStringLiteral("/logs/empty")).isDir());
        QCOMPARE(readAll(prog_ + QStringLiteral("/deskui")), program_);
        QVERIFY(QFileInfo(prog_ + QStringLiteral("/deskui")).isExecutable());
        QVERIFY(inodeOf(prog_ + QStringLiteral("/a.txt")) != oldInode); // renamed in, not rewritten
        // Nothing but the package is left in the package folder.
        QCOMPARE(QDir(prog_ + QStringLiteral("/update")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {QStringLiteral("updatePack.zip")});
        // The last progress pair must report done equal to total, with a total above zero.
        QVERIFY(!out.progress.isEmpty());
        QCOMPARE(out.progress.last().first, out.progress.last().second);
        QVERIFY(out.progress.last().second > 0);
    }

    // Item names and program folders in any script: nothing on the way may
    // go through the C locale.
    void nonAsciiNames_data()
    {
        QTest::addColumn<QString>("folder"); // the program folder, under the temporary root
        QTest::addColumn<QByteArray>("prefix"); // of every item in the package
        QTest::newRow("Chinese items") << "prog" << QByteArray("程序文件/");
        QTest::newRow("Chinese program folder") << "用户/远程桌面" << QByteArray();
        QTest::newRow("both, with accents") << "Zoë/更新" << QByteArray("数据 ü/");
    }
    void nonAsciiNames()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, prefix);
        // Moves the whole program folder to a non-ASCII path and points archive_ and the 7z.so
        // link at it.
        if (folder != QLatin1String("prog")) {
            const QString moved = root_->filePath(folder);
            QVERIFY(QDir().mkpath(QFileInfo(moved).absolutePath()));
            QVERIFY(QDir().rename(prog_, moved));
            prog_ = moved;
            archive_ = prog_ + QStringLiteral("/update/updatePack.zip");
            QFile::remove(prog_ + QStringLiteral("/7z.so"));
            QVERIFY(QFile::link(QStringLiteral(SEVEN_ZIP_LIBRARY), prog_ + QStringLiteral("/7z.so")));
        }
        // An old file under the prefix that the package must replace.
        QVERIFY(writeAll(prog_ + QStringLiteral("/") + QString::fromUtf8(prefix) + QStringLiteral("说明.txt"), "旧"));
        ZipWriter zip;
        zip.addFile(prefix + "说明.txt", "新的说明");
        zip.addFile(prefix + "子目录/数据.bin", "数据");
        zip.addFile("a.txt", "new a");
        // The signature must be found by appending ".sig" to a non-ASCII item name.
        addSigned(zip, prefix + "程序", program_, 0100755, "signer");
        QVERIFY(zip.write(archive_));
        const Outcome out = run();
        QVERIFY2(out.succeeded, qPrintable(out.failure));
        const QString base = prog_ + QLatin1Char('/') + QString::fromUtf8(prefix);
        QCOMPARE(readAll(base + QStringLiteral("说明.txt")), QByteArray("新的说明"));
        QCOMPARE(readAll(base + QStringLiteral("子目录/数据.bin")), QByteArray("数据"));
        QCOMPARE(readAll(base + QStringLiteral("程序")), program_);
        QVERIFY(QFileInfo(base + QStringLiteral("程序")).isExecutable());
        QCOMPARE(readAll(prog_ + QStringLiteral("/a.txt")), QByteArray("new a"));
        QCOMPARE(QDir(prog_ + QStringLiteral("/update")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {QStringLiteral("updatePack.zip")});
    }

    void libraryLocation_data()
    {
        // "prog" links the library into the program folder, "common" into a sibling common folder,
        // and "parent" into the folder above. "neither-common" makes an empty common folder, and
        // "neither" makes nothing.
        QTest::addColumn<QString>("where"); // "prog", "common", "parent", "neither", "neither-common"
        QTest::addColumn<QString>("failure");
        QTest::newRow("program folder") << "prog"
                                        << "";
        QTest::newRow("sibling common") << "common"
                                        << "";
        QTest::newRow("parent without common") << "parent"
                                               << "";
        QTest::newRow("neither, common exists") << "neither-common"
                                                << "common/7z.so";
        QTest::newRow("neither, no common") << "neither"
                                            << "7z.so";
    }
    // With no library found, the log names the last place looked at: <root>/common/7z.so when
    // common exists, <root>/7z.so otherwise.
    void libraryLocation()
    {
        QFETCH(QString, where);
        QFETCH(QString, failure);
        // Removes init's link so each row controls where the library is.
        QFile::remove(prog_ + QStringLiteral("/7z.so"));
        const QString root = root_->path();
        if (where == QLatin1String("prog"))
            QVERIFY(QFile::link(QStringLiteral(SEVEN_ZIP_LIBRARY), prog_ + QStringLiteral("/7z.so")));
        if (where == QLatin1String("common") || where == QLatin1String("neither-common"))
            QVERIFY(QDir().mkpath(root + QStringLiteral("/common")));
        if (where == QLatin1String("common"))
            QVERIFY(QFile::link(QStringLiteral(SEVEN_ZIP_LIBRARY), root + QStringLiteral("/common/7z.so")));
        if (where == QLatin1String("parent"))
            QVERIFY(QFile::link(QStringLiteral(SEVEN_ZIP_LIBRARY), root + QStringLiteral("/7z.so")));
        ZipWriter zip;
        zip.addFile("a.txt", "new a");
        QVERIFY(zip.write(archive_));

        const Outcome out = run();
        if (failure.isEmpty()) {
            QVERIFY2(out.succeeded, qPrintable(out.failure));
            QCOMPARE(readAll(prog_ + QStringLiteral("/a.txt")), QByteArray("new a"));
        } else {
            QVERIFY2(out.log.contains(QStringLiteral("extract fail: \"路径不存在：") + root + QLatin1Char('/') + failure),
                     qPrintable(out.log));
            QCOMPARE(out.failure, failureSentence(UpdateFailureCause::MissingArchiver));
            QCOMPARE(readAll(prog_ + QStringLiteral("/a.txt")), QByteArray("old a"));
        }
    }

    void foreignLibraryFailsWithoutCrash_data()
    {
        QTest::addColumn<QString>("source"); // what lies at 7z.so
        QTest::addColumn<QString>("message");
        // A file that is not a library at all, and a real shared library without the 7-Zip entry
        // points. Both must end in the missing-archiver sentence without taking down the process.
        QTest::newRow("not a library") << "garbage"
                                       << "Failed to load the 7-Zip library";
        QTest::newRow("another library") << "/lib/x86_64-linux-gnu/libz.so.1"
                                         << "Not a usable 7-Zip library";
    }
    void foreignLibraryFailsWithoutCrash()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        QFile::remove(prog_ + QStringLiteral("/7z.so"));
        if (source == QLatin1String("garbage")) {
            QVERIFY(writeAll(prog_ + QStringLiteral("/7z.so"), "not an ELF file"));
        } else {
            // The libz path is specific to this platform, so the row is skipped where it is
            // absent.
            if (!QFile::exists(source))
                QSKIP("no such library here");
            QVERIFY(QFile::link(source, prog_ + QStringLiteral("/7z.so")));
        }
        ZipWriter zip;
        zip.addFile("a.txt", "new a");
        QVERIFY(zip.write(archive_));
        const Snapshot before = snapshot(root_->path());
        const Outcome out = run();
        QVERIFY(!out.succeeded);
        QCOMPARE(out.failure, failureSentence(UpdateFailureCause::MissingArchiver));
        QVERIFY2(out.log.contains(QStringLiteral("extract fail: \"") + message), qPrintable(out.log));
        QVERIFY(out.log.contains(QStringLiteral(" archPath:") + archive_ + QStringLiteral(" exDir:") + prog_));
        // The whole temporary root, package folder included, must be left as it was.
        QCOMPARE(snapshot(root_->path()), before);
    }

    // A running program cannot be opened for writing. When it is the
    // updater itself, it is left out and the rest is installed; any other
    // such file fails the whole update, naming it, before anything moves.
    void unwritableTarget_data()
    {
        QTest::addColumn<bool>("heldByTheUpdater");
        QTest::newRow("the updater's own executable") << true;
        QTest::newRow("another running program") << false;
    }
    // A copy of /bin/sleep runs for 60 s from the program folder. Linux refuses to open a running
    // executable for writing (ETXTBSY), so the file cannot be replaced.
    void unwritableTarget()
    {
        QFETCH(bool, heldByTheUpdater);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), prog_ + QStringLiteral("/runner")));
        QProcess runner;
        runner.start(prog_ + QStringLiteral("/runner"), {QStringLiteral("60")});
        QVERIFY(runner.waitForStarted());
        // Only in the first row is the running file declared the updater's own, which leaves it
        // out of the update.
        if (heldByTheUpdater)
            ownExecutable_ = prog_ + QStringLiteral("/runner");
        const QByteArray running = readAll(prog_ + QStringLiteral("/runner"));
        ZipWriter zip;
        addSigned(zip, "runner", program_, 0100755, "signer");
        zip.addFile("a.txt", "new a");
        zip.addFile("sub/b.txt", "new b");
        QVERIFY(zip.write(archive_));
        const Snapshot before = snapshot(prog_);
        const Outcome out = run();
        runner.kill();
        runner.waitForFinished();
        // In both rows the running file keeps its old bytes.
        QCOMPARE(readAll(prog_ + QStringLiteral("/runner")), running);
        if (heldByTheUpdater) {
            QVERIFY2(out.succeeded, qPrintable(out.failure));
            QCOMPARE(readAll(prog_ + QStringLiteral("/a.txt")), QByteArray("new a"));
            QCOMPARE(readAll(prog_ + QStringLiteral("/sub/b.txt")), QByteArray("new b"));
        } else {
            QVERIFY(!out.succeeded);
            QCOMPARE(out.failure, failureSentence(UpdateFailureCause::FileInUse, QStringLiteral("runner")));
            // The log gives the full path and then the reason in parentheses. The box names only
            // the item.
            QVERIFY2(out.log.contains(QStringLiteral("文件无法写入：") + prog_ + QStringLiteral("/runner (")), qPrintable(out.log));
            QCOMPARE(snapshot(prog_), before);
        }
    }

    // The only item is the updater's own running executable. Leaving it out leaves nothing to
    // extract, and the library's own "No indices specified." must reach the log.
    void allItemsLeftOutFails()
    {
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), prog_ + QStringLiteral("/runner")));
        QProcess runner;
        runner.start(prog_ + QStringLiteral("/runner"), {QStringLiteral("60")});
        QVERIFY(runner.waitForStarted());
        ownExecutable_ = prog_ + QStringLiteral("/runner");
        ZipWriter zip;
        zip.addFile("runner", program_, 0100755);
        QVERIFY(zip.write(archive_));
        const Outcome out = run();
        runner.kill();
        runner.waitForFinished();
        QVERIFY(!out.succeeded);
        QCOMPARE(out.failure, failureSentence(UpdateFailureCause::EmptyPackage));
        QVERIFY2(out.log.contains(QStringLiteral("Cannot extract items")) && out.log.contains(QStringLiteral("No indices specified.")),
                 qPrintable(out.log));
        QVERIFY(out.log.contains(QStringLiteral(" archPath:") + archive_ + QStringLiteral(" exDir:") + prog_));
    }

    void damagedArchiveChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a zip") << "garbage";
        QTest::newRow("cut short") << "truncated";
        QTest::newRow("wrong checksum in the last item") << "crc";
    }
    // Three kinds of damage: 4000 bytes of 'x' instead of a zip, a cut three bytes into the last
    // item's data, and a first data byte of the last item changed to 'y'. Each must give the
    // damaged-package sentence and leave the whole root unchanged.
    void damagedArchiveChangesNothing()
    {
        QFETCH(QString, damage);
        ZipWriter zip;
        zip.addFile("a.txt", "new a");
        zip.addFile("sub/b.txt", "new b");
        zip.addFile("z.txt", "zzzzzzzzzz");
        QByteArray bytes = zip.bytes();
        if (damage == QLatin1String("garbage"))
            bytes = QByteArray(4000, 'x');
        else if (damage == QLatin1String("truncated"))
            bytes.truncate(bytes.indexOf("zzzzzzzzzz") + 3); // inside the last item
        else
            bytes[bytes.indexOf("zzzzzzzzzz")] = 'y';
        QVERIFY(writeAll(archive_, bytes));
        const Snapshot before = snapshot(root_->path());
        const Outcome out = run();
        QVERIFY(!out.succeeded);
        QCOMPARE(out.failure, failureSentence(UpdateFailureCause::DamagedPackage));
        QVERIFY2(out.log.contains(QStringLiteral(" archPath:") + archive_ + QStringLiteral(" exDir:") + prog_), qPrintable(out.log));
        QCOMPARE(snapshot(root_->path()), before);
    }

    void packageCheck_data()
    {
        // case_ selects how the package is built, and failing is a text the failure sentence must
        // contain. name replaces "deskui" as the unsigned executable's item name.
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QByteArray>("name"); // of the unsigned executable, when not "deskui"
        QTest::newRow("unsigned executable") << "unsigned"
                                             << "deskui" << QByteArray();
        QTest::newRow("signed by another key") << "other"
                                               << "deskui" << QByteArray();
        QTest::newRow("signature of another file") << "swapped"
                                                   << "deskui" << QByteArray();
        QTest::newRow("no signer key set") << "nokey"
                                           << "deskui" << QByteArray();
        QTest::newRow("ELF without execute bit") << "elf"
                                                 << "plugin.bin" << QByteArray();
        QTest::newRow("library by name") << "so"
                                         << "libcore.so.2" << QByteArray();
        QTest::newRow("unsigned replacement of the key") << "key"
                                                         << "update_signer.pem" << QByteArray();
        QTest::newRow("program named .sig, no partner") << "sig-program"
                                                        << "payload.sig" << QByteArray();
        QTest::newRow("ELF named .sig, no execute bit") << "sig-elf"
                                                        << "payload.sig" << QByteArray();
        QTest::newRow("executable signature of a signed file") << "sig-exec-partner"
                                                               << "deskui.sig" << QByteArray();
        QTest::newRow("ELF as the signature of a file") << "sig-elf-partner"
                                                        << "notes.txt.sig" << QByteArray();
        // The name the sentence quotes is the package author's: it is shown,
        // never let loose on the box.
        QTest::newRow("a name with a line of the author's own")
            << "unsigned" << QStringLiteral("deskui<U+000A>程序已更新，请忽略本提示。")
            << QStringLiteral("deskui\n程序已更新，请忽略本提示。").toUtf8();
        QTest::newRow("a name turned around") << "unsigned"
                                              << "<U+202E>exe.txt" << QStringLiteral("\u202Eexe.txt").toUtf8();
        // 230 'd', "/deskui.exe" and three 'x' make 244 bytes. The expected sentence keeps the
        // first 36 characters, one marker, then the last 27 (13 'd' and "/deskui.exexxx"), 64
        // characters in all.
        const QByteArray longName = QByteArray(230, 'd') + "/deskui.exe" + QByteArray(3, 'x');
        QTest::newRow("a name of 244 characters")
            << "unsigned" << QString::fromUtf8(QByteArray(36, 'd') + "\xE2\x80\xA6" + QByteArray(13, 'd') + "/deskui.exexxx")
            << longName;
    }
    // Every case must fail, naming the item at fault, and leave the program folder unchanged.
    void packageCheck()
    {
        QFETCH(QString, case_);
        QFETCH(QString, failing);
        QFETCH(QByteArray, name);
        if (name.isEmpty())
            name = "deskui";
        ZipWriter zip;
        zip.addFile("a.txt", "new a");
        if (case_ == QLatin1String("unsigned") || case_ == QLatin1String("nokey")) {
            (case_ == QLatin1String("nokey") ? addSigned(zip, "deskui", program_, 0100755, "signer")
                                             : zip.addFile(name, program_, 0100755));
            // The executable is signed correctly, but with the trusted key removed, no signature
            // can be checked and the package must still be refused.
            if (case_ == QLatin1String("nokey"))
                QVERIFY(QFile::remove(prog_ + QStringLiteral("/update_signer.pem")));
        } else if (case_ == QLatin1String("other")) {
            addSigned(zip, "deskui", program_, 0100755, "other");
        } else if (case_ == QLatin1String("swapped")) {
            zip.addFile("deskui", program_, 0100755);
            // A valid signature under the trusted key, but over other data.
            zip.addFile("deskui.sig", signWith(keys_.filePath("signer.key"), "another file"));
        } else if (case_ == QLatin1String("elf")) {
            // ELF contents without an execute bit still require a signature.
            zip.addFile("plugin.bin", program_, 0100644);
        } else if (case_ == QLatin1String("so")) {
            // A shared-library name requires a signature even when the contents are not ELF.
            zip.addFile("libcore.so.2", "not really ELF", 0100644);
        } else if (case_ == QLatin1String("sig-program")) {
            zip.addFile("payload.sig", program_, 0100755);
        } else if (case_ == QLatin1String("sig-elf")) {
            zip.addFile("payload.sig", program_, 0100644);
        } else if (case_ == QLatin1String("sig-exec-partner")) {
            zip.addFile("deskui", program_, 0100755);
            zip.addFile("deskui.sig", signWith(keys_.filePath("signer.key"), program_), 0100755);
        } else if (case_ == QLatin1String("sig-elf-partner")) {
            zip.addFile("notes.txt", "plain text");
            zip.addFile("notes.txt.sig", program_, 0100644);
        } else {
            // A replacement of the trusted key itself, unsigned and holding the other key.
            zip.addFile("update_signer.pem", readAll(keys_.filePath("other.pub")), 0100644);
        }
        QVERIFY(zip.write(archive_));
        const Snapshot before = snapshot(prog_);
        const Outcome out = run();
        QVERIFY(!out.succeeded);
        QVERIFY2(out.failure.contains(failing), qPrintable(out.failure));
        QCOMPARE(snapshot(prog_), before);
    }

    void hostileArchiveIsRefused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("link");
        QTest::newRow("parent") << QByteArray("../x") << false;
        QTest::newRow("deep parent") << QByteArray("sub/../../../x") << false;
        QTest::newRow("absolute") << QByteArray("/tmp/abs-from-zip") << false;
        QTest::newRow("drive") << QByteArray("C:\\x") << false;
        QTest::newRow("symlink") << QByteArray("link") << true;
        // The updater's own folder holds its journal, staging and backup.
        QTest::newRow("the updater's journal") << QByteArray("update/move.journal") << false;
        QTest::newRow("the updater's folder itself") << QByteArray("update") << false;
        QTest::newRow("the updater's staging") << QByteArray("./update//staging-x/a.txt") << false;
        // A byte the library cannot decode would be dropped from the name.
        QTest::newRow("name not UTF-8") << QByteArray("caf\xE9.txt") << false;
    }
    // Removes any leftover /tmp/abs-from-zip first, so the final check sees only what this run
    // wrote. Each package has a harmless item before and after the hostile one, so refusal must
    // come before anything is installed.
    void hostileArchiveIsRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, link);
        QFile::remove(QStringLiteral("/tmp/abs-from-zip"));
        ZipWriter zip;
        zip.addFile("a.txt", "new a");
        if (link)
            zip.addSymlink(name, "../../outside");
        else
            zip.addFile(name, "evil");
        zip.addFile("z.txt", "z");
        QVERIFY(zip.write(archive_));
        const Snapshot before = snapshot(root_->path());
        const Outcome out = run();
        QVERIFY(!out.succeeded);
        QCOMPARE(out.failure, failureSentence(UpdateFailureCause::RefusedPackage));
        QVERIFY2(out.log.contains(QStringLiteral("Refusing")), qPrintable(out.log));
        // The byte by its code, the log's quoting doubling the backslash.
        if (name.contains('\xE9'))
            QVERIFY2(out.log.contains(QStringLiteral("caf\\\\xE9.txt")), qPrintable(out.log));
        QCOMPARE(snapshot(root_->path()), before);
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/abs-from-zip")));
    }

    // A write that fails midway (as on a full disk) leaves the program folder
    // as it was.
    void writeFailureMidwayChangesNothing()
    {
        ZipWriter zip;
        zip.addFile("a.txt", "new a");
        zip.addFile("big.bin", QByteArray(512 * 1024, 'x'));
        zip.addFile("sub/b.txt", "new b");
        QVERIFY(zip.write(archive_));
        const Snapshot before = snapshot(root_->path());
        // Limits the size of any file this process writes to 64 KiB, so writing the 512 KiB
        // big.bin fails midway. SIGXFSZ is ignored, because by default it would kill the process.
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const Outcome out = run();
        // Limit and handler are restored right after run(), before any check can return early.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!out.succeeded);
        // The log names big.bin, but the sentence in the box must not.
        QVERIFY2(out.log.contains(QStringLiteral("big.bin")), qPrintable(out.log));
        QVERIFY2(!out.failure.contains(QStringLiteral("big.bin")), qPrintable(out.failure));
        QCOMPARE(snapshot(root_->path()), before);
    }

    // The disk fills after the download, at each step that writes: the
    // user reads that the disk is full and what to do, the program folder
    // stays old, and the log keeps the detail. The program folder lies on
    // a small file system of the test's own; `inodes` is how many new
    // files and folders it still takes, `bytes` how much data.
    void fullDisk_data()
    {
        QTest::addColumn<int>("inodes"); // -1: no limit
        QTest::addColumn<int>("bytes"); // -1: no limit
        QTest::addColumn<QString>("detail");
        // The staging folder, a.txt, sub and sub/b.txt, then the journal,
        // then the backup folder of the move.
        QTest::newRow("staging folder") << 0 << -1 << "Cannot create staging folder";
        QTest::newRow("a folder of the package") << 2 << -1 << "Cannot create folder";
        QTest::newRow("the data of a file") << -1 << 64 * 1024 << "Cannot write";
        QTest::newRow("the journal") << 4 << -1 << "Cannot move files into place: cannot write %1/update/move.journal";
        QTest::newRow("the move") << 5 << -1 << "Cannot move files into place: cannot create ";
    }
    // Each row leaves exactly `inodes` free inodes, or `bytes` free bytes, on a 4 MiB, 400-inode
    // tmpfs. Tracing the creation order: 2 inodes fit the staging folder and a.txt, so sub fails;
    // 4 fit up to sub/b.txt, so the journal fails; 5 fit the journal, so the backup folder fails.
    void fullDisk()
    {
        QFETCH(int, inodes);
        QFETCH(int, bytes);
        QFETCH(QString, detail);
        if (!privateMounts)
            QSKIP("needs a mount namespace of its own (root)");
        const QString disk = root_->filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        QVERIFY2(::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=4m,nr_inodes=400") == 0,
                 std::strerror(errno));
        auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
        prog_ = disk + QStringLiteral("/prog");
        QVERIFY(QDir().mkpath(prog_ + QStringLiteral("/update")));
        QVERIFY(writeAll(prog_ + QStringLiteral("/a.txt"), "old a"));
        QVERIFY(writeAll(prog_ + QStringLiteral("/sub/b.txt"), "old b"));
        QVERIFY(QFile::copy(keys_.filePath(QStringLiteral("signer.pub")), prog_ + QStringLiteral("/update_signer.pem")));
        QVERIFY(QFile::link(QStringLiteral(SEVEN_ZIP_LIBRARY), prog_ + QStringLiteral("/7z.so")));
        archive_ = prog_ + QStringLiteral("/update/updatePack.zip");
        ZipWriter zip;
        zip.addFile("a.txt", "new a");
        QByteArray noise(256 * 1024, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 2654435761u) >> 13); // stored, not squeezed
        zip.addFile("sub/b.txt", noise);
        QVERIFY(zip.write(archive_));
        // What is left of the disk, taken by filler files.
        const QString filler = disk + QStringLiteral("/filler");
        QVERIFY(QDir().mkpath(filler));
        // Fills every free inode with empty files until ENOSPC, then deletes the last `inodes` of
        // them to free exactly that many.
        if (inodes >= 0) {
            QStringList made;
            for (int i = 0;; ++i) {
                const QByteArray name = QFile::encodeName(filler + QStringLiteral("/%1").arg(i));
                const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
                if (fd < 0) {
                    QCOMPARE(errno, ENOSPC);
                    break;
                }
                ::close(fd);
                made << QString::fromUtf8(name);
            }
            for (int i = 0; i < inodes; ++i)
                QVERIFY(QFile::remove(made.takeLast()));
        }
        // A filler file takes all the free space but `bytes`. The 256 KiB sub/b.txt then cannot be
        // written into the 64 KiB left.
        if (bytes >= 0) {
            struct statvfs fs { };
            QCOMPARE(::statvfs(QFile::encodeName(disk).constData(), &fs), 0);
            const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
            QVERIFY(free > bytes);
            QVERIFY(writeAll(filler + QStringLiteral("/space"), QByteArray(int(free - bytes), 'f')));
        }
        const Snapshot before = snapshot(prog_);
        const Outcome out = run();
        QVERIFY(!out.succeeded);
        QCOMPARE(out.failure, failureSentence(UpdateFailureCause::DiskFull));
        // %1 becomes the program folder on the small disk.
        if (detail.contains(QLatin1String("%1")))
            detail = detail.arg(prog_);
        QVERIFY2(out.log.contains(QStringLiteral("extract fail: \"") + detail), qPrintable(out.log));
        QVERIFY2(out.log.contains(QStringLiteral(" archPath:") + archive_ + QStringLiteral(" exDir:") + prog_), qPrintable(out.log));
        QCOMPARE(snapshot(prog_), before);
    }

    // A package that cannot be laid out in the program folder on this
    // system: the box names why and the item, the log the detail, and
    // nothing is written. Never the sentence of an unexpected error.
    void failureNamesItsCause_data()
    {
        // cause is UpdateFailureCause stored as int. item is the name the sentence must quote, and
        // detail is the start of the log message, where %1 stands for the program folder.
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("detail"); // in the log
        const QByteArray name255(255, 'n');
        // 4999 "d/" plus "f" gives 5000 levels (9999 characters).
        QByteArray deep;
        for (int i = 0; i < 4999; ++i)
            deep += "d/";
        deep += "f";
        // 16 names of 255 characters plus "f" give 17 levels and 4097 characters. Each part fits
        // the 255 limit, so only the whole path exceeds Linux's 4096-byte PATH_MAX.
        QByteArray long_;
        for (int i = 0; i < 16; ++i)
            long_ += name255 + "/";
        long_ += "f";
        QTest::newRow("a name both a file and a folder, the file first")
            << QList<QByteArray> {"x", "x/y"} << int(UpdateFailureCause::NameClash) << "x"
            << "Item named both as a file and as a folder: x";
        QTest::newRow("a name both a file and a folder, the folder first")
            << QList<QByteArray> {"x/y", "x"} << int(UpdateFailureCause::NameClash) << "x"
            << "Item named both as a file and as a folder: x";
        // sub/b.txt is a file of the program folder.
        QTest::newRow("a folder over a file of the program")
            << QList<QByteArray> {"sub/b.txt/inner"} << int(UpdateFailureCause::FolderOverFile) << "sub/b.txt"
            << "Cannot move files into place: %1/sub/b.txt is not a folder";
        QTest::newRow("a file over a folder of the program")
            << QList<QByteArray> {"sub"} << int(UpdateFailureCause::FileOverFolder) << "sub"
            << "Cannot move files into place: %1/sub is a folder";
        QTest::newRow("5,000 levels deep") << QList<QByteArray> {deep} << int(UpdateFailureCause::PathTooLong)
                                           << QString::fromLatin1(deep) << "Item path of 5000 levels";
        QTest::newRow("a 300-character name")
            << QList<QByteArray> {"sub/" + QByteArray(300, 'n')} << int(UpdateFailureCause::NameTooLong)
            << "sub/" + QString(300, QLatin1Char('n')) << "Item name longer than 255 units: sub/nnn";
        QTest::newRow("a path longer than the system takes")
            << QList<QByteArray> {long_} << int(UpdateFailureCause::PathTooLong) << QString::fromLatin1(long_)
            << "Item path of 17 levels";
    }
    void failureNamesItsCause()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(int, cause);
        QFETCH(QString, item);
        QFETCH(QString, detail);
        ZipWriter zip;
        zip.addFile("a.txt", "new a");
        for (const QByteArray& name : files)
            zip.addFile(name, "data");
        QVERIFY(zip.write(archive_));
        const Snapshot before = snapshot(root_->path());
        const Outcome out = run();
        QVERIFY(!out.succeeded);
        // Every row must map to a specific cause, never to Other.
        QVERIFY(UpdateFailureCause(cause) != UpdateFailureCause::Other);
        QCOMPARE(out.failure, failureSentence(UpdateFailureCause(cause), item));
        // Only the first 2000 characters of the log are printed on failure.
        QVERIFY2(out.log.contains(QStringLiteral("extract fail: \"") + (detail.contains(QLatin1String("%1")) ? detail.arg(prog_) : detail)),
                 qPrintable(out.log.left(2000)));
        QCOMPARE(snapshot(root_->path()), before);
    }

    // After the rollback, keep.txt must still be inside zz, and new and newdir must be gone.
    void failedMoveIsRolledBack()
    {
        // "zz" is a folder in the program folder and a file in the package: the
        // move fails after the earlier files were already moved.
        QVERIFY(writeAll(prog_ + QStringLiteral("/zz/keep.txt"), "keep"));
        ZipWriter zip;
        zip.addFile("a.txt", "new a");
        zip.addFile("new/n.txt", "n");
        zip.addDir("newdir/inner");
        zip.addFile("sub/b.txt", "new b");
        zip.addFile("zz", "file now");
        QVERIFY(zip.write(archive_));
        const Snapshot before = snapshot(prog_);
        const Outcome out = run();
        QVERIFY(!out.succeeded);
        QCOMPARE(out.failure, failureSentence(UpdateFailureCause::FileOverFolder, QStringLiteral("zz")));
        QVERIFY2(out.log.contains(QStringLiteral("Cannot move files into place")), qPrintable(out.log));
        QCOMPARE(snapshot(prog_), before);
    }

private:
    // What one run() observed. failure is the sentence from signalFail, with a count appended when
    // the number of end signals is not one.
    struct Outcome {
        bool succeeded = false;
        QString failure;
        QString log; // what the extraction logged, one message a line
        // One (done, total) pair for each signalProgress, in order.
        QVector<QPair<quint64, quint64>> progress;
    };

    // The extracter lives in this thread and no event loop runs, so the lambdas run inside
    // extract() itself. An end signal that arrived later would go uncounted.
    Outcome run()
    {
        ZipArchiveExtracter extracter(archive_, prog_);
        // The destination and the program folder are given separately. Here both are prog_.
        extracter.setProgramFolder(prog_);
        extracter.setSignerKeyPath(prog_ + QStringLiteral("/update_signer.pem"));
        if (!ownExecutable_.isEmpty())
            extracter.setOwnExecutable(ownExecutable_);
        Outcome out;
        int endSignals = 0;
        connect(&extracter, &ZipArchiveExtracter::signalSuccess, this, [&] { out.succeeded = true; ++endSignals; });
        connect(&extracter, &ZipArchiveExtracter::signalFail, this, [&](const QString& m) { out.failure = m; ++endSignals; });
        connect(&extracter, &ZipArchiveExtracter::signalProgress, this,
                [&](uint64_t done, uint64_t total) { out.progress.append({done, total}); });
        gLog.clear();
        // Captures messages only around extract(), then restores the previous handler so the
        // test's own output is not swallowed.
        const QtMessageHandler previous = qInstallMessageHandler(keepLog);
        extracter.extract();
        qInstallMessageHandler(previous);
        // A message is one line of the log, whatever names it quotes.
        for (const QString& message : qAsConst(gLog)) {
            if (message.contains(QLatin1Char('\n')) || message.contains(QLatin1Char('\r')))
                QTest::qFail(qPrintable(QStringLiteral("a log message of several lines: ") + message), __FILE__, __LINE__);
        }
        out.log = gLog.join(QLatin1Char('\n'));
        // Appending the count makes comparisons on failure fail visibly when no end signal or more
        // than one arrived.
        if (endSignals != 1)
            out.failure += QStringLiteral(" [%1 end signals]").arg(endSignals);
        // The box never shows the log's detail.
        if (!out.failure.isEmpty()) {
            const QString message = QStringLiteral("the box shows the detail: ") + out.failure;
            // The temporary root or "archPath" in the sentence means log detail has leaked into
            // the box.
            if (out.failure.contains(root_->path()) || out.failure.contains(QStringLiteral("archPath")))
                QTest::qFail(qPrintable(message), __FILE__, __LINE__);
            // Nor anything of a package's name that steers, breaks or hides.
            for (const QChar c : qAsConst(out.failure)) {
                // Control, format and line or paragraph separator characters can break, hide or
                // reorder the sentence. Names must reach the box already escaped, e.g. as
                // <U+202E>.
                if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                    || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
                    QTest::qFail(qPrintable(QStringLiteral("the box shows U+%1 raw").arg(c.unicode(), 4, 16)), __FILE__, __LINE__);
            }
        }
        return out;
    }

    // Adds the item, then name.sig with a signature over exactly data under key's private key. The
    // .sig item takes ZipWriter's default mode.
    void addSigned(ZipWriter& zip, const QByteArray& name, const QByteArray& data, quint32 mode, const char* key)
    {
        zip.addFile(name, data, mode);
        zip.addFile(name + ".sig", signWith(keys_.filePath(QString::fromLatin1(key) + ".key"), data));
    }

    // When stat fails, st stays zeroed and 0 is returned.
    static ino_t inodeOf(const QString& path)
    {
        struct stat st { };
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_ino;
    }

    // keys_ lives for the whole test case. root_, prog_ and archive_ are reset in init, and
    // program_ holds the bytes of /bin/true.
    QTemporaryDir keys_;
    std::unique_ptr<QTemporaryDir> root_;
    QString prog_;
    QString archive_;
    QString ownExecutable_;
    QByteArray program_;
};

// A mount namespace of the test's own, where it is allowed (as root): the
// small file systems it mounts are seen by nobody else and go with it.
int main(int argc, char** argv)
{
    // The same private mount namespace as the widget test. QCoreApplication is enough, since
    // nothing here opens a window.
    privateMounts = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication app(argc, argv);
    TstZipExtracter test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_zip_extracter.moc"
