/*
 * Tests three gesture recognisers by scripting touches on a fake clock through TouchScript, so
 * every timing below is exact and no real time passes. Each fixture struct builds its recogniser
 * on the script's host, wires its callbacks to append short strings to a log, then adds it to the
 * host. The tests compare those logs, the recogniser's state queries and which pointers the host's
 * arena still holds. The callbacks capture the fixture by this, so each fixture stays in place for
 * the whole test.
 */
#include "custom_touch_gesture_recognizer.h"
#include "double_finer_tap_gesture_recognizer.h"
#include "hold_tap_move_gesture_recognizer.h"
#include "touch_script.h"

#include <QStringList>
#include <QTest>

// Registers GestureState with Qt's meta-type system, which QTest::addColumn and QFETCH need for
// the state column of gestureRightAfterAPinchContinuesAsScale.
Q_DECLARE_METATYPE(GestureState)

namespace {

// Formats a point as "x,y" with QString::arg's default double formatting, so whole values print
// without decimals: 125.0 becomes "125" and a delta of 0.5 stays "0.5".
QString at(GesturePoint p)
{
    return QStringLiteral("%1,%2").arg(p.x).arg(p.y);
}

// Records hold-tap-move callbacks as "start", "update x,y" with the local position, and "end".
struct HoldTap {
    explicit HoldTap(TouchScript& s) :
        r(s.host)
    {
        r.onHoldDragStart = [this](const DragStartDetails&) { log << "start"; };
        r.onHoldDragUpdate = [this](const DragUpdateDetails& d) { log << "update " + at(d.localPosition); };
        r.onHoldDragEnd = [this](const DragEndDetails&) { log << "end"; };
        s.host.addRecognizer(&r);
    }
    QStringList log;
    HoldTapMoveGestureRecognizer r;
};

// Records double-finger tap callbacks with the clock time less 1000000, so the expectations read
// as small times: a second finger landing after wait(30) logs "at 30".
struct FingerTap {
    explicit FingerTap(TouchScript& s) :
        r(s.host)
    {
        // twoFingerTap expects d.localPosition here to be the second finger's position (150,100),
        // not the first finger's.
        r.onDoubleFinerTapDown = [this, &s](const TapDownDetails& d) { log << QStringLiteral("down %1 at %2").arg(at(d.localPosition)).arg(s.clock->nowMs() - 1000000); };
        r.onDoubleFinerTap = [this, &s](const TapDownDetails&) { log << QStringLiteral("tap at %1").arg(s.clock->nowMs() - 1000000); };
        s.host.addRecognizer(&r);
    }
    QStringList log;
    DoubleFinerTapGestureRecognizer r;
};

// Records the custom recogniser's pan, two-finger scale and three-finger vertical drag callbacks
// in log, and the host's debug lines in debug, so tests can check both the reported gestures and
// the state changes the recogniser announces.
struct Custom {
    // The sink is installed by a comma expression in sink's initialiser, which yields true.
    // Members are built in declaration order, so debug exists before the sink writes to it and the
    // sink is in place before r is built; reordering these members would lose the init line that
    // panTurnsIntoPinchAtOnce checks.
    explicit Custom(TouchScript& s) :
        sink((s.host.setDebugSink([this](const std::string& line) { debug << QString::fromStdString(line); }), true)), r(s.host)
    {
        r.onOneFingerPanStart = [this](const DragStartDetails& d) { log << "panStart " + at(d.localPosition); };
        r.onOneFingerPanUpdate = [this](const DragUpdateDetails& d) { log << "panUpdate " + at(d.delta); };
        r.onOneFingerPanEnd = [this](const DragEndDetails&) { log << "panEnd"; };
        r.onTwoFingerScaleStart = [this](const ScaleStartDetails&) { log << "scaleStart"; };
        // A 1.4 scale from two pointers logs "scaleUpdate 1.4 x2".
        r.onTwoFingerScaleUpdate = [this](const ScaleUpdateDetails& d) { log << QStringLiteral("scaleUpdate %1 x%2").arg(d.scale).arg(d.pointerCount); };
        r.onTwoFingerScaleEnd = [this](const ScaleEndDetails&) { log << "scaleEnd"; };
        // For three fingers only the vertical drag's update is logged, with its delta.
        r.onThreeFingerVerticalDragUpdate = [this](const DragUpdateDetails& d) { log << "threeUpdate " + at(d.delta); };
        s.host.addRecognizer(&r);
    }
    QStringList log;
    QStringList debug;
    // Set before the recogniser is made, which prints a line.
    bool sink;
    CustomTouchGestureRecognizer r;
};

} // namespace

