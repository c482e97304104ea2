// The device list's rows as a view gets them: each change of the list, the
// search or the selection arrives as the rows it removed, inserted or
// changed, never as a reset, and the rows hand out their record.
#include "device_list_fixtures.h"
#include "device_list_item_model.h"
#include "device_list_model.h"
#include "device_peer_search_text.h"
#include "fake_device_list_core.h"
#include "fake_timers.h"
#include "outside_text.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <memory>

namespace {

// Delivers an onlines answer naming the IDs that came online and those that went offline; the
// check fails when no listener takes it.
void onlines(FakeCoreEvents& events, const QString& on, const QString& off)
{
    const QVariantMap event {{QStringLiteral("name"), QStringLiteral("callback_query_onlines")},
                             {QStringLiteral("onlines"), on},
                             {QStringLiteral("offlines"), off}};
    QVERIFY(events.deliver(event));
}

// What the view was told, in order: "-a..b" removed, "+a..b" inserted,
// "~a..b" changed ("~a..b selected" for the selection alone), "reset".
class ChangeLog : public QObject {
public:
    // Each signal from the model appends one entry here in arrival order.
    QStringList entries;
    // The log object is the connections' context, so they end with it, and a log made mid-test
    // sees only later signals.
    explicit ChangeLog(QAbstractItemModel* m)
    {
        connect(m, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int a, int b) { entries << QStringLiteral("-%1..%2").arg(a).arg(b); });
        connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int a, int b) { entries << QStringLiteral("+%1..%2").arg(a).arg(b); });
        connect(m, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b, const QVector<int>& roles) {
            // Only a change whose roles are exactly SelectedRole is marked selected; any other
            // role list counts as a plain change.
            const bool selection = roles == QVector<int> {DeviceListItemModel::SelectedRole};
            entries << QStringLiteral("~%1..%2").arg(a.row()).arg(b.row()) + (selection ? QStringLiteral(" selected") : QString());
        });
        connect(m, &QAbstractItemModel::modelReset, this, [this] { entries << QStringLiteral("reset"); });
        // Reset and layout are logged too, so either one shows up as a mismatch, as no expected
        // list contains them.
        connect(m, &QAbstractItemModel::layoutChanged, this, [this] { entries << QStringLiteral("layout"); });
    }
};

} // namespace

