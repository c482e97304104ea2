// A file-transfer window for real, on its own X server, over the stand-in
// core: a tree of files goes into the peer's sandbox and back, one
// overwrite question is answered for all, and the trees compare byte for
// byte.
#include "bridge_core_bindings.h"
#include "desktop_file_transfer_screen.h"
#include "file_controller.h"
#include "file_manager_page.h"
#include "file_manager_tab_page.h"
#include "file_manager_view.h"
#include "file_model.h"
#include "file_table_model.h"
#include "platform_ffi_access.h"
#include "raw_files.h"
#include "windows_runtime.h"

#include "await_task.h"
#include "own_x_server_main.h"
#include "wait_until.h"
#include "xvfb_display.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeView>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Set by main's setup callback before any test runs; the temporary root that holds the home and
// peer folders for the whole run.
QTemporaryDir* gRoot = nullptr;

// Makes the parent folders first, so deep fixture paths need no separate mkpath.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

using testing::readRaw;
using testing::writeRaw;

// Relative path -> SHA-256 of every file ("<dir>" for folders).
QMap<QString, QByteArray> tree(const QString& root)
{
    // Keys are paths relative to root, so two trees compare by plain QMap equality, which also
    // requires the same set of names on both sides.
    QMap<QString, QByteArray> out;
    // Hidden is included so dot files count too; folders are walked recursively.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = QDir(root).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir()) {
            out.insert(rel, "<dir>");
            continue;
        }
        QFile f(it.filePath());
        QCryptographicHash h(QCryptographicHash::Sha256);
        // A file that cannot be opened gets the hash of no data.
        if (f.open(QIODevice::ReadOnly))
            h.addData(&f);
        out.insert(rel, h.result().toHex());
    }
    return out;
}

} // namespace

// Qt runs the private slots in declared order, and the tests depend on it: each later test expects
// the trees and jobs the earlier ones left behind.
class TestE2eFileTransfer : public QObject {
    Q_OBJECT

    std::unique_ptr<DesktopFileTransferScreen> screen_;
    // Found among screen_'s children, so it lives only as long as screen_.
    FileManagerPage* page_ = nullptr;
    QString home_;
    QString sandbox_;
    // Counts distinct overwrite dialogs answered; the "answered" property keeps a dialog that is
    // still visible on a later poll from being counted twice.
    int dialogsAnswered_ = 0;

    FileController& local() { return *page_->model().localController; }
    FileController& remote() { return *page_->model().remoteController; }

