/*
 * Checks DesktopTabController through its public state, its onSelected and onRemoved callbacks and
 * its state listener. Tabs arrive through add, selection moves through jumpTo and jumpToByKey, and
 * remove, closeBy and clear take tabs away. Each case then compares the keys left, the selected
 * index, how many notifications fired and what each callback received. Page and strip moves happen
 * later, so those cases spin the event loop.
 */
#include <QTest>

#include "desktop_tab_controller.h"

namespace {

// Collects the keys passed to onSelected and the index and key pairs passed to onRemoved; attach
// overwrites any callbacks already set on the controller.
struct Recorder {
    QStringList selected;
    QList<QPair<int, QString>> removed;
    void attach(DesktopTabController& c)
    {
        c.onSelected = [this](const QString& k) { selected << k; };
        c.onRemoved = [this](int i, const QString& k) { removed << qMakePair(i, k); };
    }
};

// Builds a closable tab whose key and label are both the given text.
TabInfo tab(const QString& key)
{
    TabInfo t;
    t.key = key;
    t.label = key;
    t.closable = true;
    return t;
}

// Keys of the tabs in list order, read from the current state value.
QStringList keys(const DesktopTabController& c)
{
    QStringList out;
    for (const auto& t : c.state.value().tabs)
        out << t.key;
    return out;
}

} // namespace

class TestTabController : public QObject {
    Q_OBJECT
private slots:
    void addSelectsNewTab()
    {
        DesktopTabController c(DesktopTabType::remoteScreen);
        Recorder r;
        r.attach(c);
        // What each notification showed: the tab count and the selection.
        QStringList seen;
        // The listener is added before any tab, so it sees both adds.
        c.state.listen([&](const DesktopTabState& s) { seen << QStringLiteral("%1/%2").arg(s.tabs.size()).arg(s.selected); });
        c.add(tab("A"));
        c.add(tab("B"));
        QCOMPARE(keys(c), QStringList({"A", "B"}));
        QCOMPARE(c.state.value().selected, 1);
        QCOMPARE(c.state.value().scrollController->itemCount, 2);
        // One notification per arrival, with the new tab already selected.
        QCOMPARE(seen, QStringList({"1/0", "2/1"}));
        QVERIFY(r.selected.isEmpty()); // add never runs onSelected
    }

    void addOfExistingKeySelectsIt()
    {
        DesktopTabController c(DesktopTabType::remoteScreen);
        Recorder r;
        r.attach(c);
        c.add(tab("A"));
        c.add(tab("B"));
        TabInfo again = tab("A");
        again.label = "other";
        // This tab has the same key but a new label, so no tab is added and the first tab keeps
        // label A; only the selection moves to it.
        c.add(again);
        QCOMPARE(keys(c), QStringList({"A", "B"}));
        QCOMPARE(c.state.value().tabs[0].label, QString("A"));
        QCOMPARE(c.state.value().selected, 0);
        QVERIFY(r.selected.isEmpty());
    }

    void removeRules_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("removeIndex");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("newSelected");
        QTest::addColumn<QString>("selectedKey");

