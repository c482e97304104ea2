/*
 * Drives UpdateWidget end to end against an in-process LoopbackHttpServer. initTestCase builds zip
 * packages with ZipWriter and registers them as server routes, along with a 404 route and a
 * stalling route. init gives every test function and data row a fresh program folder holding a.txt
 * ("old a") and an empty sub folder. Each test builds the widget from a route URL and that folder,
 * shows it, and runs QApplication::exec until the widget ends the loop, then compares the exit
 * code and calls waitForExtraction before checking any file. Message boxes are answered by a 50 ms
 * poll of the active modal widget, and tree() proves that failures leave the folder as it was.
 */
#include "http_manager.h"
#include "loopback_http_server.h"
#include "update_failure.h"
#include "update_widget.h"
#include "zip_writer.h"

#include <QApplication>
#include <QDirIterator>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Set once in main before QApplication exists. It is true only when both the unshare and the
// private remount succeeded, and it gates the inode-exhaustion rows.
bool privateMounts = false;

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lists every entry below root, recursively, as "path:hex of contents" (folders read as empty),
// sorted so that two listings compare equal whatever order the iterator took. Paths under
// root/update are skipped because the widget creates and may keep the package there.
QStringList tree(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(root + QStringLiteral("/update"))) // the package's folder
            out << path + QLatin1Char(':') + QString::fromLatin1(readAll(path).toHex());
    }
    out.sort();
    return out;
}

} // namespace

// The window over a loopback server, in this process: what the user sees and
// how the event loop ends.
class TstUpdateWidget : public QObject {
    Q_OBJECT
private slots:
    // Runs once for all test functions: the HttpManager and the routes stay up until
    // cleanupTestCase.
    void initTestCase()
    {
        HttpManager::instance()->start(5);
        ZipWriter big;
        // Forty items of 1 MiB each, each filled with one letter cycling through a..z: for example
        // f/27 holds 1048576 bytes of 'b'. a.txt comes last, after all of them.
        for (int i = 0; i < 40; ++i)
            big.addFile(QByteArray("f/") + QByteArray::number(i), QByteArray(1 << 20, char('a' + i % 26)));
        big.addFile("a.txt", "new a");
        LoopbackHttpServer::Route bigPack;
        bigPack.body = big.bytes();
        server_.setRoute(QStringLiteral("/big.zip"), bigPack);
        // The same with a wrong checksum in its last item.
        const int last = bigPack.body.lastIndexOf("new a");
        bigPack.body[last] = 'N';
        server_.setRoute(QStringLiteral("/big-damaged.zip"), bigPack);
        ZipWriter zip;
        // A 200000-byte a.txt gives the download a body of some size. The success test later
        // expects exactly these bytes in the program folder.
        zip.addFile("a.txt", QByteArray(200000, 'n'));
        zip.addFile("sub/b.txt", "new b");
        LoopbackHttpServer::Route pack;
        pack.body = zip.bytes();
        server_.setRoute(QStringLiteral("/pack.zip"), pack);
        LoopbackHttpServer::Route missing;
        // Serves the "404" failure row: the widget must turn the HTTP status into the box
        // sentence.
        missing.status = 404;
        missing.body = "gone";
        server_.setRoute(QStringLiteral("/missing"), missing);
        // A copy of pack.zip with stallAfter set. It is used wherever the download must still be
        // running when the window closes or is dragged.
        LoopbackHttpServer::Route stall = pack;
        stall.stallAfter = 100;
        server_.setRoute(QStringLiteral("/stall"), stall);
        // Started only after every route is set.
        QVERIFY(server_.start());
    }
    void cleanupTestCase()
    {
        HttpManager::instance()->stop();
    }
    // QTemporaryDir::reset deletes the previous test's folder with everything in it. The QFile
    // closes at the end of scope, so "old a" is on disk before the test body runs.
    void init()
    {
        root_.reset(new QTemporaryDir);
        prog_ = root_->filePath(QStringLiteral("prog"));
        QVERIFY(QDir().mkpath(prog_ + QStringLiteral("/sub")));
        QFile a(prog_ + QStringLiteral("/a.txt"));
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write("old a");
    }

