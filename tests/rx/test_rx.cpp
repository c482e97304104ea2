#include "observable.h"
#include "shared_registry.h"

#include <QTest>

namespace {

// Counts how often it is copied, so a test can see that a notification
// hands out the stored value itself.
struct CopyCounter {
    static inline int copies = 0;
    int n = 0;
    CopyCounter() = default;
    explicit CopyCounter(int v) :
        n(v) { }
    CopyCounter(const CopyCounter& o) :
        n(o.n) { ++copies; }
    CopyCounter& operator=(const CopyCounter& o)
    {
        n = o.n;
        ++copies;
        return *this;
    }
    CopyCounter(CopyCounter&&) = default;
    CopyCounter& operator=(CopyCounter&&) = default;
    bool operator==(const CopyCounter& o) const { return n == o.n; }
};

} // namespace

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

    // Listeners see the stored value, not a copy made per notification,
    // and a run of quiet changes ends in one notification.
    void notifyCopiesNothing()
    {
        rx::Observable<CopyCounter> v;
        const CopyCounter* seen = nullptr;
        int calls = 0;
        v.listen([&](const CopyCounter& c) {
            seen = &c;
            ++calls;
        });
        v.listen([&](const CopyCounter&) {});
        CopyCounter::copies = 0;
        for (int i = 1; i <= 100; ++i)
            v.updateQuietly([i](CopyCounter& c) { c.n = i; });
        QCOMPARE(calls, 0);
        v.notify();
        v.update([](CopyCounter& c) { c.n = 7; });
        QCOMPARE(CopyCounter::copies, 0);
        QCOMPARE(calls, 2);
        QCOMPARE(seen, &v.value());
        QCOMPARE(v.value().n, 7);
    }

    // A listener that changes the value starts a newer notification; the
    // older one stops, so every listener's last word is the current value.
    void aChangeInsideANotificationSupersedesIt()
    {
        rx::RxInt v(0);
        QList<int> first, second;
        v.listen([&](const int& x) {
            first << x;
            if (x == 1)
                v.set(2);
        });
        v.listen([&](const int& x) { second << x; });
        v.set(1);
        QCOMPARE(first, (QList<int> {1, 2}));
        QCOMPARE(second, (QList<int> {2}));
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