        // Each row holds the selection before, the index removed, the keys left, the selection
        // after and the key given to onSelected. For example, B at 1 is selected and C at 2 is
        // removed, which leaves A,B with selection 0 and reports A.
        QTest::newRow("B selected, remove last C") << 1 << 2 << QStringList {"A", "B"} << 0 << "A";
        QTest::newRow("B selected, remove A before it") << 1 << 0 << QStringList {"B", "C"} << 0 << "B";
        QTest::newRow("B selected, remove B itself") << 1 << 1 << QStringList {"A", "C"} << 0 << "A";
        QTest::newRow("A selected, remove B") << 0 << 1 << QStringList {"A", "C"} << 0 << "A";
        QTest::newRow("A selected, remove C") << 0 << 2 << QStringList {"A", "B"} << 0 << "A";
        QTest::newRow("C selected, remove B before it") << 2 << 1 << QStringList {"A", "C"} << 1 << "C";
        QTest::newRow("C selected, remove C") << 2 << 2 << QStringList {"A", "B"} << 1 << "B";
    }

    void removeRules()
    {
        QFETCH(int, selected);
        QFETCH(int, removeIndex);
        QFETCH(QStringList, left);
        QFETCH(int, newSelected);
        QFETCH(QString, selectedKey);

        DesktopTabController c(DesktopTabType::remoteScreen);
        for (const char* k : {"A", "B", "C"})
            c.add(tab(k));
        // jumpTo returns true for an index it accepts; checking it here makes a bad row fail
        // before the removal.
        QVERIFY(c.jumpTo(selected, false));
        // Attached only now, so the setup adds and the jump are not recorded.
        Recorder r;
        r.attach(c);
        // Read before removal, since the key at that index changes afterwards.
        const QString removedKey = keys(c).at(removeIndex);
        QList<int> seen; // the selection at each notification
        c.state.listen([&](const DesktopTabState& s) { seen << s.selected; });

        c.remove(removeIndex);

        QCOMPARE(keys(c), left);
        QCOMPARE(c.state.value().selected, newSelected);
        // Removed and selected again in one change: no listener sees a
        // selection past the end of the shorter list.
        QCOMPARE(seen, QList<int> {newSelected});
        QCOMPARE(r.selected, QStringList {selectedKey});
        QCOMPARE(c.selectedKey(), std::optional<QString>(selectedKey));
        QCOMPARE(r.removed.size(), 1);
        QCOMPARE(r.removed[0].first, removeIndex);
        QCOMPARE(r.removed[0].second, removedKey);
        // The strip's item count follows the two tabs left.
        QCOMPARE(c.state.value().scrollController->itemCount, 2);
    }

    void removeOutOfRangeChangesNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("closeKey"); // empty: use remove(index)
        QTest::newRow("remove -1") << -1 << QString();
        // With two tabs, index 2 is one past the end.
        QTest::newRow("remove n") << 2 << QString();
        QTest::newRow("closeBy unknown key") << 0 << "Z";
    }

    void removeOutOfRangeChangesNothing()
    {
        QFETCH(int, index);
        QFETCH(QString, closeKey);
        DesktopTabController c(DesktopTabType::fileTransfer);
        c.add(tab("A"));
        c.add(tab("B"));
        Recorder r;
        r.attach(c);
        int notified = 0;
        c.state.listen([&](const DesktopTabState&) { ++notified; });
        if (closeKey.isEmpty())
            c.remove(index);
        else
            c.closeBy(closeKey);
        QCOMPARE(keys(c), QStringList({"A", "B"}));
        // The selection stays at 1, the tab B chosen by the last add.
        QCOMPARE(c.state.value().selected, 1);
        QCOMPARE(notified, 0);
        QVERIFY(r.selected.isEmpty());
        QVERIFY(r.removed.isEmpty());
    }

    void removeOnlyTab()
    {
        DesktopTabController c(DesktopTabType::remoteScreen);
        c.add(tab("A"));
        Recorder r;
        r.attach(c);
        c.remove(0);
        QCOMPARE(c.length(), 0);
        // The selection stays 0 with no tabs left, and no onSelected runs because no tab remains
        // to name.
        QCOMPARE(c.state.value().selected, 0);
        QVERIFY(r.selected.isEmpty());
        QCOMPARE(r.removed.size(), 1);
        QCOMPARE(r.removed[0], qMakePair(0, QString("A")));
    }

    void closeByKeyOrSelected()
    {
        DesktopTabController c(DesktopTabType::remoteScreen);
        for (const char* k : {"A", "B", "C"})
            c.add(tab(k));
        c.closeBy(QString("A"));
        QCOMPARE(keys(c), QStringList({"B", "C"}));
        c.jumpTo(1, false);
        c.closeBy(std::nullopt); // the selected tab, C
        QCOMPARE(keys(c), QStringList({"B"}));
        // Index 4 with one tab left is stored as it stands, as the next case also shows.
        c.jumpTo(4, false);
        c.closeBy(std::nullopt); // selection past the end removes nothing
        QCOMPARE(keys(c), QStringList({"B"}));
    }

    void jumpToBeyondTabsStoresIndex()
    {
        DesktopTabController c(DesktopTabType::remoteScreen);
        c.add(tab("A"));
        c.add(tab("B"));
        Recorder r;
        r.attach(c);
        // jumpTo accepts an index past the two tabs and returns true, yet runs no onSelected.
        QVERIFY(c.jumpTo(5));
        QCOMPARE(c.state.value().selected, 5);
        QVERIFY(r.selected.isEmpty());
        // A selection past the list names no tab.
        QCOMPARE(c.selectedKey(), std::optional<QString>());
        // A negative index is refused, and the stored 5 is kept.
        QVERIFY(!c.jumpTo(-1));
        QCOMPARE(c.state.value().selected, 5);
        // An unknown key leaves the selection as it was.
        c.jumpToByKey("nope");
        QCOMPARE(c.state.value().selected, 5);
        c.jumpToByKey("A");
        QCOMPARE(c.state.value().selected, 0);
        QCOMPARE(c.selectedKey(), std::optional<QString>("A"));
        // jumpToByKey runs onSelected for the tab it finds.
        QCOMPARE(r.selected, QStringList {"A"});
    }

    void selectionMovesPageAndStripLater()
    {
        DesktopTabController c(DesktopTabType::remoteScreen);
        QList<int> pages, strip;
        // The hooks are set before any add, so the moves caused by the adds are captured too.
        c.state.value().pageController->jumpToPage = [&](int p) { pages << p; };
        c.state.value().scrollController->animateTo = [&](int i) { strip << i; };
        c.add(tab("A"));
        c.add(tab("B"));
        c.jumpTo(7); // page moves, the strip does not (no such item)
        QVERIFY(pages.isEmpty()); // not at once
        // Pages 0 and 1 come from the two adds and 7 comes from jumpTo; QTRY_COMPARE spins the
        // loop until all three arrive.
        QTRY_COMPARE(pages, QList<int>({0, 1, 7}));
        // The strip moved only to items that exist, so 7 is missing.
        QCOMPARE(strip, QList<int>({0, 1}));
    }

    void clearKeepsSelectionAndRunsNoCallback()
    {
        DesktopTabController c(DesktopTabType::portForward);
        c.add(tab("A"));
        c.add(tab("B"));
        Recorder r;
        r.attach(c);
        int notified = 0;
        c.state.listen([&](const DesktopTabState&) { ++notified; });
        // clear sends one notification and keeps selection 1 even though no tabs are left.
        c.clear();
        QCOMPARE(c.length(), 0);
        QCOMPARE(c.state.value().selected, 1);
        QCOMPARE(notified, 1);
        QVERIFY(r.selected.isEmpty() && r.removed.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTabController)
#include "test_tab_controller.moc"