    void successShowsRisingProgressAndCloses()
    {
        // Links the system 7-Zip library into the program folder. Without it the package downloads
        // but fails with the missing-archiver sentence, as the "no 7-Zip library" failure row
        // shows.
        QVERIFY(QFile::link(QStringLiteral("/usr/lib/p7zip/7z.so"), prog_ + QStringLiteral("/7z.so")));
        UpdateWidget widget(server_.url(QStringLiteral("/pack.zip")), nullptr, prog_);
        // Titles and the 0% label are checked before show(), so they come from construction alone.
        QCOMPARE(widget.windowTitle(), QStringLiteral("更新"));
        QCOMPARE(widget.findChild<QLabel*>(QStringLiteral("labelTitle"))->text(), QStringLiteral("更新中"));
        auto* label = widget.findChild<QLabel*>(QStringLiteral("labelProgressValue"));
        QCOMPARE(label->text(), QStringLiteral("0%"));
        auto* bar = widget.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        QVector<int> values;
        // Records every value the bar takes. The connection goes away with the bar, which the
        // widget destroys at the end of this scope.
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) { values << v; });
        widget.show();
        // 0 is the code the widget ends the loop with after a successful update.
        QCOMPARE(QApplication::exec(), 0);
        widget.waitForExtraction();
        QVERIFY(!widget.isVisible());
        QVERIFY(!values.isEmpty());
        // std::is_sorted accepts repeated values, so the bar may stay still but never go back.
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        QCOMPARE(values.last(), 100);
        QCOMPARE(label->text(), QStringLiteral("100%"));
        QCOMPARE(readAll(prog_ + QStringLiteral("/a.txt")), QByteArray(200000, 'n'));
        QCOMPARE(readAll(prog_ + QStringLiteral("/sub/b.txt")), QByteArray("new b"));
    }

    // path is the server route. refusedPort makes the URL point at a port nobody listens on. text
    // is the box's expected sentence, where %1 stands for the temporary root.
    void failureShowsTheBoxAndEndsWithMinusOne_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refusedPort");
        QTest::addColumn<QString>("text");
        QTest::newRow("404") << "/missing" << false << "对不起，下载失败：服务器返回 HTTP 404";
        // Where the package folder should be lies a file: the package
        // cannot be written, and the box says so.
        QTest::newRow("package folder not creatable")
            << "/pack.zip" << false << "对不起，下载失败：无法创建文件夹 %1/prog/update：";
        QTest::newRow("no server") << "/x" << true << "对不起，下载失败：Couldn't connect to server";
        // init makes no 7z.so link, so this is the only row whose download succeeds and whose
        // failure comes from extraction.
        QTest::newRow("no 7-Zip library") << "/pack.zip" << false << failureSentence(UpdateFailureCause::MissingArchiver);
        // The program folder lies on a disk with space left but no inode:
        // creating the package (or its folder) fails, and the box says the
        // disk is full, not the path and the system's English words.
        const QString full = QStringLiteral("对不起，下载失败：磁盘空间不足，更新包无法保存。请清理磁盘空间后重试");
        // The two inode rows differ only in whether prog/update already exists (see the mkpath
        // guarded by endsWith("folder")).
        QTest::newRow("no inode left for the package") << "/pack.zip" << false << full;
        QTest::newRow("no inode left for the package's folder") << "/pack.zip" << false << full;
    }
    void failureShowsTheBoxAndEndsWithMinusOne()
    {
        QFETCH(QString, path);
        QFETCH(bool, refusedPort);
        QFETCH(QString, text);
        QString url = server_.url(path);
        // The local server is started only to obtain a port and is destroyed at the closing brace,
        // before the widget tries to connect.
        if (refusedPort) {
            LoopbackHttpServer closed; // a port that was just free
            QVERIFY(closed.start());
            url = closed.url(path);
        }
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        // An empty file named update takes the place of the package folder, so the widget cannot
        // create it.
        const bool blocked = tag == QLatin1String("package folder not creatable");
        if (blocked) {
            QFile file(prog_ + QStringLiteral("/update"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString disk = root_->filePath(QStringLiteral("disk"));
        // Runs on every exit, including QSKIP and failed checks that return early. isDir limits it
        // to the inode rows, and MNT_DETACH lets the unmount succeed even while something below is
        // still open.
        auto unmount = qScopeGuard([&] {
            if (QFileInfo(disk).isDir())
                ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
        });
        if (tag.startsWith(QLatin1String("no inode left"))) {
            if (!privateMounts)
                QSKIP("needs a mount namespace of its own (root)");
            QVERIFY(QDir().mkpath(disk));
            // A 4 MiB tmpfs with only 64 inodes. A failed mount reports errno's text.
            QVERIFY2(::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=4m,nr_inodes=64") == 0,
                     std::strerror(errno));
            // The program folder moves onto the small disk. The one init made under the root stays
            // unused.
            prog_ = disk + QStringLiteral("/prog");
            QVERIFY(QDir().mkpath(prog_ + QStringLiteral("/sub")));
            // The "package" row pre-creates update, so only the package file itself fails. The
            // "folder" row leaves it out, so creating the folder is what fails.
            if (!tag.endsWith(QLatin1String("folder")))
                QVERIFY(QDir().mkpath(prog_ + QStringLiteral("/update")));
            // Uses up every free inode with empty files until open fails. Checking for ENOSPC
            // proves that the loop stopped for lack of inodes and not for another error, while
            // data space remains.
            for (int i = 0;; ++i) {
                const int fd = ::open(QFile::encodeName(disk + QStringLiteral("/filler-%1").arg(i)).constData(),
                                      O_CREAT | O_WRONLY, 0644);
                if (fd < 0) {
                    QCOMPARE(errno, ENOSPC);
                    break;
                }
                ::close(fd);
            }
        }
        const QStringList before = tree(prog_);
        // Lets the blocked row prove that no request reached the server.
        const int requestsBefore = server_.requests().size();
        UpdateWidget widget(url, nullptr, prog_);
        widget.show();
        QString boxTitle, boxText;
        Qt::TextFormat boxFormat = Qt::AutoText;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            // Records the box's title, text and format, then presses OK, which ends the loop.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxTitle = box->windowTitle();
                boxText = box->text();
                boxFormat = box->textFormat();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(50);
        // -1 is the code the widget ends the loop with after any failure has been shown.
        QCOMPARE(QApplication::exec(), -1);
        widget.waitForExtraction();
        QCOMPARE(boxTitle, QStringLiteral("更新失败"));
        QCOMPARE(boxFormat, Qt::PlainText);
        if (blocked) {
            // The reason after the folder is the system's own words.
            QVERIFY2(boxText.startsWith(text.arg(root_->path())) && boxText.size() > text.arg(root_->path()).size(),
                     qPrintable(boxText));
            QCOMPARE(server_.requests().size(), requestsBefore); // nothing was fetched
        } else {
            QCOMPARE(boxText, text.contains(QLatin1String("%1")) ? text.arg(root_->path()) : text);
        }
        // Outside the update folder, nothing in the program folder may change.
        QCOMPARE(tree(prog_), before);
        // A failed download leaves no partial package; a failed extraction
        // keeps the package it could not use.
        QCOMPARE(QFile::exists(prog_ + QStringLiteral("/update/updatePack.zip")),
                 !text.startsWith(QStringLiteral("对不起，下载失败")));
    }

    void closedDuringDownloadEndsWithZeroAndChangesNothing()
    {
        const QStringList before = tree(prog_);
        const int seen = server_.requests().size();
        {
            UpdateWidget widget(server_.url(QStringLiteral("/stall")), nullptr, prog_);
            widget.show();
            // Runs once the event loop is up. It waits up to 20 s until the server has seen the
            // request, so the download has really started, and then closes the window.
            QTimer::singleShot(0, this, [&] {
                QTRY_VERIFY_WITH_TIMEOUT(server_.requests().size() > seen, 20000);
                widget.close();
            });
            QCOMPARE(QApplication::exec(), 0);
        } // the window is gone before its download ends: the result is dropped
        QCOMPARE(tree(prog_), before);
        QVERIFY(!QFile::exists(prog_ + QStringLiteral("/update/updatePack.zip")));
    }

    // A close while the files are being extracted and moved is refused, and
    // the window says so; the outcome of the extraction decides the exit code.
    void closeDuringExtractionIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("extraction succeeds") << "/big.zip" << 0;
        QTest::newRow("extraction then fails") << "/big-damaged.zip" << -1;
    }
    // The first progress value above 50 triggers one close attempt. close() returns false when the
    // close is refused, and `refused` latches, so later values do nothing.
    void closeDuringExtractionIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(int, exitCode);
        QVERIFY(QFile::link(QStringLiteral("/usr/lib/p7zip/7z.so"), prog_ + QStringLiteral("/7z.so")));
        const QStringList before = tree(prog_);
        UpdateWidget widget(server_.url(path), nullptr, prog_);
        auto* bar = widget.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        bool refused = false;
        // The context is the widget, so the lambda cannot run after the widget is gone.
        connect(bar, &QProgressBar::valueChanged, &widget, [&](int v) {
            if (v > 50 && !refused) {
                refused = !widget.close();
                QVERIFY(widget.isVisible());
                QVERIFY(bar->isTextVisible());
                QCOMPARE(bar->text(), UpdateWidget::busyText());
            }
        });
        QTimer poll;
        // Presses OK on the failure box of the damaged row. Without it, exec would not return.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Ok)->click();
        });
        poll.start(50);
        widget.show();
        QCOMPARE(QApplication::exec(), exitCode);
        widget.waitForExtraction();
        QVERIFY(refused);
        // On success both the small and the large items are in place. On failure the folder
        // matches the listing taken before.
        if (exitCode == 0) {
            QCOMPARE(readAll(prog_ + QStringLiteral("/a.txt")), QByteArray("new a"));
            QCOMPARE(QFileInfo(prog_ + QStringLiteral("/f/39")).size(), qint64(1 << 20));
        } else {
            QCOMPARE(tree(prog_), before);
        }
    }

    void dragsByThePanelOnly()
    {
        UpdateWidget widget(server_.url(QStringLiteral("/stall")), nullptr, prog_);
        widget.move(100, 100);
        widget.show();
        // Waits until the window is shown on screen, so mapToGlobal gives real positions.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Sends a press at (5, 5), a move of (30, 20) with the left button held, and a release,
        // directly to target and synchronously.
        auto drag = [&](QWidget* target) {
            const QPoint local(5, 5);
            const QPoint global = target->mapToGlobal(local);
            QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QMouseEvent move(QEvent::MouseMove, local + QPoint(30, 20), global + QPoint(30, 20), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(30, 20), global + QPoint(30, 20),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
        };
        const QPoint start = widget.pos();
        drag(widget.findChild<QFrame*>(QStringLiteral("frameTitle")));
        // A drag on the title panel moves the window by exactly the mouse offset.
        QCOMPARE(widget.pos(), start + QPoint(30, 20));
        drag(widget.findChild<QFrame*>(QStringLiteral("frameProgress")));
        // Offsets add up: the second drag on the progress panel brings the total to (60, 40).
        QCOMPARE(widget.pos(), start + QPoint(60, 40));
        drag(&widget); // the transparent margin
        QCOMPARE(widget.pos(), start + QPoint(60, 40));
    } // the window goes before its download ends

private:
    // Shared by all test functions. root_ and prog_ are replaced in init, and the inode rows
    // repoint prog_ to the small disk.
    LoopbackHttpServer server_;
    std::unique_ptr<QTemporaryDir> root_;
    QString prog_;
};

// A mount namespace of the test's own, where it is allowed (as root), made
// before any thread starts: the small disks it mounts are seen by nobody
// else and go with it.
int main(int argc, char** argv)
{
    // The recursive private remount of / is needed because with shared propagation a mount made in
    // the new namespace would still reach the parent one. Both calls must succeed.
    privateMounts = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QApplication app(argc, argv);
    TstUpdateWidget test;
    // Records this source's folder for QFINDTESTDATA.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_update_widget.moc"