    // By the entry's own name, which the row may show otherwise.
    void clickName(FileManagerView* pane, const QString& name)
    {
        // Matches on UnderlyingDataRole rather than the shown text, scrolls the row into view,
        // then clicks 20 pixels from the viewport's left edge at the row's vertical centre, inside
        // the first column.
        QTreeView* t = pane->table();
        QAbstractItemModel* m = t->model();
        for (int i = 0; i < m->rowCount(); ++i) {
            const QModelIndex at = m->index(i, 0);
            if (at.data(FileTableModel::UnderlyingDataRole).toString() == name) {
                t->scrollTo(at);
                const QRect r = t->visualRect(at);
                QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(20, r.center().y()));
                return;
            }
        }
        QFAIL(qPrintable("no row " + name));
    }

    bool shows(FileManagerView* pane, const QString& name)
    {
        // Same match as clickName, without clicking.
        QAbstractItemModel* m = pane->table()->model();
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->index(i, 0).data(FileTableModel::UnderlyingDataRole).toString() == name)
                return true;
        return false;
    }

    // The name cells of a pane's rows as the table draws them.
    QList<QImage> nameCells(FileManagerView* pane)
    {
        // Each row is scrolled into view before grabbing, because only a visible rect can be
        // grabbed from the viewport; the images let a test tell whether two names are drawn
        // differently.
        QTreeView* t = pane->table();
        QList<QImage> out;
        for (int i = 0; i < t->model()->rowCount(); ++i) {
            const QModelIndex at = t->model()->index(i, 0);
            t->scrollTo(at);
            out << t->viewport()->grab(t->visualRect(at)).toImage();
        }
        return out;
    }

    bool allJobsFinished(int count)
    {
        // True only when at least count jobs exist and every job in the table, earlier tests' jobs
        // included, is done; a job left in error keeps it false until the wait times out.
        const auto& jobs = page_->model().jobController->jobTable.value();
        if (int(jobs.size()) < count)
            return false;
        for (const JobProgress& j : jobs)
            if (j.state != JobState::done)
                return false;
        return true;
    }

    // Answers an open overwrite question with OK, the box ticked.
    void answerQuestions()
    {
        // Dialogs are found by object name among the page's children; an already answered or
        // hidden one is skipped.
        for (QWidget* d : page_->findChildren<QWidget*>(QStringLiteral("overwriteDialog"))) {
            if (!d->isVisible() || d->property("answered").toBool())
                continue;
            d->setProperty("answered", true);
            ++dialogsAnswered_;
            auto* box = d->findChild<QCheckBox*>();
            QVERIFY(box);
            // Clicked at x=8, near the box's indicator, and checked as ticked before OK is
            // pressed, so remember applies to the rest of the copy.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            QVERIFY(box->isChecked());
            for (QPushButton* b : d->findChildren<QPushButton*>()) {
                if (b->text() == QLatin1String("OK")) {
                    QTest::mouseClick(b, Qt::LeftButton);
                    return;
                }
            }
            QFAIL("no OK button");
        }
    }

    void screenshot(const QString& name)
    {
        // Screenshots are taken only when E2E_SHOTS names a folder.
        const QString dir = qEnvironmentVariable("E2E_SHOTS");
        if (dir.isEmpty())
            return;
        screen_->window()->grab().save(dir + "/" + name);
    }