class TestGestureRecognizers : public QObject {
    Q_OBJECT

private slots:
    // A quick tap at 100,100, then 50 ms later a touch 120 away: the first tap is expected to
    // stay, the far touch not to count as a second tap, and no drag callback to fire even 400 ms
    // on.
    void holdTapIgnoresAFarSecondTouch()
    {
        TouchScript s;
        HoldTap h(s);
        s.down(1, 100, 100);
        s.wait(50);
        s.up(1);
        s.wait(50);
        s.down(2, 220, 100);
        QVERIFY(h.r.hasFirstTap());
        QVERIFY(!h.r.hasSecondTap());
        s.wait(400);
        QVERIFY(h.log.isEmpty());
    }

    // A second touch too soon after the first is expected to reset the recogniser, and that touch
    // then becomes a first tap once lifted.
    void holdTapStartsOverOnASecondTouchTooSoon()
    {
        TouchScript s;
        HoldTap h(s);
        s.down(1, 100, 100);
        s.wait(10);
        s.up(1);
        s.wait(20);
        // 30 ms after the first touch, 20 away: a new first tap.
        s.down(2, 120, 100);
        QVERIFY(!h.r.hasFirstTap());
        QVERIFY(!h.r.hasSecondTap());
        s.wait(50);
        s.up(2);
        // Lifted 50 ms after it landed, touch 2 is now the first tap.
        QVERIFY(h.r.hasFirstTap());
        // And it counts as the first tap of a hold-drag.
        s.wait(100);
        // Lands 100 ms after that lift and 10 away from 120,100, close enough in time and place to
        // be the second tap.
        s.down(3, 130, 100);
        QVERIFY(h.r.hasSecondTap());
        s.wait(300);
        // Touch 3 is never lifted or moved, so "start" is the whole log: no update and no end.
        QCOMPARE(h.log, QStringList {"start"});
    }

    // Checks the double-tap timeout at its edge: 299 ms after the lift the first tap is held, at
    // 300 ms it is dropped and pointer 1 leaves the arena.
    void holdTapForgetsAFirstTapAfterTheDoubleTapTime()
    {
        TouchScript s;
        HoldTap h(s);
        s.down(1, 100, 100);
        s.up(1);
        s.wait(299);
        QVERIFY(h.r.hasFirstTap());
        s.wait(1);
        QVERIFY(!h.r.hasFirstTap());
        QVERIFY(!s.host.arena().contains(1));
        // Same place as the first tap but after the timeout, so it is a fresh touch rather than a
        // second tap, and nothing is logged.
        s.down(2, 100, 100);
        s.wait(400);
        QVERIFY(h.log.isEmpty());
    }

    // moveBy is how far the second touch moves right; holdMs is how long it stays down before
    // moving or lifting. A holdMs of exactly 300 also means the finger is never lifted, so "held
    // still" logs only "start".
    void holdTapHoldOrMove_data()
    {
        QTest::addColumn<double>("moveBy");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("held still") << 0.0 << 300 << QStringList {"start"};
        QTest::newRow("held, then lifted") << 0.0 << 320 << QStringList {"start", "end"};
        // Lifted after 100 ms with only a 10 move, the drag never starts, yet "end" is still
        // expected.
        QTest::newRow("moved 10") << 10.0 << 100 << QStringList {"end"};
        // A 25 move starts the drag before the 300 ms hold is up; the update is at 100 + 25 = 125.
        QTest::newRow("moved 25") << 25.0 << 100 << QStringList {"start", "update 125,100", "end"};
    }
    void holdTapHoldOrMove()
    {
        QFETCH(double, moveBy);
        QFETCH(int, holdMs);
        QFETCH(QStringList, expected);
        TouchScript s;
        HoldTap h(s);
        s.down(1, 100, 100);
        s.wait(50);
        s.up(1);
        s.wait(100);
        s.down(2, 100, 100);
        s.wait(holdMs);
        // Rows with a zero move skip the move entirely, so the hold time alone decides them.
        if (moveBy > 0)
            s.move(2, 100 + moveBy, 100);
        if (holdMs != 300)
            s.up(2);
        s.wait(500);
        QCOMPARE(h.log, expected);
        // After a lift the recogniser must have released pointer 2 from the arena.
        if (holdMs != 300)
            QVERIFY(!s.host.arena().contains(2));
    }

