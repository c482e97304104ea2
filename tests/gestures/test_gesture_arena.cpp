/*
 * Tests the gesture arena that decides which member claims a pointer. The first tests drive it
 * directly with recording members through add, close, hold, release, resolve, sweep and cancel,
 * and compare the ordered log of wins and losses. The later tests go through the stock tap,
 * double-tap and long-press recognisers. They feed downs, moves, ups and waits to a TouchScript
 * and compare the callback log, which pins the deadlines and distances the recognisers keep.
 */
#include "double_tap_gesture_recognizer.h"
#include "gesture_arena.h"
#include "long_press_gesture_recognizer.h"
#include "tap_gesture_recognizer.h"
#include "touch_script.h"

#include <QStringList>
#include <QTest>

namespace {

// Writes "name+pointer" when it wins and "name-pointer" when it loses.
class RecordingMember : public GestureArenaMember {
public:
    // log_ is a reference, so the list must outlive the member; members sharing one list make the
    // order of wins and losses across them visible.
    RecordingMember(QString name, QStringList& log) :
        name_(std::move(name)), log_(log) { }
    void acceptGesture(int pointer) override { log_ << name_ + "+" + QString::number(pointer); }
    void rejectGesture(int pointer) override
    {
        log_ << name_ + "-" + QString::number(pointer);
        // The hook lets a test call back into the arena from inside a loss.
        if (onReject)
            onReject();
    }
    std::function<void()> onReject;

private:
    QString name_;
    QStringList& log_;
};

// The stock recognisers of a region, writing their callbacks to one log.
struct StockRecognizers {
    // Tap is always registered, while double tap and long press can be left out. The callbacks
    // capture this, so the struct must stay where it was built.
    explicit StockRecognizers(TouchScript& s, bool withLongPress = true, bool withDoubleTap = true) :
        tap(s.host), doubleTap(s.host), longPress(s.host)
    {
        // Gives " x,y" from the local position; a down at 10,20 logs "tapDown 10,20".
        auto at = [](const auto& d) { return QStringLiteral(" %1,%2").arg(d.localPosition.x).arg(d.localPosition.y); };
        tap.onTapDown = [this, at](const TapDownDetails& d) { log << "tapDown" + at(d); };
        tap.onTapUp = [this, at](const TapUpDetails& d) { log << "tapUp" + at(d); };
        tap.onTap = [this] { log << "tap"; };
        tap.onTapCancel = [this] { log << "tapCancel"; };
        s.host.addRecognizer(&tap);
        if (withDoubleTap) {
            doubleTap.onDoubleTapDown = [this, at](const TapDownDetails& d) { log << "doubleTapDown" + at(d); };
            doubleTap.onDoubleTap = [this] { log << "doubleTap"; };
            s.host.addRecognizer(&doubleTap);
        }
        if (withLongPress) {
            longPress.onLongPressDown = [this, at](const TapDownDetails& d) { log << "longPressDown" + at(d); };
            longPress.onLongPress = [this] { log << "longPress"; };
            longPress.onLongPressUp = [this] { log << "longPressUp"; };
            s.host.addRecognizer(&longPress);
        }
    }
    QStringList log;
    TapGestureRecognizer tap;
    DoubleTapGestureRecognizer doubleTap;
    LongPressGestureRecognizer longPress;
};

} // namespace

class TestGestureArena : public QObject {
    Q_OBJECT

private slots:
    // With one member, close alone settles the pointer, and the arena then drops its entry.
    void soleMemberWinsAtClose()
    {
        QStringList log;
        GestureArena arena;
        RecordingMember a("a", log);
        arena.add(1, &a);
        QVERIFY(log.isEmpty());
        arena.close(1);
        QCOMPARE(log, QStringList {"a+1"});
        QVERIFY(!arena.contains(1));
    }

    // With several undecided members, close decides nothing; sweep gives the win to the first one
    // added, and the rest lose in add order.
    void sweepGivesTheFirstMemberTheWin()
    {
        QStringList log;
        GestureArena arena;
        RecordingMember a("a", log), b("b", log), c("c", log);
        arena.add(1, &a);
        arena.add(1, &b);
        arena.add(1, &c);
        arena.close(1);
        QVERIFY(log.isEmpty());
        arena.sweep(1);
        QCOMPARE(log, (QStringList {"a+1", "b-1", "c-1"}));
    }

