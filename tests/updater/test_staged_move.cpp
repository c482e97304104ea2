/*
 * Tests StagedMove, which moves a staging folder's files into a target while keeping a
 * MoveJournal, and StagedMove::recover, which reads that journal on the next start. init builds a
 * fresh target that holds old files and an update folder, and inside that folder a staging folder
 * with four new files and an empty folder. recoverAfterKill throws from the step hook at a chosen
 * file to stop run() part way, then checks that recover leaves exactly the new or the old tree and
 * an empty package folder. journalStates hands recover malformed or out-of-bounds journals and
 * checks the result code, what stays on disk, and the sentence shown to the user.
 */
#include "move_journal.h"
#include "staged_move.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeAll(const QString& path, const QByteArray& data)
{
    // Parent folders are made first so nested paths like "sub/b.txt" need one call. A failed
    // mkpath shows up as a failed open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // The result is true only if the whole buffer was written. Truncate keeps a shorter rewrite
    // from leaving an old tail.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

using Tree = QMap<QString, QByteArray>;

Tree tree(const QString& root)
{
    Tree out;
    // Keys are paths relative to root, such as "sub/b.txt". Hidden entries are included so no file
    // can escape a comparison.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out.insert(QDir(root).relativeFilePath(path),
                   QFileInfo(path).isDir() ? QByteArray("<dir>") : (f.open(QIODevice::ReadOnly) ? f.readAll() : "?"));
    }
    return out;
}

// Stands in for the process dying: leaves run() at once, with no undo.
struct Killed { };

} // namespace

