/*
 * Drives a RawTouchGestureDetectorRegion with synthetic touch events and checks, through a
 * RecordingTouchSink, which clicks, drags, scrolls and pinch scales it sends. init() gives each
 * test a fresh sink, fake timers and a shown 800x600 region. Time passes only when wait() advances
 * the fake timers, so gesture deadlines fire exactly where a test calls it. cleanup() destroys the
 * region and prints the sink's log only when the test failed.
 */
#include "fake_timers.h"
#include "raw_touch_gesture_detector_region.h"
#include "recording_touch_sink.h"
#include "touch_gesture_model.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTouchDevice>

namespace {

// Expected pinch lines as the sink records sendPointer: scale500 follows a spread that widens from
// 200 to 300 pixels, scale250 one that widens from 200 to 250, and scale0 comes when the pinch
// ends.
const QString scale500 = QStringLiteral(R"(pointer {"k":"touch","v":{"t":"scale","v":500}})");
const QString scale250 = QStringLiteral(R"(pointer {"k":"touch","v":{"t":"scale","v":250}})");
const QString scale0 = QStringLiteral(R"(pointer {"k":"touch","v":{"t":"scale","v":0}})");

} // namespace

class TestTouchRegion : public QObject {
    Q_OBJECT

    QTouchDevice* screen_ = nullptr;
    std::shared_ptr<RecordingTouchSink> sink_;
    std::shared_ptr<FakeTimers> timers_;
    std::unique_ptr<RawTouchGestureDetectorRegion> region_;

    // Each call starts a new touch sequence on the region; QTest commits it when the temporary
    // goes, so one chained press/release statement is one touch event.
    QTest::QTouchEventSequence touch() { return QTest::touchEvent(region_.get(), screen_); }
    void wait(int ms) { timers_->advance(ms); }
    QWidget* w() { return region_.get(); }
    // Press and release are two events with no wait between them, so the tap lasts zero time on
    // the fake clock.
    void tapAt(QPoint p)
    {
        touch().press(0, p, w());
        touch().release(0, p, w());
    }
    // Moves the touch points by (dx, dy) in `steps` events, all at once.
    void dragAll(QList<QPoint>& at, QPoint by, int steps)
    {
        // Step i puts every point at its start plus i/steps of the offset, e.g. by (100,0) in 10
        // steps moves to +10, +20, ... +100; `at` is then updated so later releases and drags
        // start where the fingers ended.
        for (int i = 1; i <= steps; ++i) {
            auto seq = touch();
            for (int id = 0; id < at.size(); ++id)
                seq.move(id, at[id] + by * i / steps, w());
            seq.commit();
        }
        for (QPoint& p : at)
            p += by;
    }

private slots:
    void initTestCase() { screen_ = QTest::createTouchDevice(QTouchDevice::TouchScreen); }

    void init()
    {
        sink_ = std::make_shared<RecordingTouchSink>();
        timers_ = std::make_shared<FakeTimers>();
        region_ = std::make_unique<RawTouchGestureDetectorRegion>(sink_, timers_);
        region_->resize(800, 600);
        // Waiting for exposure before any touch, so the region's window is mapped when the first
        // event is delivered.
        region_->show();
        QVERIFY(QTest::qWaitForWindowExposed(region_.get()));
    }
    void cleanup()
    {
        region_.reset();
        if (QTest::currentTestFailed())
            qInfo().noquote() << sink_->log.join(" | ");
    }

    void oneTapIsOneClick_data()
    {
        QTest::addColumn<int>("heldMs");
        QTest::newRow("quick") << 0;
        // 150 ms is past the tap deadline: the rest itself sends the left down, yet the lift must
        // still make exactly one click.
        QTest::newRow("resting past the tap deadline") << 150;
    }
    void oneTapIsOneClick()
    {
        QFETCH(int, heldMs);
        touch().press(0, {100, 120}, w());
        wait(heldMs);
        touch().release(0, {100, 120}, w());
        wait(400);
        // filter keeps every line containing "tap", so exactly one down/up pair and no "tap left"
        // may appear; the cursor move just before the up puts the release at the touch point.
        QCOMPARE(sink_->log.filter("tap"), (QStringList {"tapDown left", "tapUp left"}));
        QCOMPARE(sink_->log.last(), QStringLiteral("tapUp left"));
        QCOMPARE(sink_->log.at(sink_->log.size() - 2), QStringLiteral("move 100,120"));
    }