private slots:
    void initTestCase()
    {
        windowServices().bindings = std::make_shared<BridgeCoreBindings>();
        // The fixture tree mixes spaces and Chinese in names, an empty file, an empty folder, a
        // nested binary and a 50 MiB file.
        home_ = gRoot->path() + "/home";
        sandbox_ = gRoot->path() + "/peer";
        const QString tree = home_ + "/tree 中文";
        writeFile(tree + "/read me.txt", "hello\n");
        writeFile(tree + "/empty", "");
        writeFile(tree + "/子 目录/深 层/数据.bin", QByteArray(3000, '\x5a'));
        QByteArray big(50 * 1024 * 1024, Qt::Uninitialized);
        // Each byte is computed from its index, so the large file is not one repeated byte and a
        // block written at the wrong offset changes its hash.
        for (int i = 0; i < big.size(); ++i)
            big[i] = char((i * 131 + i / 4099) & 0xff);
        writeFile(tree + "/big file.bin", big);
        QDir().mkpath(tree + "/empty folder");
        QDir().mkpath(sandbox_);

        // The FFI must be bound before the screen is built.
        testing::await(platformFFI().init(QStringLiteral("file transfer"), 1));
        QVERIFY(platformFFI().ffiBind.isBound());
        screen_ = std::make_unique<DesktopFileTransferScreen>(QVariantMap {{"id", "123456789"}, {"windowId", 1}});
        screen_->resize(1300, 800);
        screen_->show();
        page_ = screen_->findChild<FileManagerPage*>();
        QVERIFY(page_);
        // The peer introduces itself; both sides show their home.
        QVERIFY(waitUntil([&] { return remote().directory.value().path == "C:\\" && local().directory.value().path == home_; }, 15000));
        QVERIFY(remote().options.value().isWindows);
        QCOMPARE(page_->model().localController->isLocal, true);
    }

    void uploadTree()
    {
        clickName(page_->localPane(), "tree 中文");
        QCOMPARE(int(local().selectedItems().items.value().size()), 1);
        QVERIFY(page_->localPane()->sendButton()->isEnabled());
        QTest::mouseClick(page_->localPane()->sendButton(), Qt::LeftButton);
        // The two-minute limit leaves room for the 50 MiB file.
        QVERIFY(waitUntil([&] { return allJobsFinished(1); }, 120000));
        // Every entry, folders included, must hash the same on both sides.
        QCOMPARE(tree(sandbox_ + "/tree 中文"), tree(home_ + "/tree 中文"));
        // The finished job refreshed the peer's pane.
        QVERIFY(waitUntil([&] { return shows(page_->remotePane(), "tree 中文"); }));
        screenshot("e2e-uploaded.png");
    }

    void overwriteAnsweredOnceForAll()
    {
        // Every file exists now; change two so the copy must write them.
        writeFile(sandbox_ + "/tree 中文/read me.txt", "changed");
        writeFile(sandbox_ + "/tree 中文/子 目录/深 层/数据.bin", "changed");
        clickName(page_->localPane(), "tree 中文");
        QTest::mouseClick(page_->localPane()->sendButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] {
            // Called on each poll, since the dialog appears only once the copy reaches a file that
            // already exists.
            answerQuestions();
            return allJobsFinished(2);
        },
                          120000));
        QCOMPARE(dialogsAnswered_, 1);
        QCOMPARE(tree(sandbox_ + "/tree 中文"), tree(home_ + "/tree 中文"));
    }

    void downloadBack()
    {
        // The local pane is moved to an empty folder first; the assertions below expect the
        // download to land in the folder that pane shows.
        QDir().mkpath(home_ + "/back");
        QVERIFY(testing::await(local().openDirectory(home_ + "/back")));
        clickName(page_->remotePane(), "tree 中文");
        QTest::mouseClick(page_->remotePane()->sendButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return allJobsFinished(3); }, 120000));
        QCOMPARE(tree(home_ + "/back/tree 中文"), tree(home_ + "/tree 中文"));
        // Index 2 is this test's job, the third in the table; isRemote is set because it was
        // started from the remote pane.
        QVERIFY(page_->model().jobController->jobTable.value()[2].isRemote);
        QTest::qWait(500); // the crumbs settle after the last refresh
        screenshot("e2e-back.png");
    }

    // A file whose name is no UTF-8, on either side, shows in its pane and
    // goes across under the very bytes of its name.
    void namesThatAreNoUtf8GoAcross()
    {
        // Neither byte string is valid UTF-8; encodeName turns the folder into local bytes and the
        // raw name is appended unchanged.
        const QByteArray latin1 = "caf\xE9.txt";
        const QByteArray bytes = "\xFF\xFEtop.bin";
        QVERIFY(writeRaw(QFile::encodeName(home_ + "/odd/") + latin1, "mine"));
        QVERIFY(writeRaw(QFile::encodeName(sandbox_ + "/odd/") + bytes, "theirs"));
        QDir().mkpath(sandbox_ + "/odd");
        QVERIFY(testing::await(local().openDirectory(home_ + "/odd")));
        QVERIFY(testing::await(remote().openDirectory("C:\\odd")));
        // At first each pane shows only its own odd file.
        QCOMPARE(page_->localPane()->table()->model()->rowCount(), 1);
        QCOMPARE(page_->remotePane()->table()->model()->rowCount(), 1);
        // Jobs pile up across tests, so counts are taken relative to the table's size now.
        const int before = int(page_->model().jobController->jobTable.value().size());
        // The shown name is whatever form the controller made of the raw bytes; clicking by it
        // selects the file without the test knowing that form.
        const QString localName = local().directory.value().entries.at(0)->name;
        clickName(page_->localPane(), localName);
        QTest::mouseClick(page_->localPane()->sendButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return allJobsFinished(before + 1); }, 60000));
        QCOMPARE(readRaw(QFile::encodeName(sandbox_ + "/odd/") + latin1), QByteArray("mine"));
        QVERIFY(waitUntil([&] { return page_->remotePane()->table()->model()->rowCount() == 2; }));
        // After the upload the remote folder holds two entries; the one whose name differs from
        // the uploaded one is the peer's own file.
        clickName(page_->remotePane(), remote().directory.value().entries.at(0)->name == localName ? remote().directory.value().entries.at(1)->name : remote().directory.value().entries.at(0)->name);
        QTest::mouseClick(page_->remotePane()->sendButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return allJobsFinished(before + 2); }, 60000));
        // The file must arrive under exactly the bytes it had on the peer.
        QCOMPARE(readRaw(QFile::encodeName(home_ + "/odd/") + bytes), QByteArray("theirs"));
        QVERIFY(waitUntil([&] { return page_->localPane()->table()->model()->rowCount() == 2; }));
        QTest::qWait(300);
        screenshot("e2e-names-not-utf8.png");
    }

    // Two names that differ only in a byte that is no UTF-8 show apart in
    // both panes, and the one chosen goes across under its own bytes.
    void namesApartInABadByteShowApart()
    {
        const QByteArray ff = "c\xFF.txt";
        // Each file's contents carry the hex of its own name, so which one came across can be read
        // from the data.
        const QByteArray fe = "c\xFE.txt";
        for (const QByteArray& name : {ff, fe}) {
            QVERIFY(writeRaw(QFile::encodeName(home_ + "/bytes/") + name, "mine " + name.toHex()));
            QVERIFY(writeRaw(QFile::encodeName(sandbox_ + "/bytes/") + name, "theirs " + name.toHex()));
        }
        QVERIFY(testing::await(local().openDirectory(home_ + "/bytes")));
        QVERIFY(testing::await(remote().openDirectory("C:\\bytes")));
        for (FileManagerView* pane : {page_->localPane(), page_->remotePane()}) {
            // In each pane both names must be listed and their drawn name cells must differ; equal
            // images would mean the two names look alike on screen.
            QCOMPARE(pane->table()->model()->rowCount(), 2);
            const QList<QImage> cells = nameCells(pane);
            QVERIFY(!cells.at(0).isNull());
            QVERIFY2(cells.at(0) != cells.at(1), pane == page_->localPane() ? "local pane" : "remote pane");
        }
        screenshot("e2e-bad-bytes-apart.png");
        // Downloading into an empty folder leaves only the chosen file there.
        QDir().mkpath(home_ + "/bytes-down");
        QVERIFY(testing::await(local().openDirectory(home_ + "/bytes-down")));
        const int before = int(page_->model().jobController->jobTable.value().size());
        const auto& entries = remote().directory.value().entries;
        // Picks the remote entry whose name ends in that character before ".txt"; the checks below
        // expect that entry to be the fe file.
        const auto chosen = std::find_if(entries.begin(), entries.end(), [](const EntryPtr& e) { return e->name.endsWith(QChar(0xF7FE) + QStringLiteral(".txt")); });
        QVERIFY(chosen != entries.end());
        clickName(page_->remotePane(), (*chosen)->name);
        QTest::mouseClick(page_->remotePane()->sendButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return allJobsFinished(before + 1); }, 60000));
        QCOMPARE(readRaw(QFile::encodeName(home_ + "/bytes-down/") + fe), "theirs " + fe.toHex());
        // The ff file must not have come down; the expected value is readRaw's "<missing>" answer.
        QCOMPARE(readRaw(QFile::encodeName(home_ + "/bytes-down/") + ff), QByteArray("<missing>"));
    }

    void cleanupTestCase()
    {
        // Destroys the screen while the application still runs, then lets queued events run for
        // 300 ms.
        screen_.reset();
        QTest::qWait(300);
    }
};

// The test's own X server, so the window is real; none without Xvfb.
int main(int argc, char** argv)
{
    // The setup runs before the tests: HOME and two environment variables point the core at
    // folders inside the temporary root and pick the windows style; the home folder is created
    // here so HOME names an existing folder before initTestCase fills it.
    return testing::runOnOwnXServer<TestE2eFileTransfer>(argc, argv, QSize(1400, 900), [](QTemporaryDir& root) {
        gRoot = &root;
        qputenv("HOME", QFile::encodeName(root.path() + "/home"));
        qputenv("TESSARO_FS_SANDBOX", QFile::encodeName(root.path() + "/peer"));
        qputenv("TESSARO_FS_STYLE", "windows");
        QDir().mkpath(root.path() + "/home");
    });
}

#include "test_e2e_file_transfer.moc"
