// The rules of a file pane without its widgets: type-ahead, crumbs,
// columns, clicks with held keys, double clicks, rows of the transfer list
// and files dropped on a pane.
#include "file_drop.h"
#include "file_fakes.h"
#include "file_model.h"
#include "file_pane_model.h"
#include "file_table_model.h"
#include "formatting.h"
#include "job_row.h"
#include "pressed_keys.h"
#include "visible_text.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QIcon>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

// Runs a file pane's rules with no widgets, through a Fixture that wires a FilePaneModel to fake
// core, session and timer ports, fake modifier keys and a hand-moved clock. Tests change state on
// the fixture, such as the shown folder, held keys or the time, and then call the pane or its
// table model and compare results. Folders read through the fake core are opened by coroutines,
// and QTRY_VERIFY runs the event loop until they finish. The metatype declaration lets JobState be
// a column type in the job-row data table.
Q_DECLARE_METATYPE(JobState)

namespace {

// Modifier state the pane reads through a shared pointer, so a test can flip shift or ctrl between
// two clicks and the next click sees the change.
class FakeKeys : public PressedKeys {
public:
    bool shift = false;
    bool ctrl = false;
    bool isLeftShiftDown() const override { return shift; }
    bool isLeftControlDown() const override { return ctrl; }
};

// One pane over one FileModel, with every port faked; the fields and helpers below build the
// folder it shows and read back its selection.
struct Fixture {
    std::shared_ptr<FakeFileCore> core = std::make_shared<FakeFileCore>();
    std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<FakeKeys> keys = std::make_shared<FakeKeys>();
    // Both controllers live in this model, so a pane built on either side can still reach the
    // other one, as send and drop do.
    std::unique_ptr<FileModel> model = std::make_unique<FileModel>(FileModel::Ports {core, session, timers, std::make_shared<JobID>()});
    // The clock the pane reads through the lambda in its Deps. Tests add milliseconds to it by
    // hand instead of waiting.
    qint64 now = 1000000;
    std::unique_ptr<FilePaneModel> pane;

    explicit Fixture(bool local = true)
    {
        // The clock lambda captures this, so the fixture must stay where it was built. Later tests
        // bear out the other values: 500 is the double-click window, where 499 ms counts and 500
        // does not, and "123 456" shows up in the remote pane's title.
        pane = std::make_unique<FilePaneModel>(FilePaneModel::Deps {local ? model->localController.get() : model->remoteController.get(), keys,
                                                                    [this] { return now; }, 500, "123 456"});
    }

    // Shows a folder of the given names (files unless they end in "/").
    void show(const QStringList& names, const QString& path = "/f")
    {
        // Replaces the controller's whole directory. A name ending in ':' gets type 3, which the
        // tests treat as a drive. A name ending in '/' gets type 0, a folder, with the slash
        // removed. Anything else is a plain file, type 4.
        FileDirectory d;
        d.path = path;
        for (const QString& n : names) {
            auto e = std::make_shared<Entry>();
            e->name = n.endsWith('/') ? n.chopped(1) : n;
            e->entryType = n.endsWith('/') ? 0 : (n.endsWith(':') ? 3 : 4);
            // The path is joined with '/', so with the default "/f" the entry "a" becomes "/f/a".
            // The send and double-click checks expect exactly that.
            e->path = path + "/" + e->name;
            d.entries.push_back(e);
        }
        pane->controller().directory.set(d);
    }
    // Indexes the directory in its stored order, which a sort can rearrange, and not in the rows
    // the filter shows.
    EntryPtr entry(int i) { return pane->controller().directory.value().entries[size_t(i)]; }
    // Names in the order the selection holds them. The comma and space joins in the checks depend
    // on that order.
    QStringList selected()
    {
        QStringList out;
        for (const auto& e : pane->controller().selectedItems().items.value())
            out << e->name;
        return out;
    }
};

} // namespace