// A move cut short at a file, then finished by recover() as its journal says.
class TestStagedMove : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Each test function gets a new root, and reset() deletes the previous one, so rows share
        // no files.
        root_.reset(new QTemporaryDir);
        target_ = root_->filePath(QStringLiteral("prog"));
        // The package folder lies inside the target, so raw trees of the target include it, and
        // comparisons go through withoutPackages.
        packages_ = target_ + QStringLiteral("/update");
        staging_ = packages_ + QStringLiteral("/staging-test");
        QVERIFY(writeAll(target_ + QStringLiteral("/a.txt"), "old a"));
        QVERIFY(writeAll(target_ + QStringLiteral("/sub/b.txt"), "old b"));
        QVERIFY(writeAll(target_ + QStringLiteral("/kept.txt"), "kept"));
        QVERIFY(QDir().mkpath(packages_));
        // old_ is taken before staging is written, so it holds a.txt, sub, sub/b.txt, kept.txt and
        // the empty update folder.
        old_ = tree(target_);
        QVERIFY(writeAll(staging_ + QStringLiteral("/a.txt"), "new a"));
        QVERIFY(writeAll(staging_ + QStringLiteral("/sub/b.txt"), "new b"));
        // The four staged files (a.txt, sub/b.txt, fresh/deep/c.txt, z.txt) give the count of 4
        // that the step hook expects. The empty folder is not counted.
        QVERIFY(writeAll(staging_ + QStringLiteral("/fresh/deep/c.txt"), "c"));
        QVERIFY(writeAll(staging_ + QStringLiteral("/z.txt"), "z"));
        QVERIFY(QDir().mkpath(staging_ + QStringLiteral("/empty")));
        // new_ keeps kept.txt, replaces a.txt and sub/b.txt with the staged bytes, and adds the
        // staged folders and files.
        new_ = expectedNew();
    }

    void recoverAfterKill_data()
    {
        QTest::addColumn<int>("at"); // index of the file the move dies at, of four
        QTest::addColumn<bool>("wasUndoing");
        QTest::addColumn<int>("recovery");
        for (const bool undoing : {false, true}) {
            // Rows that were undoing must roll back to the old tree, and moving rows must roll
            // forward to the new one.
            const int expected = int(undoing ? StagedMove::Recovery::RolledBack : StagedMove::Recovery::RolledForward);
            const char* mode = undoing ? "undoing" : "moving";
            QTest::addRow("%s, first file", mode) << 0 << undoing << expected;
            QTest::addRow("%s, middle file", mode) << 2 << undoing << expected;
            QTest::addRow("%s, last file", mode) << 3 << undoing << expected;
        }
    }
    void recoverAfterKill()
    {
        QFETCH(int, at);
        QFETCH(bool, wasUndoing);
        QFETCH(int, recovery);
        const QString journal = MoveJournal::pathIn(packages_);
        StagedMove move(staging_, target_, staging_ + QStringLiteral(".old"), journal);
        move.setStepHook([at](int index, int count) {
            QCOMPARE(count, 4);
            if (index == at)
                throw Killed {};
        });
        // The exception leaves run() part way through, and the journal must still be on disk for
        // recover to find.
        QVERIFY_EXCEPTION_THROWN(move.run(), Killed);
        QVERIFY(QFile::exists(journal));
        // Past the first file the target must differ from the finished result. The row that dies
        // at the first file is exempt.
        QVERIFY(tree(withoutPackages(target_)) != new_ || at == 0);
        // Marking the journal for rollback stands for a process that died while undoing its own
        // move.
        if (wasUndoing)
            QVERIFY(MoveJournal(journal).markRollBack(nullptr));

        QString error;
        QCOMPARE(int(StagedMove::recover(journal, target_, &error)), recovery);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // old_ still contains the update folder, so it is filtered the same way as the target
        // view.
        QCOMPARE(tree(withoutPackages(target_)), wasUndoing ? withoutPackagesTree(old_) : new_);
        // The journal, the staging folder and its ".old" backup all live in packages_, and all
        // must be gone.
        QCOMPARE(QDir(packages_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // A second start finds nothing left to do.
        QCOMPARE(StagedMove::recover(journal, target_, &error), StagedMove::Recovery::Nothing);
    }

    void journalStates_data()
    {
        QTest::addColumn<QByteArray>("content"); // "plan:..." writes a real journal instead
        QTest::addColumn<int>("recovery");
        // A journal cut off part way through its header, before any rename was recorded, asks for
        // nothing.
        QTest::newRow("cut short before any rename") << QByteArray("vantiro-move 1\nstaging %2F") << int(StagedMove::Recovery::Nothing);
        QTest::newRow("empty") << QByteArray() << int(StagedMove::Recovery::Nothing);
        // Bytes that are no journal at all are refused rather than treated as empty.
        QTest::newRow("garbage") << QByteArray("rm -rf /\nfoo\n") << int(StagedMove::Recovery::Failed);
        QTest::newRow("path leaving the target") << QByteArray("plan:outside") << int(StagedMove::Recovery::Failed);
        // The plan names a staging folder that was never created, so nothing is left to move, and
        // recover only finishes the roll-forward.
        QTest::newRow("moved to the end, journal left") << QByteArray("plan:done") << int(StagedMove::Recovery::RolledForward);
        // The same plan marked for rollback has nothing to restore from, so recover refuses it.
        QTest::newRow("undoing without staged files") << QByteArray("plan:undo-gone") << int(StagedMove::Recovery::Failed);
        // Only the expected target, from a staging folder of the updater's
        // own, and nothing in the journal's folder.
        QTest::newRow("another target") << QByteArray("plan:foreign-target") << int(StagedMove::Recovery::Failed);
        QTest::newRow("another source") << QByteArray("plan:foreign-staging") << int(StagedMove::Recovery::Failed);
        QTest::newRow("backup elsewhere") << QByteArray("plan:foreign-backup") << int(StagedMove::Recovery::Failed);
        QTest::newRow("over the journal itself") << QByteArray("plan:own-folder") << int(StagedMove::Recovery::Failed);
    }
    void journalStates()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, recovery);
        const QString journal = MoveJournal::pathIn(packages_);
        const QString gone = packages_ + QStringLiteral("/staging-gone");
        if (content == "plan:outside") {
            // The plan's single file entry climbs out of the target with "..".
            MoveJournal::Plan plan {staging_, staging_ + QStringLiteral(".old"), target_, {}, {"../outside.txt"}};
            QVERIFY(MoveJournal(journal).write(plan, nullptr));
            QVERIFY(writeAll(staging_ + QStringLiteral("/../../outside.txt"), "x"));
        } else if (content == "plan:foreign-target") {
            // This file must still read "keep" afterwards, which shows that recover did not act on
            // the other folder.
            QVERIFY(writeAll(root_->filePath(QStringLiteral("elsewhere/a.txt")), "keep"));
            MoveJournal::Plan plan {staging_, staging_ + QStringLiteral(".old"), root_->filePath(QStringLiteral("elsewhere")), {}, {"a.txt"}};
            QVERIFY(MoveJournal(journal).write(plan, nullptr));
        } else if (content == "plan:foreign-staging" || content == "plan:foreign-backup") {
            const QString other = packages_ + QStringLiteral("/elsewhere");
            QVERIFY(writeAll(other + QStringLiteral("/a.txt"), "other"));
            // foreign-staging moves from the other folder with its own ".old" backup, while
            // foreign-backup keeps the real staging folder but puts the backup in the other
            // folder.
            MoveJournal::Plan plan {content == "plan:foreign-staging" ? other : staging_,
                                    content == "plan:foreign-staging" ? other + QStringLiteral(".old") : other,
                                    target_,
                                    {},
                                    {"a.txt"}};
            QVERIFY(MoveJournal(journal).write(plan, nullptr));
        } else if (content == "plan:own-folder") {
            QVERIFY(writeAll(staging_ + QStringLiteral("/update/move.journal"), "vantiro-move 1\n"));
            // The plan would move a staged "update/move.journal" over the journal that recover is
            // reading.
            MoveJournal::Plan plan {staging_, staging_ + QStringLiteral(".old"), target_, {"update"}, {"update/move.journal"}};
            QVERIFY(MoveJournal(journal).write(plan, nullptr));
        } else if (content.startsWith("plan:")) {
            // "staging-gone" is never created, so this plan has two entries and no source files.
            MoveJournal::Plan plan {gone, gone + QStringLiteral(".old"), target_, {}, {"a.txt", "sub/b.txt"}};
            QVERIFY(MoveJournal(journal).write(plan, nullptr));
            if (content == "plan:undo-gone")
                QVERIFY(MoveJournal(journal).markRollBack(nullptr));
        } else {
            // Rows without the "plan:" prefix write their bytes unchanged as the journal file.
            QVERIFY(writeAll(journal, content));
        }
        // Taken after setup, so files written by the setup count as the unchanged state.
        const Tree before = tree(target_);
        QString error;
        QString sentence;
        QCOMPARE(int(StagedMove::recover(journal, target_, &error, &sentence)), recovery);
        // An error text is set exactly when recover fails.
        QCOMPARE(error.isEmpty(), recovery != int(StagedMove::Recovery::Failed));
        // A refused journal stays on disk, and every other outcome, including Nothing, removes it.
        QCOMPARE(QFile::exists(journal), recovery == int(StagedMove::Recovery::Failed));
        // A refused record is explained to the user: that the last update
        // did not finish, which file, and what to do; no extraction had
        // begun, so the sentence does not speak of one.
        QCOMPARE(sentence.isEmpty(), recovery != int(StagedMove::Recovery::Failed));
        if (!sentence.isEmpty()) {
            QVERIFY2(sentence.startsWith(QStringLiteral("上次更新没有完成")), qPrintable(sentence));
            // The journal path appears in native separators, for example backslashes on Windows.
            QVERIFY2(sentence.contains(QDir::toNativeSeparators(journal)), qPrintable(sentence));
            QVERIFY2(sentence.contains(QStringLiteral("请重新安装本程序")), qPrintable(sentence));
            QVERIFY(!sentence.contains(QStringLiteral("解压")));
            QVERIFY(!sentence.contains(error)); // the detail is for the log
        }
        // For every row, including the roll-forward with nothing staged, the visible target must
        // be untouched.
        QCOMPARE(tree(withoutPackages(target_)), withoutPackagesTree(before));
        QVERIFY(!QFile::exists(root_->filePath(QStringLiteral("outside.txt"))));
        if (content == "plan:foreign-target")
            QCOMPARE(tree(root_->filePath(QStringLiteral("elsewhere"))), (Tree {{"a.txt", "keep"}}));
        if (recovery == int(StagedMove::Recovery::Failed))
            QCOMPARE(MoveJournal(journal).read(nullptr) == MoveJournal::State::Unreadable, !content.startsWith("plan:"));
    }