    // The sweep is put off while b and c hold. Releasing b still leaves c's hold. When c rejects,
    // its hold goes too, so the pending sweep runs and a, the first added, wins.
    void heldArenaSweepsOnceEveryHolderLetGoOrLeft()
    {
        QStringList log;
        GestureArena arena;
        RecordingMember a("a", log), b("b", log), c("c", log);
        arena.add(1, &a);
        arena.add(1, &b);
        arena.add(1, &c);
        arena.close(1);
        arena.hold(1, &b);
        arena.hold(1, &c);
        arena.sweep(1);
        QVERIFY(log.isEmpty());
        arena.release(1, &b);
        QVERIFY(log.isEmpty());
        // A holder that leaves takes its hold with it.
        arena.resolve(1, &c, GestureDisposition::rejected);
        QCOMPARE(log, (QStringList {"c-1", "a+1", "b-1"}));
    }

    // An accept made while the arena is open waits for close, where the others lose before b wins.
    // After close, the same accept decides at once.
    void acceptWhileOpenWinsAtCloseAcceptAfterCloseWinsAtOnce()
    {
        QStringList log;
        GestureArena arena;
        RecordingMember a("a", log), b("b", log);
        arena.add(1, &a);
        arena.add(1, &b);
        arena.resolve(1, &b, GestureDisposition::accepted);
        QVERIFY(log.isEmpty());
        arena.close(1);
        QCOMPARE(log, (QStringList {"a-1", "b+1"}));

        log.clear();
        arena.add(2, &a);
        arena.add(2, &b);
        arena.close(2);
        arena.resolve(2, &b, GestureDisposition::accepted);
        QCOMPARE(log, (QStringList {"a-2", "b+2"}));
        // Decided: later calls are ignored.
        arena.resolve(2, &a, GestureDisposition::accepted);
        arena.sweep(2);
        QCOMPARE(log, (QStringList {"a-2", "b+2"}));
    }

    // Once a rejects, b is the only member left and wins without a sweep.
    void lastMemberStandingWins()
    {
        QStringList log;
        GestureArena arena;
        RecordingMember a("a", log), b("b", log);
        arena.add(1, &a);
        arena.add(1, &b);
        arena.close(1);
        arena.resolve(1, &a, GestureDisposition::rejected);
        QCOMPARE(log, (QStringList {"a-1", "b+1"}));
    }

    // Cancel rejects every member in add order, even one holding, and removes the pointer.
    void cancelTakesEveryoneOut()
    {
        QStringList log;
        GestureArena arena;
        RecordingMember a("a", log), b("b", log);
        arena.add(1, &a);
        arena.add(1, &b);
        arena.close(1);
        arena.hold(1, &a);
        arena.cancel(1);
        QCOMPARE(log, (QStringList {"a-1", "b-1"}));
        QVERIFY(!arena.contains(1));
    }

    // Trace: a accepts pointer 1 and b loses it, firing the hook, which rejects b on pointer 2.
    // That leaves a alone there, so "a+2" is logged before the outer call finishes with "a+1".
    void memberThatResolvesAnotherPointerWhileLosingIsSafe()
    {
        QStringList log;
        GestureArena arena;
        RecordingMember a("a", log), b("b", log);
        arena.add(1, &a);
        arena.add(1, &b);
        arena.add(2, &a);
        arena.add(2, &b);
        arena.close(1);
        arena.close(2);
        // Losing pointer 1 makes b give up pointer 2 as well, from inside
        // the arena's own call.
        b.onReject = [&] { arena.resolve(2, &b, GestureDisposition::rejected); };
        arena.resolve(1, &a, GestureDisposition::accepted);
        QCOMPARE(log, (QStringList {"b-1", "b-2", "a+2", "a+1"}));
    }