class TestFilePane : public QObject {
    Q_OBJECT
private slots:
    // Each row: the keys typed, with "+ms" waiting that long first.
    void typeAhead_data()
    {
        QTest::addColumn<QStringList>("folder");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("scrolledTo"); // -1: none
        const QStringList abc {"data", "demo", "docs", "dd.txt", "x1"};
        QTest::newRow("doc within the pause") << abc << QStringList {"d", "o", "c"} << "docs" << 2;
        QTest::newRow("new text after the pause") << abc << QStringList {"d", "o", "+2000", "x"} << "x1" << 4;
        QTest::newRow("same letter moves on") << QStringList {"data", "demo", "docs"} << QStringList {"d", "d"} << "demo" << 1;
        QTest::newRow("moves on and wraps") << QStringList {"data", "demo", "docs"} << QStringList {"d", "d", "d", "d"} << "data" << 0;
        QTest::newRow("dd is next, not a search") << abc << QStringList {"d", "d"} << "demo" << 1;
        QTest::newRow("upper case matches") << QStringList {"Data", "demo"} << QStringList {"D"} << "Data" << 0;
        QTest::newRow("no match empties the selection") << abc << QStringList {"q"} << "" << -1;
        QTest::newRow("exactly 1500 ms still within") << abc << QStringList {"d", "+1500", "o"} << "docs" << 2;
    }

    // The last entry is selected first, so the first typed letter searches from the end of the
    // listing and wraps to the top. A '+' token moves the clock and types nothing. row keeps only
    // the last typed call's answer, and nullopt becomes -1.
    void typeAhead()
    {
        QFETCH(QStringList, folder);
        QFETCH(QStringList, typed);
        QFETCH(QString, selected);
        QFETCH(int, scrolledTo);
        Fixture f;
        f.show(folder);
        f.pane->controller().selectedItems().add(f.entry(int(folder.size()) - 1));
        std::optional<int> row;
        for (const QString& t : typed) {
            if (t.startsWith('+'))
                f.now += t.mid(1).toInt();
            else
                row = f.pane->typed(t);
        }
        QCOMPARE(f.selected().join(','), selected);
        QCOMPARE(row.value_or(-1), scrolledTo);
    }

    // The filter shows only "abc", but typing "z" still finds "zeta". The 1 it returns is zeta's
    // place in the full listing, not a shown row.
    void typeAheadFindsFilteredEntries()
    {
        Fixture f;
        f.show({"abc", "zeta"});
        f.pane->onSearchText("abc");
        QCOMPARE(int(f.pane->shownEntries().size()), 1);
        QCOMPARE(f.pane->typed("z").value_or(-1), 1);
        QCOMPARE(f.selected(), QStringList {"zeta"});
    }