private:
    // The target without its package folder.
    QString withoutPackages(const QString& root)
    {
        // The view is rebuilt in a fixed folder under root_, so it is removed first to drop
        // entries from an earlier call.
        const QString copy = root_->filePath(QStringLiteral("view"));
        QDir(copy).removeRecursively();
        const Tree t = tree(root);
        for (auto it = t.constBegin(); it != t.constEnd(); ++it) {
            // The package folder itself and everything below it are left out.
            if (it.key() == QLatin1String("update") || it.key().startsWith(QLatin1String("update/")))
                continue;
            if (it.value() == "<dir>")
                QDir().mkpath(copy + QLatin1Char('/') + it.key());
            else
                writeAll(copy + QLatin1Char('/') + it.key(), it.value());
        }
        // This ensures the folder exists even when every entry was skipped, so tree() of the copy
        // returns an empty map.
        QDir().mkpath(copy);
        return copy;
    }
    static Tree withoutPackagesTree(Tree t)
    {
        // erase() returns the next iterator, so the loop only advances on kept entries.
        for (auto it = t.begin(); it != t.end();) {
            if (it.key() == QLatin1String("update") || it.key().startsWith(QLatin1String("update/")))
                it = t.erase(it);
            else
                ++it;
        }
        return t;
    }
    Tree expectedNew()
    {
        Tree t = withoutPackagesTree(old_);
        const Tree staged = tree(staging_);
        // insert() replaces the old bytes for a path that was staged, and adds paths that are new.
        for (auto it = staged.constBegin(); it != staged.constEnd(); ++it)
            t.insert(it.key(), it.value());
        return t;
    }

    std::unique_ptr<QTemporaryDir> root_;
    QString target_;
    QString packages_;
    QString staging_;
    Tree old_;
    Tree new_;
};

QTEST_GUILESS_MAIN(TestStagedMove)
#include "test_staged_move.moc"