    // With tap the only recogniser, tapDown comes at the down, and the up wins at once with no
    // wait.
    void tapAloneWinsAtOnce()
    {
        TouchScript s;
        StockRecognizers r(s, false, false);
        s.down(1, 10, 20);
        QCOMPARE(r.log, QStringList {"tapDown 10,20"});
        s.up(1);
        QCOMPARE(r.log, (QStringList {"tapDown 10,20", "tapUp 10,20", "tap"}));
    }

    // The up at 50 ms comes before the 100 ms tap-down deadline, so tapDown is held back too.
    // Double tap then waits 300 ms past the up: at 349 ms nothing, and at 350 ms the tap wins with
    // tapDown, tapUp and tap together.
    void tapBesideDoubleTapWaitsForTheDoubleTapTime()
    {
        TouchScript s;
        StockRecognizers r(s);
        s.down(1, 10, 20);
        s.wait(50);
        s.up(1);
        s.wait(299);
        QVERIFY(r.log == QStringList {"longPressDown 10,20"});
        s.wait(1);
        QCOMPARE(r.log, (QStringList {"longPressDown 10,20", "tapDown 10,20", "tapUp 10,20", "tap"}));
    }

    // A still touch gets tapDown exactly 100 ms after the down, not at 99 ms.
    void tapDownComesAtTheDeadline()
    {
        TouchScript s;
        StockRecognizers r(s);
        s.down(1, 10, 20);
        s.wait(99);
        QCOMPARE(r.log, QStringList {"longPressDown 10,20"});
        s.wait(1);
        QCOMPARE(r.log, (QStringList {"longPressDown 10,20", "tapDown 10,20"}));
    }

