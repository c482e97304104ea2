/*
 * Drives StateGlobal through Qt Test cases over a fake window port that logs each request as text
 * and answers at once. Each case first clears the instance context. It then checks the defaults,
 * the values that follow full screen and maximize changes, which requests reach the port and in
 * what order, and the reset of stored resolution choices.
 */
#include <QTest>

#include "instance_context.h"
#include "state_global.h"

namespace {

// Records what StateGlobal asks of the window kit; completes requests at once.
class FakeWindowPort : public StateGlobal::WindowPort {
public:
    // Requests in the order they were made, formatted so a case can compare the whole list with
    // one QCOMPARE.
    QStringList calls;
    // The frame that getFrame hands back. The nudge case expects setFrame to send it back one
    // larger each way, so 300x200 becomes 301x201 at the same 10,20 corner.
    QRectF frame {10, 20, 300, 200};
    void setFullscreen(int id, bool fs, std::function<void()> done) override
    {
        calls << QStringLiteral("setFullscreen %1 %2").arg(id).arg(fs);
        // Finishing inside the call lets a case check the full screen state right after
        // setFullscreen returns, with no turn of the event loop.
        done();
    }
    void getFrame(int id, std::function<void(QRectF)> result) override
    {
        calls << QStringLiteral("getFrame %1").arg(id);
        result(frame);
    }
    void setFrame(int id, QRectF f) override
    {
        calls << QStringLiteral("setFrame %1 %2,%3 %4x%5").arg(id).arg(f.left()).arg(f.top()).arg(f.width()).arg(f.height());
    }
};

} // namespace

class TestStateGlobal : public QObject {
    Q_OBJECT
private slots:
    // Each case starts outside any session window.
    void init() { setInstanceContext({}); }

    void defaults()
    {
        StateGlobal s;
        // With the empty context set by init, no kit window id is known, so it reads -1.
        QCOMPARE(instanceContext().kitWindowId(), -1);
        QVERIFY(!s.fullscreen());
        QVERIFY(s.showTabBar.value());
        QCOMPARE(s.resizeEdgeSize.value(), 1.0);
        QCOMPARE(s.windowBorderWidth.value(), 1.0);
        QCOMPARE(s.tabBarHeight(), 28.0);
        QCOMPARE(svcStatusName(s.svcStatus.value()), QString("SvcStatus.notReady"));
    }

    void fullscreenRoundTripNudgesFrame()
    {
        InstanceContext sessionWindow;
        sessionWindow.windowId = 3;
        setInstanceContext(sessionWindow);
        auto port = std::make_shared<FakeWindowPort>();
        StateGlobal s(port);

        s.setFullscreen(true);
        QVERIFY(s.fullscreen());
        QVERIFY(!s.showTabBar.value());
        QCOMPARE(s.resizeEdgeSize.value(), 0.0);
        QCOMPARE(s.windowBorderWidth.value(), 0.0);
        QCOMPARE(s.tabBarHeight(), 0.0);
        // Entering full screen sends only this one request, with the flag printed as 1.
        QCOMPARE(port->calls, QStringList {"setFullscreen 3 1"});

        s.setFullscreen(false);
        QCOMPARE(s.tabBarHeight(), 28.0);
        QCOMPARE(s.resizeEdgeSize.value(), 1.0);
        // The nudge comes on the next turn of the loop.
        QCOMPARE(port->calls.size(), 2);
        // QTRY_COMPARE runs the event loop until the two later requests arrive or its timeout
        // passes.
        QTRY_COMPARE(port->calls.size(), 4);
        QCOMPARE(port->calls[2], QString("getFrame 3"));
        QCOMPARE(port->calls[3], QString("setFrame 3 10,20 301x201"));
    }

    void sameFullscreenValueDoesNothing()
    {
        auto port = std::make_shared<FakeWindowPort>();
        StateGlobal s(port);
        s.setFullscreen(true);
        // Static because the lambda given to qInstallMessageHandler must capture nothing to become
        // a plain function pointer.
        static QStringList lines;
        lines.clear();
        auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
        s.setFullscreen(true);
        // The old handler is restored before the checks, so a failing check is reported as usual.
        qInstallMessageHandler(previous);
        QVERIFY(lines.isEmpty());
        // Only the first setFullscreen(true) reached the port; the repeat sent nothing.
        QCOMPARE(port->calls.size(), 1);
    }

    void procWndFalseOnlyChangesState()
    {
        auto port = std::make_shared<FakeWindowPort>();
        StateGlobal s(port);
        // False as the second argument changes the state without asking the port.
        s.setFullscreen(true, false);
        QVERIFY(s.fullscreen());
        QVERIFY(port->calls.isEmpty());
    }

    void maximizeRules()
    {
        StateGlobal s;
        s.setMaximized(true);
        QVERIFY(s.isMaximized.value());
        QCOMPARE(s.resizeEdgeSize.value(), 0.0);
        QCOMPARE(s.windowBorderWidth.value(), 0.0);

        // Leaving full screen in a maximized window keeps the edge at 0.
        s.setFullscreen(true, false);
        s.setMaximized(false); // ignored while full screen
        QVERIFY(s.isMaximized.value());
        s.setFullscreen(false, false);
        // The window is still maximized, so the edge stays 0 while the border returns to 1.
        QCOMPARE(s.resizeEdgeSize.value(), 0.0);
        QCOMPARE(s.windowBorderWidth.value(), 1.0);

        // Same value still sets the border width.
        s.setMaximized(true);
        QCOMPARE(s.windowBorderWidth.value(), 0.0);
        s.setMaximized(false);
        QCOMPARE(s.resizeEdgeSize.value(), 1.0);
        QCOMPARE(s.windowBorderWidth.value(), 1.0);
    }

    void resetResolutionChoices()
    {
        StateGlobal s;
        s.lastResolutionGroupValues["p1"][0] = QString("1920x1080");
        s.resetLastResolutionGroupValues("p1");
        // The key stays in the map with an empty value rather than being erased.
        QVERIFY(s.lastResolutionGroupValues.count("p1"));
        QVERIFY(s.lastResolutionGroupValues["p1"].empty());
    }
};

QTEST_GUILESS_MAIN(TestStateGlobal)
#include "test_state_global.moc"