    void doubleTapIsTwoClicks()
    {
        tapAt({100, 100});
        wait(100);
        tapAt({110, 100});
        wait(400);
        // Both taps are sent only after all the cursor moves, as two separate "tap left" lines
        // rather than down/up pairs, once the 400 ms wait has passed.
        QCOMPARE(sink_->log, (QStringList {"move 100,100", "move 110,100", "move 110,100", "tap left", "tap left"}));
    }

    void longPressIsARightClickAndItsLiftALeftUp()
    {
        touch().press(0, {200, 150}, w());
        wait(600);
        touch().release(0, {200, 150}, w());
        wait(400);
        // The 600 ms hold sends a left down after the tap deadline and later a right tap while
        // that button is still down; only the lift sends "tapUp left".
        QCOMPARE(sink_->log, (QStringList {"move 200,150", "move 200,150", "tapDown left", "move 200,150", "tap right", "tapUp left"}));
    }

    void twoFingerTapIsARightClick()
    {
        touch().press(0, {100, 100}, w()).press(1, {150, 100}, w());
        wait(50);
        touch().release(0, {100, 100}, w()).release(1, {150, 100}, w());
        wait(400);
        // Two fingers give one move, to the first finger's point, and a single right tap.
        QCOMPARE(sink_->log, (QStringList {"move 100,100", "tap right"}));
    }

    void oneFingerDragIsALeftDrag()
    {
        QList<QPoint> at {{100, 100}};
        touch().press(0, at[0], w());
        dragAll(at, {100, 0}, 10);
        touch().release(0, at[0], w());
        wait(400);
        // Once the drag is recognised the button goes down, the cursor jumps to 140,100, and each
        // later 10-pixel step becomes one "pan 10,0"; the lift sends the left up.
        QStringList expected {"move 100,100", "mouse down left", "move 140,100"};
        for (int i = 0; i < 7; ++i)
            expected << "pan 10,0";
        expected << "mouse up left";
        QCOMPARE(sink_->log, expected);
    }

    void pinchSendsItsScaleFromWhereItStarts()
    {
        touch().press(0, {100, 300}, w()).press(1, {300, 300}, w());
        // stationary(0) keeps finger 0 in the event unmoved, so moving finger 1 alone widens the
        // spread from 200 to 300 pixels.
        touch().stationary(0).move(1, {400, 300}, w());
        touch().release(0, {100, 300}, w()).stationary(1);
        touch().release(1, {400, 300}, w());
        // mid(1) skips the first line, the cursor placement; lifting one finger sends scale 0 and
        // lifting the last one a left up.
        QCOMPARE(sink_->log.mid(1), (QStringList {scale500, scale0, "mouse up left"}));
        // The 300 ms pause lets the first gesture's timers run out; the second pinch must start
        // its scale from its own starting spread, not from where the first one ended.
        wait(300);
        sink_->log.clear();
        touch().press(0, {100, 300}, w()).press(1, {300, 300}, w());
        touch().stationary(0).move(1, {350, 300}, w());
        QCOMPARE(sink_->log.mid(1), QStringList {scale250});
        touch().release(0, {100, 300}, w()).release(1, {350, 300}, w());
        QCOMPARE(sink_->leftHeld(), 0);
    }