    // The two rows bracket the slop between 18 and 19 pixels.
    void tapThatLeavesTheSlopIsCancelled_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("tapped");
        QTest::newRow("within the slop") << 18.0 << true;
        QTest::newRow("past the slop") << 19.0 << false;
    }
    void tapThatLeavesTheSlopIsCancelled()
    {
        QFETCH(double, distance);
        QFETCH(bool, tapped);
        TouchScript s;
        StockRecognizers r(s);
        s.down(1, 10, 20);
        // The 120 ms wait lets tapDown go out first, so leaving the slop shows up as tapCancel.
        s.wait(120);
        s.move(1, 10 + distance, 20);
        s.up(1);
        s.wait(400);
        QCOMPARE(r.log.contains("tap"), tapped);
        QCOMPARE(r.log.contains("tapCancel"), !tapped);
    }

    // The second finger at 120 ms cancels the tap. Although the first finger stays down past 500
    // ms, no longPress follows.
    void secondFingerIsNoTapNorLongPress()
    {
        TouchScript s;
        StockRecognizers r(s);
        s.down(1, 10, 20);
        s.wait(120);
        s.down(2, 60, 20);
        s.wait(600);
        s.up(1);
        s.up(2);
        s.wait(400);
        QCOMPARE(r.log, (QStringList {"longPressDown 10,20", "tapDown 10,20", "tapCancel"}));
    }

    // heldMs is the first touch's length, pauseMs the gap before the second down, and apart the
    // second touch's x offset.
    void doubleTap_data()
    {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<double>("apart");
        QTest::addColumn<QStringList>("expected");
        // Each down logs longPressDown and the second logs doubleTapDown, but neither tap's own
        // tap callbacks fire.
        const QStringList twice {"longPressDown 10,10", "doubleTapDown 60,10", "longPressDown 60,10", "doubleTap"};
        QTest::newRow("two taps") << 50 << 100 << 50.0 << twice;
        // 150 pixels apart, the first touch yields no tap callback at all, and only the second one
        // taps.
        QTest::newRow("second tap too far") << 50 << 100 << 150.0
                                            << QStringList {"longPressDown 10,10", "longPressDown 160,10", "tapDown 160,10", "tapUp 160,10", "tap"};
        // Starts over with the second touch: only one tap comes of both.
        QTest::newRow("second touch within 40 ms of the first") << 10 << 20 << 50.0
                                                                << QStringList {"longPressDown 10,10", "longPressDown 60,10", "tapDown 60,10", "tapUp 60,10", "tap"};
    }
    void doubleTap()
    {
        QFETCH(int, heldMs);
        QFETCH(int, pauseMs);
        QFETCH(double, apart);
        QFETCH(QStringList, expected);
        TouchScript s;
        StockRecognizers r(s);
        s.down(1, 10, 10);
        s.wait(heldMs);
        s.up(1);
        s.wait(pauseMs);
        s.down(2, 10 + apart, 10);
        s.wait(50);
        s.up(2);
        s.wait(1000);
        QCOMPARE(r.log, expected);
    }

    // The first tap settles when the 300 ms wait ends, so the second touch starts fresh, and each
    // touch taps on its own.
    void secondTapAfterTheDoubleTapTimeIsATapOfItsOwn()
    {
        TouchScript s;
        StockRecognizers r(s);
        s.down(1, 10, 10);
        s.up(1);
        s.wait(300);
        s.down(2, 20, 10);
        s.up(2);
        s.wait(300);
        QCOMPARE(r.log.count("tap"), 2);
        QVERIFY(!r.log.contains("doubleTap"));
    }

    // Two pointers down at once give neither a tap nor a double tap.
    void twoFingersTogetherAreNoDoubleTap()
    {
        TouchScript s;
        StockRecognizers r(s);
        s.down(1, 10, 10);
        s.down(2, 40, 10);
        s.wait(50);
        s.up(1);
        s.up(2);
        s.wait(1000);
        QVERIFY(!r.log.contains("doubleTap"));
        QVERIFY(!r.log.contains("tap"));
    }

    // The long press fires at 500 ms of holding: 450 ms is too short, and a 25-pixel move at 200
    // ms stops it.
    void longPress_data()
    {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<double>("moved");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("held") << 500 << 0.0 << true;
        QTest::newRow("lifted early") << 450 << 0.0 << false;
        QTest::newRow("wandered") << 500 << 25.0 << false;
    }
    void longPress()
    {
        QFETCH(int, heldMs);
        QFETCH(double, moved);
        QFETCH(bool, pressed);
        TouchScript s;
        StockRecognizers r(s);
        s.down(1, 10, 10);
        s.wait(200);
        s.move(1, 10 + moved, 10);
        // The wait before the move plus this one make the whole hold heldMs.
        s.wait(heldMs - 200);
        s.up(1);
        s.wait(1000);
        QCOMPARE(r.log.contains("longPress"), pressed);
        QCOMPARE(r.log.contains("longPressUp"), pressed);
        if (pressed) {
            // The long press took the touch: the tap's down is cancelled.
            QCOMPARE(r.log, (QStringList {"longPressDown 10,10", "tapDown 10,10", "tapCancel", "longPress", "longPressUp"}));
        }
    }

    void eventsOutOfOrderAreMended()
    {
        TouchScript s;
        StockRecognizers r(s);
        // Up and move of a pointer that never came down: nothing.
        s.up(7);
        s.move(7, 1, 1);
        QVERIFY(r.log.isEmpty());
        // A second down of a pointer that is down cancels the first.
        s.down(1, 10, 10);
        s.wait(120);
        s.down(1, 300, 300);
        QCOMPARE(r.log, (QStringList {"longPressDown 10,10", "tapDown 10,10", "tapCancel", "longPressDown 300,300"}));
        s.up(1);
        s.wait(400);
        // mid(4) skips the first touch's entries. The second down then completes as an ordinary
        // tap, and no pointer stays marked down afterwards.
        QCOMPARE(r.log.mid(4), (QStringList {"tapDown 300,300", "tapUp 300,300", "tap"}));
        QVERIFY(!s.host.anyPointerDown());
    }

    void vanishedTouchIsCancelled()
    {
        TouchScript s;
        StockRecognizers r(s);
        s.down(1, 10, 10);
        s.wait(120);
        // cancelAll ends the touch: the tap is cancelled, no long press fires even after 1000 ms,
        // and pointer 1 leaves the arena.
        s.host.cancelAll();
        s.wait(1000);
        QCOMPARE(r.log, (QStringList {"longPressDown 10,10", "tapDown 10,10", "tapCancel"}));
        QVERIFY(!s.host.arena().contains(1));
    }
};

QTEST_APPLESS_MAIN(TestGestureArena)
#include "test_gesture_arena.moc"
