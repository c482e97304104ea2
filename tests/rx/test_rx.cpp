#include "observable.h"
#include "shared_registry.h"

#include <QtTest>

class TestRx : public QObject {
    Q_OBJECT
private slots:
    void notifiesOnlyOnChange()
    {
        rx::RxInt v(1);
        QList<int> seen;
        v.listen([&](const int& x) { seen << x; });
        v.set(1);
        v.set(2);
        v.set(2);
        v.setAndNotify(2);
        QCOMPARE(seen, (QList<int> {2, 2}));
    }

    void listenerRemovedDuringNotifyIsSkipped()
    {
        rx::RxBool b(false);
        int second = 0;
        int secondId = 0;
        b.listen([&](const bool&) { b.unlisten(secondId); });
        secondId = b.listen([&](const bool&) { ++second; });
        b.set(true);
        QCOMPARE(second, 0);
        QCOMPARE(b.listenerCount(), 1);
    }

    void subscriptionEndsWithScope()
    {
        rx::RxInt v;
        {
            rx::Subscription<int> s(v, [](const int&) {});
            QCOMPARE(v.listenerCount(), 1);
        }
        QCOMPARE(v.listenerCount(), 0);
    }

    void registryIsKeyedByTypeAndTag()
    {
        auto& r = rx::SharedRegistry::instance();
        r.clear();
        auto a = r.put(std::make_shared<rx::RxInt>(5), "a");
        QVERIFY(r.isRegistered<rx::RxInt>("a"));
        QVERIFY(!r.isRegistered<rx::RxBool>("a"));
        QVERIFY(!r.find<rx::RxInt>("b"));
        QCOMPARE(r.find<rx::RxInt>("a").get(), a.get());
        auto same = r.putIfAbsent<rx::RxInt>("a", [] { return new rx::RxInt(9); });
        QCOMPARE(same->value(), 5);
        QVERIFY(r.remove<rx::RxInt>("a"));
        QVERIFY(!r.remove<rx::RxInt>("a"));
    }
};

QTEST_GUILESS_MAIN(TestRx)
#include "test_rx.moc"