    void threeFingersScroll_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QList<int>>("stepsAt");
        // After the 40-pixel drag that makes the gesture, a Windows peer gets "scroll -1" at the
        // 5th and 10th pixel, one step per five pixels; an Android peer gets no scroll lines at
        // all.
        QTest::newRow("upwards") << "Windows" << QList<int> {5, 10};
        QTest::newRow("Android peer") << "Android" << QList<int> {};
    }
    void threeFingersScroll()
    {
        QFETCH(QString, platform);
        QFETCH(QList<int>, stepsAt);
        sink_->platform = platform;
        QList<QPoint> at {{100, 400}, {150, 400}, {200, 400}};
        touch().press(0, at[0], w()).press(1, at[1], w()).press(2, at[2], w());
        // Far enough to be a drag at all, then ten pixels upwards.
        dragAll(at, {0, -40}, 1);
        sink_->log.clear();
        QList<int> seen;
        for (int px = 1; px <= 10; ++px) {
            dragAll(at, {0, -1}, 1);
            for (const QString& line : sink_->log) {
                // Every line sent in between must be a single "scroll -1", and each one records
                // the pixel count at which it came.
                QCOMPARE(line, QStringLiteral("scroll -1"));
                seen << px;
            }
            sink_->log.clear();
        }
        QCOMPARE(seen, stepsAt);
        touch().release(0, at[0], w()).release(1, at[1], w()).release(2, at[2], w());
    }

    void mouseSendsNothingFromHere()
    {
        auto* child = new QLabel("view");
        region_->setChild(child);
        // A double click, a long press, a drag and a right click with the mouse on the child must
        // all send nothing, while the model still notes the mouse as the last device.
        QTest::mouseClick(child, Qt::LeftButton, {}, {100, 100});
        wait(50);
        QTest::mouseClick(child, Qt::LeftButton, {}, {100, 100});
        wait(400);
        QTest::mousePress(child, Qt::LeftButton, {}, {100, 100});
        wait(600);
        QTest::mouseMove(child, {200, 100});
        QTest::mouseRelease(child, Qt::LeftButton, {}, {200, 100});
        QTest::mouseClick(child, Qt::RightButton, {}, {100, 100});
        wait(400);
        QCOMPARE(sink_->log, QStringList {});
        QVERIFY(!region_->model().anyPointerDown());
        QCOMPARE(region_->model().lastDeviceKind(), std::optional(PointerDeviceKind::mouse));
    }

    void panThatGainsAThirdFingerLetsTheButtonGo()
    {
        QList<QPoint> at {{100, 300}};
        touch().press(0, at[0], w());
        // Sixty pixels in three steps make a one-finger drag that holds the left button.
        dragAll(at, {60, 0}, 3);
        QCOMPARE(sink_->leftHeld(), 1);
        // Two more fingers join while the first stays put; the upward drag that follows must let
        // the held button go.
        touch().stationary(0).press(1, {300, 300}, w()).press(2, {400, 300}, w());
        at << QPoint(300, 300) << QPoint(400, 300);
        dragAll(at, {0, -60}, 6);
        QCOMPARE(sink_->leftHeld(), 0);
        QVERIFY(sink_->log.contains("mouse up left"));
        touch().release(0, at[0], w()).release(1, at[1], w()).release(2, at[2], w());
        QCOMPARE(sink_->leftHeld(), 0);
    }

    void vanishedTouchesLeaveNoButtonHeld()
    {
        touch().press(0, {100, 100}, w());
        wait(150);
        QCOMPARE(sink_->leftHeld(), 1);
        // TouchCancel is sent directly, as when the system drops the touches; it must release the
        // left button that the 150 ms rest pressed.
        QTouchEvent cancel(QEvent::TouchCancel, screen_);
        QApplication::sendEvent(region_.get(), &cancel);
        QCOMPARE(sink_->leftHeld(), 0);
        QVERIFY(!region_->model().anyPointerDown());
        // The recognisers start afresh: the next tap is one click.
        sink_->log.clear();
        tapAt({50, 50});
        wait(400);
        QCOMPARE(sink_->log, (QStringList {"move 50,50", "move 50,50", "tapDown left", "move 50,50", "tapUp left"}));
    }

    void twoFingersAfterARestLetTheTapGo()
    {
        touch().press(0, {100, 100}, w());
        wait(150);
        // The rest has already sent a left down; a second finger must release it, and the pair
        // still ends as a right tap.
        touch().stationary(0).press(1, {150, 100}, w());
        QCOMPARE(sink_->leftHeld(), 0);
        touch().release(0, {100, 100}, w()).release(1, {150, 100}, w());
        wait(400);
        QCOMPARE(sink_->log.last(), QStringLiteral("tap right"));
        QCOMPARE(sink_->leftHeld(), 0);
    }

    void closedSessionGetsNothing()
    {
        // With the session closed, neither the tap nor the pinch may send anything.
        sink_->open = false;
        tapAt({100, 100});
        wait(400);
        touch().press(0, {100, 300}, w()).press(1, {300, 300}, w());
        touch().stationary(0).move(1, {400, 300}, w());
        touch().release(0, {100, 300}, w()).release(1, {400, 300}, w());
        wait(400);
        QCOMPARE(sink_->log, QStringList {});
    }
};

QTEST_MAIN(TestTouchRegion)
#include "test_touch_region.moc"
