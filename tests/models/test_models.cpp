// The small models the window shell relies on.
#include "id_text_editing_controller.h"
#include "peer_bool_option.h"
#include "peer_string_option.h"
#include "peer_tab_model.h"
#include "shared_registry.h"

#include <QTest>

#include <stdexcept>

class TestModels : public QObject {
    Q_OBJECT
private slots:
    void idFormat_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nine digits") << "123456789" << "123 456 789";
        QTest::newRow("seven digits") << "1234567" << "1 234 567";
        QTest::newRow("eight digits") << "12345678" << "12 345 678";
        QTest::newRow("three") << "123" << "123";
        QTest::newRow("blanks removed") << " 123 4567 89 " << "123 456 789";
        QTest::newRow("not numeric") << "ab c-12" << "abc-12";
        QTest::newRow("empty") << "" << "";
    }

    void idFormat()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        QCOMPARE(formatID(id), shown);
    }

    void peerStringOption()
    {
        QVERIFY_EXCEPTION_THROWN(PeerStringOption::find("42"), std::out_of_range);
        PeerStringOption::init("42", [] { return QStringLiteral("office"); });
        auto alias = PeerStringOption::find("42");
        QCOMPARE(alias->value(), QStringLiteral("office"));
        QCOMPARE(PeerStringOption::tag("42"), QStringLiteral("peer_{alias}_42"));
        // A second init updates the same observable that views listen to.
        int heard = 0;
        rx::Subscription<QString> sub(*alias, [&](const QString&) { ++heard; });
        PeerStringOption::init("42", [] { return QStringLiteral("home"); });
        QCOMPARE(PeerStringOption::find("42").get(), alias.get());
        QCOMPARE(alias->value(), QStringLiteral("home"));
        QCOMPARE(heard, 1);
    }

    void peerBoolOption()
    {
        PeerBoolOption::init("7", [] { return true; });
        QVERIFY(PeerBoolOption::find("7")->value());
        QCOMPARE(PeerBoolOption::tag("7"), QStringLiteral("peer_{zoom-cursor}_7"));
        PeerBoolOption::remove("7");
        PeerBoolOption::remove("7"); // nothing registered: no harm
        QVERIFY_EXCEPTION_THROWN(PeerBoolOption::find("7"), std::out_of_range);
    }

    void shiftNotifiesOnlyInMultiSelection()
    {
        PeerTabModel m; // without a core the remembered tab is 0
        QCOMPARE(m.currentTab(), 0);
        int notes = 0;
        rx::Subscription<int> sub(m.changes, [&](const int&) { ++notes; });
        m.setShiftDown(true);
        QCOMPARE(notes, 0);
        m.setMultiSelectionMode(true);
        m.setShiftDown(true); // unchanged
        QCOMPARE(notes, 0);
        m.setShiftDown(false);
        QCOMPARE(notes, 1);
        QVERIFY(!m.shiftDown());
    }
};

QTEST_GUILESS_MAIN(TestModels)
#include "test_models.moc"