    void crumbs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QString>("texts");
        QTest::addColumn<QString>("paths");
        QTest::newRow("this PC") << "/" << true << "This PC"
                                 << "/";
        QTest::newRow("windows") << "C:\\Users" << true << "C:\\|Users"
                                 << "C:\\|C:\\Users";
        QTest::newRow("posix") << "/home/me" << false << "/|home|me"
                               << "/|/home|/home/me";
        QTest::newRow("posix root") << "/" << false << "/"
                                    << "/";
        QTest::newRow("empty") << "" << false << ""
                               << "";
    }

    // The joins cannot tell an empty crumb list from one empty crumb, so the "empty" row passes
    // either way.
    void crumbs()
    {
        QFETCH(QString, path);
        QFETCH(bool, windows);
        QFETCH(QString, texts);
        QFETCH(QString, paths);
        QStringList t, p;
        for (const auto& c : FilePaneModel::crumbsOf(path, windows)) {
            t << c.text;
            p << c.path;
        }
        QCOMPARE(t.join('|'), texts);
        QCOMPARE(p.join('|'), paths);
    }

    // Dragging the name divider is clamped: +1000 stops at 300 and -1000 at 100. The 150 expected
    // for the modified column depends on that column's starting width. A first tap on a new header
    // sorts ascending, a second tap on it flips the order, and a tap on another header sorts
    // ascending again.
    void columnsAndHeader()
    {
        Fixture f;
        f.pane->dragNameDivider(1000);
        QCOMPARE(f.pane->nameColWidth.value(), 300);
        f.pane->dragNameDivider(-1000);
        QCOMPARE(f.pane->nameColWidth.value(), 100);
        f.pane->dragModifiedDivider(30);
        QCOMPARE(f.pane->modifiedColWidth.value(), 150);
        FileController& c = f.pane->controller();
        f.pane->headerTapped(SortBy::size);
        QCOMPARE(c.sortBy.value(), SortBy::size);
        QVERIFY(c.sortAscending);
        f.pane->headerTapped(SortBy::size);
        QVERIFY(!c.sortAscending);
        f.pane->headerTapped(SortBy::name);
        QVERIFY(c.sortAscending);
    }

    // With ctrl held, each click toggles one entry, and a second click on "a" removes it. With
    // shift held, the click on "e" adds the range from "b" through "e" but leaves out the drive,
    // which gives b,d,e. A plain click replaces the selection with one entry. A plain click on a
    // drive leaves nothing selected.
    void clicksWithKeys()
    {
        Fixture f;
        f.show({"a", "b", "C:", "d", "e"});
        f.keys->ctrl = true;
        f.pane->onSelectedChanged(f.entry(0));
        f.pane->onSelectedChanged(f.entry(1));
        QCOMPARE(f.selected(), (QStringList {"a", "b"}));
        f.pane->onSelectedChanged(f.entry(2)); // a drive never joins
        QCOMPARE(f.selected(), (QStringList {"a", "b"}));
        f.pane->onSelectedChanged(f.entry(0));
        QCOMPARE(f.selected(), QStringList {"b"});
        f.keys->ctrl = false;
        f.keys->shift = true;
        f.pane->onSelectedChanged(f.entry(4));
        QCOMPARE(f.selected(), (QStringList {"b", "d", "e"}));
        f.keys->shift = false;
        f.pane->onSelectedChanged(f.entry(3));
        QCOMPARE(f.selected(), QStringList {"d"});
        f.pane->onSelectedChanged(f.entry(2));
        QVERIFY(f.selected().isEmpty());
    }

    void doubleClick()
    {
        Fixture f;
        // The listing is registered first, so opening "a" reads it from the fake core. That leaves
        // "/f/a" as the shown folder, with no entries.
        f.core->localListings.insert("/f/a", R"({"id":0,"path":"/f/a","entries":[]})");
        f.show({"a/", "b"});
        // The first click is never a double click, however soon.
        QVERIFY(!f.pane->clickName(f.entry(0)));
        f.now += 499;
        // The second click on the same folder, 499 ms later, falls inside the 500 ms window. It
        // opens the folder and clears the selection.
        QVERIFY(f.pane->clickName(f.entry(0)));
        QCOMPARE(f.core->calls.last(), QString("readLocal /f/a"));
        QVERIFY(f.selected().isEmpty());
        // The folder is shown again because opening "a" replaced the directory with an empty one,
        // and entry(0) would then index past its end.
        f.show({"a/", "b"});
        QVERIFY(!f.pane->clickName(f.entry(1)));
        f.now += 100;
        QVERIFY(!f.pane->clickName(f.entry(0))); // another entry
        f.now += 500;
        QVERIFY(!f.pane->clickName(f.entry(0))); // too slow
    }

    // The table's item model: the shown entries with their texts, icons
    // by type and raw values; a filter resets its rows, a selection change
    // repaints backgrounds without a reset.
    void tableModel()
    {
        Fixture f;
        FileTableModel::Looks looks;
        // Two pixmaps of different colours give the two icons distinct cache keys, so the
        // decoration checks can tell folder rows from file rows.
        QPixmap red(4, 4), green(4, 4);
        red.fill(Qt::red);
        green.fill(Qt::green);
        looks.folder = QIcon(red);
        looks.file = QIcon(green);
        looks.selected = QBrush(Qt::blue);
        looks.normal = QBrush(Qt::white);
        FileTableModel table(*f.pane, looks);
        f.show({"docs/", "a b.txt", QString::fromUtf8("\u202Etxt.exe"), "C:"});
        // Entries are shared pointers, so setting size and time after show changes the very
        // records the table reads.
        auto* e = f.entry(1).get();
        e->size = 1536;
        e->modifiedTime = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)).toSecsSinceEpoch();
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(table.columnCount(), 3);
        // The name column shows the space as a no-break space (U+00A0), while the tooltip keeps
        // the raw name. The date text ends in three spaces. UnderlyingDataRole gives the raw
        // number behind the date and size texts.
        QCOMPARE(table.index(1, 0).data().toString(), QString::fromUtf8("a\u00A0b.txt"));
        QCOMPARE(table.index(1, 0).data(Qt::ToolTipRole).toString(), QString("a b.txt"));
        QCOMPARE(table.index(1, 1).data().toString(), QString("2024-03-05 07:08:09   "));
        QCOMPARE(table.index(1, 2).data().toString(), readableFileSize(1536));
        QCOMPARE(table.index(1, 1).data(FileTableModel::UnderlyingDataRole).toLongLong(), e->modifiedTime);
        QCOMPARE(table.index(1, 2).data(FileTableModel::UnderlyingDataRole).toLongLong(), qint64(1536));
        QCOMPARE(table.index(0, 2).data().toString(), QString()); // a folder has no size
        QCOMPARE(table.index(3, 1).data().toString(), QString(" ")); // nor a drive a date
        // A name that turns its text around shows its control.
        QCOMPARE(table.index(2, 0).data(Qt::ToolTipRole).toString(), QString("<U+202E>txt.exe"));
        // The same icon object for every row of a type.
        QCOMPARE(table.index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), looks.folder.cacheKey());
        QCOMPARE(table.index(1, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), looks.file.cacheKey());
        QVERIFY(!table.index(1, 1).data(Qt::DecorationRole).isValid());

        // The spies start after setup. From here, a selection click must only repaint, with one
        // dataChanged and no reset. A new filter must reset the rows: "txt" keeps "a b.txt" and
        // the reversed name, so the folder "docs" has no row.
        QSignalSpy reset(&table, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
        f.pane->onSelectedChanged(f.entry(1));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(table.index(1, 0).data(Qt::BackgroundRole).value<QBrush>(), QBrush(Qt::blue));
        QCOMPARE(table.index(0, 0).data(Qt::BackgroundRole).value<QBrush>(), QBrush(Qt::white));

        f.pane->onSearchText("txt");
        QCOMPARE(reset.count(), 1);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.entryAt(0), f.entry(1));
        QCOMPARE(table.rowOf(f.entry(0)), -1);
    }

    // A header tap re-sorts the rows; the selected records stay selected at
    // their new rows, with and without a filter. A listing as a reading
    // gives it is re-sorted by moving its rows: a view's index on a row
    // follows its entry; one set up by hand is reset.
    void sortKeepsTheSelection_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("read"); // the listing made as a reading makes it
        QTest::addColumn<QString>("bySize"); // the rows after the tap
        QTest::newRow("all shown") << "" << false
                                   << "d/ c1 b2 a3";
        QTest::newRow("filtered") << "a" << false
                                  << "a3";
        QTest::newRow("all shown, read") << "" << true
                                         << "d/ c1 b2 a3";
        QTest::newRow("filtered, read") << "a" << true
                                        << "a3";
    }

    void sortKeepsTheSelection()
    {
        QFETCH(QString, filter);
        QFETCH(bool, read);
        QFETCH(QString, bySize);
        Fixture f;
        // The tester checks the table's signals and indexes for consistency on every change during
        // the sorts below.
        FileTableModel table(*f.pane, FileTableModel::Looks {});
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (read) {
            f.core->localListings.insert("/f", R"({"id":0,"path":"/f","entries":[)"
                                               R"({"entry_type":4,"modified_time":1,"name":"b2","size":2},)"
                                               R"({"entry_type":4,"modified_time":1,"name":"a3","size":3},)"
                                               R"({"entry_type":0,"modified_time":1,"name":"d","size":0},)"
                                               R"({"entry_type":4,"modified_time":1,"name":"c1","size":1}]})");
            std::optional<bool> opened;
            // A coroutine, started at once, awaits the opening and stores its result. QTRY_VERIFY
            // runs the event loop until it arrives, which keeps opened alive until it is written.
            [](QCoro::Task<bool> t, std::optional<bool>* out) -> QCoro::Task<> { *out = co_await std::move(t); }(f.pane->controller().openDirectory("/f"), &opened);
            QTRY_VERIFY(opened);
        } else {
            // Each size comes from the name's last character, so "b2" gets 2. The folder's name is
            // just "d", so toLongLong gives 0.
            f.show({"b2", "a3", "d/", "c1"});
            for (size_t i = 0; i < 4; ++i)
                f.entry(int(i))->size = f.entry(int(i))->name.right(1).toLongLong();
        }
        f.pane->controller().changeSortStyle(SortBy::name);
        if (!filter.isEmpty())
            f.pane->onSearchText(filter);
        f.keys->ctrl = true;
        // The name sort reorders the stored entries. The check that follows confirms "a3" is at
        // index 1 after it.
        const EntryPtr a3 = f.pane->controller().directory.value().entries[1];
        QCOMPARE(a3->name, QString("a3"));
        f.pane->onSelectedChanged(a3);
        // A persistent index on a3's size cell. Only when the rows are moved, not reset, must it
        // still point at a3 afterwards.
        const QPersistentModelIndex held = table.index(table.rowOf(a3), 2);
        QSignalSpy reset(&table, &QAbstractItemModel::modelReset);
        int moved = 0;
        connect(&table, &QAbstractItemModel::layoutChanged, this, [&moved] { ++moved; });
        // After the two taps the rows are the folder, then the files by rising size: c1, b2, a3. A
        // listing set by show is reset once per tap, which gives 2 resets. A read listing is
        // instead moved with one layoutChanged per tap.
        f.pane->headerTapped(SortBy::size);
        f.pane->headerTapped(SortBy::size); // the other way: smallest first
        QCOMPARE(reset.count(), read ? 0 : 2);
        QCOMPARE(moved, read ? 2 : 0);
        QStringList rows;
        for (int r = 0; r < table.rowCount(); ++r)
            rows << table.entryAt(r)->name + (table.entryAt(r)->isFolder() ? "/" : "");
        QCOMPARE(rows.join(' '), bySize);
        QCOMPARE(f.selected(), QStringList {"a3"});
        const int row = table.rowOf(a3);
        QVERIFY(row >= 0);
        // SelectedRole must be true only on a3's new row. That shows the selection follows the
        // record and not its old row number.
        QVERIFY(table.index(row, 0).data(FileTableModel::SelectedRole).toBool());
        for (int r = 0; r < table.rowCount(); ++r)
            QCOMPARE(table.index(r, 0).data(FileTableModel::SelectedRole).toBool(), r == row);
        if (read) {
            QCOMPARE(held.row(), row);
            QCOMPARE(held.column(), 2);
        }
    }

    // A new reading of the shown folder keeps the selection, found again by
    // name among the new records; entries that went leave it.
    void selectionSurvivesANewReading()
    {
        // Three files are read, "a" and "c" are selected, then the folder is read again without
        // "a" and with a changed "c".
        Fixture f;
        f.core->localListings.insert("/f", R"({"id":0,"path":"/f","entries":[)"
                                           R"({"entry_type":4,"modified_time":1,"name":"a","size":1},)"
                                           R"({"entry_type":4,"modified_time":1,"name":"b","size":1},)"
                                           R"({"entry_type":4,"modified_time":1,"name":"c","size":1}]})");
        std::optional<bool> opened;
        [](QCoro::Task<bool> t, std::optional<bool>* out) -> QCoro::Task<> { *out = co_await std::move(t); }(f.pane->controller().openDirectory("/f"), &opened);
        QTRY_VERIFY(opened);
        f.keys->ctrl = true;
        f.pane->onSelectedChanged(f.entry(0));
        f.pane->onSelectedChanged(f.entry(2));
        QCOMPARE(f.selected(), (QStringList {"a", "c"}));
        const EntryPtr before = f.entry(2);
        f.core->localListings.insert("/f", R"({"id":0,"path":"/f","entries":[)"
                                           R"({"entry_type":4,"modified_time":1,"name":"b","size":1},)"
                                           R"({"entry_type":4,"modified_time":2,"name":"c","size":1}]})");
        opened.reset();
        // refresh re-reads the shown folder and builds new records. The selection keeps "c" by
        // name, pointing at the new record now at index 1, and drops "a".
        [](QCoro::Task<bool> t, std::optional<bool>* out) -> QCoro::Task<> { *out = co_await std::move(t); }(f.pane->controller().refresh(), &opened);
        QTRY_VERIFY(opened);
        QCOMPARE(f.selected(), QStringList {"c"});
        QVERIFY(f.pane->controller().selectedItems().items.value()[0] != before);
        QCOMPARE(f.pane->controller().selectedItems().items.value()[0], f.entry(1));
    }

    void visibleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("right-to-left override") << QString::fromUtf8("\u202Etxt.exe") << "<U+202E>txt.exe";
        QTest::newRow("isolate and mark") << QString::fromUtf8("a\u2067b\u200Fc") << "a<U+2067>b<U+200F>c";
        QTest::newRow("newline and tab") << "a\nb\tc"
                                         << "a<U+000A>b<U+0009>c";
        // Read by code point: each half of a tag character looks harmless.
        QTest::newRow("tag characters") << QString::fromUcs4(U"a\U000E0041b.txt") << "a<U+E0041>b.txt";
        QTest::newRow("joiners") << QString::fromUtf8("Al\u200Dic\u200Ce\u034F.txt") << "Al<U+200D>ic<U+200C>e<U+034F>.txt";
        QTest::newRow("half a surrogate pair") << QString(QChar(0xD800)) + "x"
                                               << "<U+D800>x";
        QTest::newRow("emoji outside the BMP stay") << QString::fromUcs4(U"\U0001F600.png") << QString::fromUcs4(U"\U0001F600.png");
        QTest::newRow("other scripts stay") << QString::fromUtf8("报告 مرحبا.txt") << QString::fromUtf8("报告 مرحبا.txt");
    }

    // visibleName replaces each hidden or direction-changing code point with "<U+hex>" in upper
    // case. A lone surrogate is replaced the same way. Characters outside the BMP and other
    // scripts pass through as they are.
    void visibleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(visibleName(name), shown);
    }

    void titlesAndLocationBar()
    {
        // The remote title holds the id given in the fixture's Deps. Both sides' titles and the
        // side label come from the pane.
        Fixture local(true), remote(false);
        QCOMPARE(local.pane->title(), QString("我的电脑"));
        QCOMPARE(remote.pane->title(), QString("对方电脑(123 456)"));
        QCOMPARE(remote.pane->sideLabel(), QString("远端计算机"));
        FilePaneModel& p = *local.pane;
        // A tap on the location bar switches to the path editor, and losing focus returns to the
        // crumbs. Once the search bar has text, losing focus keeps it open.
        p.locationBarTapped();
        QCOMPARE(p.locationStatus.value(), LocationStatus::pathLocation);
        p.locationFocusLost();
        QCOMPARE(p.locationStatus.value(), LocationStatus::bread);
        p.searchButtonPressed();
        QCOMPARE(p.locationStatus.value(), LocationStatus::fileSearchBar);
        p.onSearchText("abc");
        p.locationFocusLost(); // the search bar stays
        QCOMPARE(p.locationStatus.value(), LocationStatus::fileSearchBar);
        // The filter was set before this listing, yet it applies to it: only one of "xabcx" and
        // "ABC" is shown.
        local.show({"xabcx", "ABC"});
        QCOMPARE(int(p.shownEntries().size()), 1);
        // Closing returns to the crumbs and clears the search text.
        p.closeButtonPressed();
        QCOMPARE(p.locationStatus.value(), LocationStatus::bread);
        QVERIFY(p.searchText.value().isEmpty());
    }

    void sendButton()
    {
        Fixture f;
        f.show({"a", "C:"});
        // Sending needs a selection with at least one entry that is not a drive, and a folder open
        // on the other side.
        QVERIFY(!f.pane->sendEnabled());
        f.pane->controller().selectedItems().add(f.entry(1));
        QVERIFY(!f.pane->sendEnabled()); // drives only
        f.pane->controller().selectedItems().add(f.entry(0));
        QVERIFY(!f.pane->sendEnabled()); // the other side has no folder yet
        FileDirectory r;
        r.path = "/dst";
        f.model->remoteController->directory.set(r);
        QVERIFY(f.pane->sendEnabled());
        // Only "a" is sent, never the drive. The target is the remote folder joined with the name,
        // and the job takes id 1. A send clears the selection.
        QVERIFY(f.pane->send());
        QCOMPARE(f.core->callsStarting("send"), QStringList {"send 1 /f/a -> /dst/a hidden=false remote=false"});
        QVERIFY(f.selected().isEmpty());
        // An empty name gives a null path. Otherwise the name joins the shown folder, so "n" gives
        // "/f/n".
        QCOMPARE(f.pane->newFolderPath(""), QString());
        QCOMPARE(f.pane->newFolderPath("n"), QString("/f/n"));
    }

    void jobRow_data()
    {
        QTest::addColumn<JobState>("state");
        QTest::addColumn<bool>("isRemote");
        QTest::addColumn<QString>("err");
        QTest::addColumn<bool>("computer");
        QTest::addColumn<bool>("speed");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<QString>("stateText");
        QTest::newRow("in progress") << JobState::inProgress << false << "" << false << true << false << "";
        QTest::newRow("paused") << JobState::paused << true << "" << true << false << true << "Paused";
        QTest::newRow("done") << JobState::done << false << "" << true << false << false << "";
        QTest::newRow("error says why") << JobState::error << false << "disk full" << true << false << false << "Error: disk full";
        QTest::newRow("cancelled") << JobState::error << false << "cancelled" << true << false << false << "Cancelled";
    }

    void jobRow()
    {
        QFETCH(JobState, state);
        QFETCH(bool, isRemote);
        QFETCH(QString, err);
        QFETCH(bool, computer);
        QFETCH(bool, speed);
        QFETCH(bool, resume);
        QFETCH(QString, stateText);
        JobProgress job;
        job.state = state;
        job.isRemote = isRemote;
        job.err = err;
        job.totalSize = 2048;
        job.speed = 10;
        // The translator returns each key as given and the number formatter is plain, so the texts
        // show the bare keys: 2048 and 10 appear unformatted. The speed shows only while in
        // progress. Resume shows only when paused. The computer shows in every state but in
        // progress. The error text "cancelled" becomes "Cancelled" and not "Error: cancelled".
        const JobRow row = JobRow::of(
            job, [](const QString& k) { return k; }, [](double v) { return QString::number(v); });
        // The direction image depends only on isRemote.
        QCOMPARE(row.directionAsset, isRemote ? QString("assets/file_trans_left.png") : QString("assets/file_trans_right.png"));
        QCOMPARE(row.showComputer, computer);
        QCOMPARE(row.totalText, QString("Total 2048"));
        QCOMPARE(row.speedText, speed ? QString("Speed 10/s") : QString());
        QCOMPARE(row.showResume, resume);
        QCOMPARE(row.stateText, stateText);
    }

    void drop()
    {
        Fixture f;
        FileDirectory r;
        // The remote side is a Windows folder, so dropped names must be joined to it with
        // backslashes.
        r.path = "C:\\in";
        f.model->remoteController->directory.set(r);
        DirectoryOptions ro;
        ro.isWindows = true;
        f.model->remoteController->options.set(ro);
        FileController& local = *f.model->localController;
        FileController& remote = *f.model->remoteController;
        // Stands in for reading each dropped path's length: a path ending in "unreadable" fails,
        // one ending in "dir" has length 0, and any other has 42.
        auto lengths = [](const QString& p) -> std::optional<qint64> {
            if (p.endsWith("unreadable"))
                return std::nullopt;
            return p.endsWith("dir") ? 0 : 42;
        };
        // On the local pane: nothing.
        FileDrop::Result res = FileDrop::handleDragDone({"/x/a.txt", "/x/b.txt"}, true, local, remote, lengths);
        QCOMPARE(res.jobs, 0);
        QVERIFY(f.core->callsStarting("send").isEmpty());
        // A file whose length cannot be read: no job at all, and a message naming it.
        res = FileDrop::handleDragDone({"/x/a.txt", "/x/unreadable"}, false, local, remote, lengths);
        QCOMPARE(res.jobs, 0);
        QVERIFY(res.error.contains("/x/unreadable"));
        QVERIFY(f.core->callsStarting("send").isEmpty());
        // Two files and a folder on the remote pane: three uploads.
        res = FileDrop::handleDragDone({"/x/a.txt", "/x/b c.txt", "/x/dir"}, false, local, remote, lengths);
        QCOMPARE(res.jobs, 3);
        QCOMPARE(f.core->callsStarting("send"), (QStringList {"send 1 /x/a.txt -> C:\\in\\a.txt hidden=false remote=false", "send 2 /x/b c.txt -> C:\\in\\b c.txt hidden=false remote=false", "send 3 /x/dir -> C:\\in\\dir hidden=false remote=false"}));
        // Each job's total size is the length the callback reported: 42 for the first file, 0 for
        // the folder.
        QCOMPARE(f.model->jobController->jobTable.value()[0].totalSize, qint64(42));
        QCOMPARE(f.model->jobController->jobTable.value()[2].totalSize, qint64(0));
    }
};

// QTEST_MAIN builds the application object that the pixmaps and icons need and runs each private
// slot. The moc include supplies the code Q_OBJECT needs.
QTEST_MAIN(TestFilePane)
#include "test_file_pane.moc"