    // First finger at t=0, second at t=30, both lifted at t=80. The down callback fires for the
    // second finger at t=30; the tap fires at t=300 and not at t=299, after which neither pointer
    // stays in the arena.
    void twoFingerTap()
    {
        TouchScript s;
        FingerTap f(s);
        s.down(1, 100, 100);
        s.wait(30);
        s.down(2, 150, 100);
        s.wait(50);
        s.up(1);
        s.up(2);
        // t = 80 + 219 = 299, one ms short of the tap.
        s.wait(219);
        QCOMPARE(f.log, QStringList {"down 150,100 at 30"});
        s.wait(1);
        QCOMPARE(f.log, (QStringList {"down 150,100 at 30", "tap at 300"}));
        QVERIFY(!s.host.arena().contains(1));
        QVERIFY(!s.host.arena().contains(2));
    }

    // Fingers go down at x = 50, 100, 150; lifted counts how many of the first ones are lifted;
    // slide moves finger 1 right. Each row breaks one condition of a two-finger tap: a third
    // finger, a finger still down, or a 30 slide.
    void noTwoFingerTap_data()
    {
        QTest::addColumn<int>("fingers");
        QTest::addColumn<int>("lifted");
        QTest::addColumn<double>("slide");
        QTest::newRow("three fingers") << 3 << 3 << 0.0;
        QTest::newRow("three fingers, one still down") << 3 << 2 << 0.0;
        QTest::newRow("one still down at the end") << 2 << 1 << 0.0;
        QTest::newRow("a slide") << 2 << 2 << 30.0;
    }
    void noTwoFingerTap()
    {
        QFETCH(int, fingers);
        QFETCH(int, lifted);
        QFETCH(double, slide);
        TouchScript s;
        FingerTap f(s);
        for (int i = 1; i <= fingers; ++i)
            s.down(i, 50.0 * i, 100);
        // With slide 0 this is a move to the same point, so only the other columns decide the row.
        s.move(1, 50 + slide, 100);
        s.wait(50);
        for (int i = 1; i <= lifted; ++i)
            s.up(i);
        s.wait(300);
        // The down callback may still have logged; only the tap must not.
        QVERIFY(!f.log.join(' ').contains("tap at"));
        // The recogniser lets go of every touch it held.
        for (int i = 1; i <= lifted; ++i)
            QVERIFY(!s.host.arena().contains(i));
    }

    // One finger pans, then a second finger turns it into a pinch at once, with no debounce wait.
    void panTurnsIntoPinchAtOnce()
    {
        TouchScript s;
        Custom c(s);
        s.down(1, 100, 100);
        // Four steps of 10, so the first move lands at 110,100 and the finger ends at 140,100.
        s.drag(1, 40, 0, 4);
        QCOMPARE(c.r.currentState(), GestureState::oneFingerPan);
        // Alone in the arena it won at the touch: the pan starts with the
        // first move.
        QCOMPARE(c.log.first(), QStringLiteral("panStart 110,100"));
        s.down(2, 240, 100);
        // The spread goes from 240 - 140 = 100 to 280 - 140 = 140, a scale of 1.4 with two
        // pointers.
        s.move(2, 280, 100);
        QCOMPARE(c.r.currentState(), GestureState::twoFingerScale);
        // The pan ended when the second finger came; the scale started
        // with the first update after it.
        QCOMPARE(c.log.mid(c.log.indexOf("panEnd")), (QStringList {"panEnd", "scaleStart", "scaleUpdate 1.4 x2"}));
        QVERIFY(c.debug.contains("start oneFingerPan"));
        QVERIFY(c.debug.contains("start twoFingerScale"));
        // The init line comes first because Custom installs the sink before the recogniser is
        // built.
        QCOMPARE(c.debug.first(), QStringLiteral("CustomTouchGestureRecognizer init"));
    }