// Each test drives a DeviceListModel through fakes and watches the DeviceListItemModel built over
// it, with QAbstractItemModelTester checking the rows' consistency after every signal.
class TestDeviceListRows : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // No server model or address book is set; these tests use only the core, the UI, the
        // timers and the search.
        DeviceListModel::Services s;
        s.core = core_ = std::make_shared<FakeDeviceListCore>();
        s.ui = std::make_shared<RecordingDeviceListUi>();
        s.timers = std::make_shared<FakeTimers>();
        s.search = search_ = std::make_shared<DevicePeerSearchText>();
        list_ = std::make_unique<DeviceListModel>(s);
        // The rows are built over the list model; each action's test checks that their count
        // matches its filtered list.
        rows_ = std::make_unique<DeviceListItemModel>(*list_);
        // Inconsistent signals or data are reported as QtTest failures in the running test.
        tester_ = std::make_unique<QAbstractItemModelTester>(rows_.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        // Torn down in reverse order of construction: the tester watches the rows, and the rows
        // were built over the list.
        tester_.reset();
        rows_.reset();
        list_.reset();
    }

    void changesArriveAsWhatChanged_data()
    {
        // start is loaded under search, then action runs as "verb argument": online on|off, search
        // text, load entries split at ';', click a row; told is the expected log and ids the rows
        // shown afterwards.
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("ids");
        const QStringList four {"111|||Windows", "222|||Windows", "333|||Windows", "423|||Windows"};
        QTest::newRow("one device comes online") << four << ""
                                                 << "online 222|" << QStringList {"~1..1"} << "111,222,333,423";
        // Four adjacent rows change together and arrive as one range.
        QTest::newRow("all come online") << four << ""
                                         << "online 111,222,333,423|" << QStringList {"~0..3"} << "111,222,333,423";
        // 111 was already offline, so the answer produces no signal.
        QTest::newRow("an answer that changes nothing") << four << ""
                                                        << "online |111" << QStringList {} << "111,222,333,423";
        // From 111,222,333,423, searching 2 keeps 222 and 423: 111 goes from row 0, then 333, now
        // at row 1, goes as -1..1.
        QTest::newRow("a narrower search") << four << ""
                                           << "search 2" << QStringList {"-0..0", "-1..1"} << "222,423";
        // The reverse: 111 is inserted at row 0, then 333 at row 2, after 222.
        QTest::newRow("a wider search") << four << "2"
                                        << "search " << QStringList {"+0..0", "+2..2"} << "111,222,333,423";
        // All four rows go as one range.
        QTest::newRow("a search without results") << four << ""
                                                  << "search 9" << QStringList {"-0..3"} << "";
        QTest::newRow("a reload without one device") << four << ""
                                                     << "load 111|||Windows;333|||Windows;423|||Windows"
                                                     << QStringList {"-1..1"} << "111,333,423";
        QTest::newRow("a reload with one more") << four << ""
                                                << "load 111|||Windows;222|||Windows;333|||Windows;423|||Windows;5|||macOS"
                                                << QStringList {"+4..4"} << "111,222,333,423,5";
        QTest::newRow("a reload with a new note name") << four << ""
                                                       << "load 111|||Windows;222|||Windows;333|书房||Windows;423|||Windows"
                                                       << QStringList {"~2..2"} << "111,222,333,423";
        // Under search 2 the reload adds 924 after 222 and 423; 111 and 333 stay hidden.
        QTest::newRow("a reload under a search") << four << "2"
                                                 << "load 222|||Windows;423|||Windows;924|||Linux"
                                                 << QStringList {"+2..2"} << "222,423,924";
        // The old selection, row 0, is told first, then the new row 2, each with SelectedRole
        // only.
        QTest::newRow("a click moves the selection") << four << ""
                                                     << "click 2" << QStringList {"~0..0 selected", "~2..2 selected"}
                                                     << "111,222,333,423";
    }
    void changesArriveAsWhatChanged()
    {
        QFETCH(QStringList, start);
        QFETCH(QString, search);
        QFETCH(QString, action);
        QFETCH(QStringList, told);
        QFETCH(QString, ids);
        // The search is set before the load, so the start rows are already filtered.
        search_->updateText(search);
        testing::loadRecentPeers(core_->events, start);
        // The log is made after the setup, so it holds only what the action caused.
        ChangeLog log(rows_.get());
        const QString verb = action.section(QLatin1Char(' '), 0, 0);
        // Everything after the first blank, so "search " gives an empty text.
        const QString arg = action.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("online"))
            onlines(core_->events, arg.section(QLatin1Char('|'), 0, 0), arg.section(QLatin1Char('|'), 1));
        else if (verb == QLatin1String("search"))
            search_->updateText(arg);
        else if (verb == QLatin1String("load"))
            testing::loadRecentPeers(core_->events, arg.split(QLatin1Char(';')));
        else if (verb == QLatin1String("click"))
            list_->clickRow(arg.toInt());
        QCOMPARE(log.entries, told);
        QStringList shown;
        // Reads each row's ID through IdRole to compare with the expected order.
        for (int r = 0; r < rows_->rowCount(); ++r)
            shown << rows_->index(r).data(DeviceListItemModel::IdRole).toString();
        QCOMPARE(shown.join(QLatin1Char(',')), ids);
        // What the rows hold is what the list filters.
        QCOMPARE(rows_->rowCount(), int(list_->filtered().size()));
    }

    // A row's roles: its name, image and selection as drawn, and the raw
    // record behind them.
    void rolesOfARow()
    {
        // 123 has a note name and stays offline; 456 has none and comes online, so the rows show
        // 办公室 and 456 with the offline PC and the online Mac image.
        testing::loadRecentPeers(core_->events, {"123|办公室|office-pc|Windows", "456||laptop|macOS"});
        onlines(core_->events, QStringLiteral("456"), QString());
        const QModelIndex first = rows_->index(0);
        const QModelIndex second = rows_->index(1);
        QCOMPARE(first.data().toString(), QStringLiteral("办公室"));
        QCOMPARE(second.data().toString(), QStringLiteral("456"));
        QCOMPARE(first.data(DeviceListItemModel::IconRole).toString(), QStringLiteral("assets/device_pc_1.png"));
        QCOMPARE(second.data(DeviceListItemModel::IconRole).toString(), QStringLiteral("assets/device_mac.png"));
        // With no click the first row is the selected one.
        QVERIFY(first.data(DeviceListItemModel::SelectedRole).toBool());
        QVERIFY(!second.data(DeviceListItemModel::SelectedRole).toBool());
        // RawValueRole hands out the whole record, including fields no other role shows.
        const Peer raw = second.data(DeviceListItemModel::RawValueRole).value<Peer>();
        QCOMPARE(raw.hostname, QStringLiteral("laptop"));
        QVERIFY(raw.online);
        // A row past the end gives an invalid value.
        QVERIFY(!rows_->index(2).data().isValid());
    }

    // A device whose note name and host name hold 10 MB: its row and its
    // record keep them cut, the rows around it stay whole.
    void aHugeNameIsCutAndTheOtherRowsStay()
    {
        const QString huge(10 * 1000 * 1000, QLatin1Char('n'));
        // The middle record holds 10 MB in both its note name and host name, between two ordinary
        // records.
        testing::loadRecentPeers(core_->events, {"123|办公室|office-pc|Windows", "456|" + huge + "|" + huge + "|Linux", "789||laptop|macOS"});
        QCOMPARE(rows_->rowCount(), 3);
        const QModelIndex cut = rows_->index(1);
        // The display role shows the note name cut to kMaxOutsideLine characters followed by
        // kOutsideCutMark.
        QCOMPARE(cut.data().toString(), QString(kMaxOutsideLine, QLatin1Char('n')) + kOutsideCutMark);
        const Peer raw = cut.data(DeviceListItemModel::RawValueRole).value<Peer>();
        QCOMPARE(raw.id, QStringLiteral("456"));
        QCOMPARE(raw.platform, QStringLiteral("Linux"));
        // The record itself keeps both long fields cut the same way, while its ID and platform
        // stay whole.
        for (const QString& kept : {raw.alias, raw.hostname})
            QCOMPARE(kept, QString(kMaxOutsideLine, QLatin1Char('n')) + kOutsideCutMark);
        // The neighbouring rows keep their names and host names uncut.
        QCOMPARE(rows_->index(0).data().toString(), QStringLiteral("办公室"));
        QCOMPARE(rows_->index(0).data(DeviceListItemModel::RawValueRole).value<Peer>().hostname, QStringLiteral("office-pc"));
        QCOMPARE(rows_->index(2).data().toString(), QStringLiteral("789"));
        QCOMPARE(rows_->index(2).data(DeviceListItemModel::RawValueRole).value<Peer>().hostname, QStringLiteral("laptop"));
    }

private:
    std::shared_ptr<FakeDeviceListCore> core_;
    std::shared_ptr<DevicePeerSearchText> search_;
    std::unique_ptr<DeviceListModel> list_;
    std::unique_ptr<DeviceListItemModel> rows_;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

QTEST_GUILESS_MAIN(TestDeviceListRows)
#include "test_device_list_rows.moc"
