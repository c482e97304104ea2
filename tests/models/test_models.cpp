// The small models the window shell relies on.
#include "id_text_editing_controller.h"
#include "peer_bool_option.h"
#include "peer_string_option.h"
#include "peer_tab_model.h"
#include "shared_registry.h"

#include <QTest>

#include <stdexcept>

// Tests the window shell's small models: ID formatting and trimming, the ID text controller, and
// per-peer string and bool options held in a shared registry keyed by peer ID. They also cover the
// peer tab model's shift-key notices. formatID strips blanks and, when the rest parses as a 64-bit
// integer, groups it in threes from the right, keeping a "/r" or "\r" suffix apart. It returns any
// other text unchanged. The option registries are process-wide, so what one test registers stays
// for later tests unless removed.
class TestModels : public QObject {
    Q_OBJECT
private slots:
    void idFormat_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nine digits") << "123456789"
                                     << "123 456 789";
        QTest::newRow("seven digits") << "1234567"
                                      << "1 234 567";
        QTest::newRow("eight digits") << "12345678"
                                      << "12 345 678";
        QTest::newRow("three") << "123"
                               << "123";
        QTest::newRow("blanks removed") << " 123 4567 89 "
                                        << "123 456 789";
        // Not a whole number: the text comes back as it was, blanks included.
        QTest::newRow("not numeric") << "ab c-12"
                                     << "ab c-12";
        QTest::newRow("letters and digits") << "abc 123"
                                            << "abc 123";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("ten digits") << "1234567890"
                                    << "1 234 567 890";
        QTest::newRow("five digits") << "12345"
                                     << "12 345";
        QTest::newRow("blanks inside") << "12 34 56"
                                       << "123 456";
        QTest::newRow("relay slash") << "123456789/r"
                                     << "123 456 789/r";
        QTest::newRow("relay backslash") << "123456789\\r"
                                         << "123 456 789\\r";
        QTest::newRow("relay on short") << "12/r"
                                        << "12/r";
        QTest::newRow("lone r marker") << "/r"
                                       << "/r";
        QTest::newRow("sign counts") << "-12345"
                                     << "-12 345";
        // Twenty digits do not fit in 64 bits, so the text comes back ungrouped; the int64 maximum
        // on the next row is still grouped.
        QTest::newRow("beyond 64 bits") << "12345678901234567890"
                                        << "12345678901234567890";
        QTest::newRow("int64 max") << "9223372036854775807"
                                   << "9 223 372 036 854 775 807";
        // "0x1f2e3d" is accepted, and its 8 characters are grouped from the right as 2 + 3 + 3.
        QTest::newRow("hex") << "0x1f2e3d"
                             << "0x 1f2 e3d";
    }

    void idFormat()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QCOMPARE(formatID(id), shown);
    }

    // trimID removes spaces only: " 1\t2 " keeps its tab. The controller's constructor keeps the
    // text as given, while setId shows it grouped and id() returns it without blanks.
    void trimAndController()
    {
        QCOMPARE(trimID("123 456 789"), QStringLiteral("123456789"));
        QCOMPARE(trimID(" 1\t2 "), QStringLiteral("1\t2"));
        IDTextEditingController initial(QStringLiteral("123456789"));
        QCOMPARE(initial.text.value(), QStringLiteral("123456789"));
        IDTextEditingController c;
        c.setId(QStringLiteral("123456789"));
        QCOMPARE(c.text.value(), QStringLiteral("123 456 789"));
        QCOMPARE(c.id(), QStringLiteral("123456789"));
    }

    // find throws std::out_of_range for a peer never initialised. The tag joins "peer_", the
    // option name in braces and the peer ID.
    void peerStringOption()
    {
        QVERIFY_EXCEPTION_THROWN(PeerStringOption::find("42"), std::out_of_range);
        PeerStringOption::init("42", [] { return QStringLiteral("office"); });
        auto alias = PeerStringOption::find("42");
        QCOMPARE(alias->value(), QStringLiteral("office"));
        QCOMPARE(PeerStringOption::tag("42"), QStringLiteral("peer_{alias}_42"));
        // A second init updates the same observable that views listen to.
        int heard = 0;
        // The subscription counts changes made after it was created, so the second init should be
        // heard exactly once.
        rx::Subscription<QString> sub(*alias, [&](const QString&) { ++heard; });
        PeerStringOption::init("42", [] { return QStringLiteral("home"); });
        QCOMPARE(PeerStringOption::find("42").get(), alias.get());
        QCOMPARE(alias->value(), QStringLiteral("home"));
        QCOMPARE(heard, 1);
    }

    // remove on a peer with nothing registered does nothing, and find afterwards throws again.
    void peerBoolOption()
    {
        PeerBoolOption::init("7", [] { return true; });
        QVERIFY(PeerBoolOption::find("7")->value());
        QCOMPARE(PeerBoolOption::tag("7"), QStringLiteral("peer_{zoom-cursor}_7"));
        PeerBoolOption::remove("7");
        PeerBoolOption::remove("7"); // nothing registered: no harm
        QVERIFY_EXCEPTION_THROWN(PeerBoolOption::find("7"), std::out_of_range);
    }

    // Listeners hear each change while multiple selection is on, and read
    // the new state when they do.
    void shiftStateHeard_data()
    {
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QList<bool>>("presses");
        QTest::addColumn<QList<bool>>("heard");
        QTest::newRow("multiple selection: each change") << true << QList<bool> {true, true, false} << QList<bool> {true, false};
        QTest::newRow("single selection: none") << false << QList<bool> {true, false} << QList<bool> {};
    }
    // With multiple selection, the presses true, true, false give two notices, true and false,
    // because the repeated true is no change. Each listener reads shiftHeld and sees the new
    // state.
    void shiftStateHeard()
    {
        QFETCH(bool, multi);
        QFETCH(QList<bool>, presses);
        QFETCH(QList<bool>, heard);
        PeerTabModel m;
        m.setMultiSelecting(multi);
        QList<bool> seen;
        rx::Subscription<int> sub(m.changes, [&](const int&) { seen.append(m.shiftHeld()); });
        for (bool down : presses)
            m.setShiftDown(down);
        QCOMPARE(seen, heard);
        QCOMPARE(m.shiftHeld(), presses.last());
    }

    // Shift is tracked even without multiple selection, though no notice is sent. That is why the
    // later press of true counts as unchanged and only the release gives a notice.
    void shiftNotifiesOnlyInMultiSelection()
    {
        PeerTabModel m; // without a core the remembered tab is 0
        QCOMPARE(m.tabIndex(), 0);
        int notes = 0;
        rx::Subscription<int> sub(m.changes, [&](const int&) { ++notes; });
        m.setShiftDown(true);
        QCOMPARE(notes, 0);
        m.setMultiSelecting(true);
        m.setShiftDown(true); // unchanged
        QCOMPARE(notes, 0);
        m.setShiftDown(false);
        QCOMPARE(notes, 1);
        QVERIFY(!m.shiftHeld());
    }
};

QTEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