    // Three fingers drag down, one is lifted, and the two left keep moving; the state turns into a
    // two-finger scale only 200 ms after the last update.
    void threeFingersDownToTwoSwitchAfterTheDebounce()
    {
        TouchScript s;
        Custom c(s);
        s.down(1, 100, 100);
        s.down(2, 150, 100);
        s.down(3, 200, 100);
        for (int i = 1; i <= 3; ++i)
            s.drag(i, 0, 40, 1);
        QCOMPARE(c.r.currentState(), GestureState::threeFingerVerticalDrag);
        // This start line is expected even though the state is the vertical drag.
        QVERIFY(c.debug.contains("start threeFingerScale"));
        s.up(3);
        // Lifting the third finger ends the vertical sub-state at once, yet the state is still the
        // three-finger drag after the updates that follow.
        QVERIFY(c.debug.contains("ThreeFingerState.vertical onEnd"));
        c.log.clear();
        // Two-finger updates keep going to the three-finger drag while they
        // come closer together than the debounce time.
        for (int step = 0; step < 5; ++step) {
            s.wait(150);
            // Each one-step move of one finger by 1 is expected to show as a three-finger delta of
            // 0,0.5.
            s.drag(1, 0, 1);
            s.drag(2, 0, 1);
        }
        QCOMPARE(c.r.currentState(), GestureState::threeFingerVerticalDrag);
        QVERIFY(c.log.contains("threeUpdate 0,0.5"));
        QVERIFY(!c.log.contains("scaleStart"));
        // The last moves were just made; 199 ms later the debounce has not run out, at 200 ms it
        // has.
        s.wait(199);
        QCOMPARE(c.r.currentState(), GestureState::threeFingerVerticalDrag);
        s.wait(1);
        QCOMPARE(c.r.currentState(), GestureState::twoFingerScale);
        QVERIFY(c.log.contains("scaleStart"));
        QVERIFY(c.debug.contains("debounce start twoFingerScale"));
    }

    // pauseMs is the gap between the pinch's end and the next touch. At 150 ms the one-finger drag
    // still counts as the scale, logging scale 1 with one pointer; at 200 ms it is a new pan
    // starting at 100 + 40 = 140.
    void gestureRightAfterAPinchContinuesAsScale_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<GestureState>("state");
        QTest::addColumn<QString>("first");
        QTest::newRow("within the debounce") << 150 << GestureState::twoFingerScale << "scaleUpdate 1 x1";
        QTest::newRow("after it") << 200 << GestureState::oneFingerPan << "panStart 140,100";
    }
    void gestureRightAfterAPinchContinuesAsScale()
    {
        QFETCH(int, pauseMs);
        QFETCH(GestureState, state);
        QFETCH(QString, first);
        TouchScript s;
        Custom c(s);
        s.down(1, 100, 100);
        s.down(2, 200, 100);
        // Widens the spread from 100 to 200 before both fingers lift.
        s.move(2, 300, 100);
        s.up(1);
        s.up(2);
        QCOMPARE(c.log.last(), QStringLiteral("scaleEnd"));
        s.wait(pauseMs);
        c.log.clear();
        s.down(3, 100, 100);
        s.drag(3, 40, 0);
        QCOMPARE(c.r.currentState(), state);
        QCOMPARE(c.log.first(), first);
    }

    // A pan joined by two more fingers must report one pan start and one pan end in all, whatever
    // the gesture turns into.
    void panThatGainsTwoFingersEndsOnce()
    {
        TouchScript s;
        Custom c(s);
        s.down(1, 100, 100);
        s.drag(1, 40, 0, 2);
        s.down(2, 200, 100);
        s.down(3, 300, 100);
        s.drag(3, 0, 60, 2);
        s.up(1);
        s.up(2);
        s.up(3);
        // filter counts entries containing "panStart" whatever position follows; count matches
        // "panEnd" exactly.
        QCOMPARE(c.log.filter("panStart").size(), 1);
        QCOMPARE(c.log.count("panEnd"), 1);
    }
};

// No application object is made; all time comes from the fake clock, so no event loop is needed.
QTEST_APPLESS_MAIN(TestGestureRecognizers)
#include "test_gesture_recognizers.moc"
