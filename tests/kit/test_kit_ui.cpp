// The UI side of the kit against a channel that records what it is sent.
#include "await_task.h"
#include "desktop_multi_window.h"
#include "kit_error.h"
#include "multi_window_listener.h"
#include "sub_window_drag_to_resize_area.h"

#include <QTest>

#include <functional>

namespace {

// One call as the channel received it, kept so that tests can check the channel, the method and
// the arguments afterwards.
struct Sent {
    QString channel;
    QString method;
    QVariant arguments;
};

// Stands in for the real channel: invoke appends every outgoing call to sent and replies with
// whatever answer returns, and deliver plays a call coming in from outside through the handler
// that the code under test installed.
class RecordingChannel : public KitChannel {
public:
    QList<Sent> sent;
    // Tests replace this per case, and it may throw to act out a failing channel; the default
    // replies with a null QVariant.
    std::function<QVariant(const Sent&)> answer = [](const Sent&) { return QVariant(); };
    IncomingHandler handler;

    // The call is recorded before answer runs, so a throwing answer still leaves its call in sent,
    // and the exception leaves through the returned task.
    QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant arguments) override
    {
        const Sent s {channel, method, arguments};
        sent.push_back(s);
        co_return answer(s);
    }
    void setIncomingHandler(IncomingHandler h) override { handler = std::move(h); }

    // Runs the stored handler to completion and returns its reply. The tests set a method handler
    // through DesktopMultiWindow before calling this.
    QVariant deliver(const QString& method, const QVariant& arguments)
    {
        return testing::await(handler(method, arguments));
    }
};

// Builds {"arguments": {"eventName": name}}, the shape the onEvent deliveries in these tests
// carry.
QVariantMap eventCall(const QString& name)
{
    return {{QStringLiteral("arguments"), QVariantMap {{QStringLiteral("eventName"), name}}}};
}

// Appends "name:kind" entries to a log shared by several listeners, so tests can check how
// deliveries to different listeners interleave. The log is not owned and must outlive the
// listener.
class RecordingListener : public MultiWindowListener {
public:
    explicit RecordingListener(QString name, QStringList* log) :
        name_(std::move(name)), log_(log) { }
    // Runs after the generic event is logged, letting a test change the listener list in the
    // middle of a delivery.
    std::function<void()> onAny;
    void onWindowEvent(const QString& e) override
    {
        *log_ << name_ + ":event:" + e;
        if (onAny)
            onAny();
    }
    void onWindowClose() override { *log_ << name_ + ":close"; }
    void onWindowFocus() override { *log_ << name_ + ":focus"; }
    void onWindowEnterFullScreen() override { *log_ << name_ + ":enter-full-screen"; }
    void onWindowResized() override { *log_ << name_ + ":resized"; }

private:
    QString name_;
    QStringList* log_;
};

} // namespace

// Needed so that QTest data columns and QFETCH can carry this enum.
Q_DECLARE_METATYPE(SubWindowResizeEdge)

class TestKitUi : public QObject {
    Q_OBJECT
    RecordingChannel channel_;

private slots:
    // Runs before each test function, so recordings and the answer from an earlier test never leak
    // into the next one.
    void init()
    {
        channel_.sent.clear();
        channel_.answer = [](const Sent&) { return QVariant(); };
        DesktopMultiWindow::setChannelForTesting(&channel_);
    }
    // Unhooks the channel so that nothing reaches it through DesktopMultiWindow between tests.
    void cleanup() { DesktopMultiWindow::setChannelForTesting(nullptr); }

    // Id 0 is dropped from the answer, a null answer gives an empty list, and in the "texts" row
    // "7" turns into 7 while 0.0 counts as 0 and is dropped.
    void subWindowIdsLeaveOutTheMainWindow_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("with 0") << QVariant(QVariantList {0, 3, 5}) << QList<int> {3, 5};
        QTest::newRow("nothing") << QVariant() << QList<int> {};
        QTest::newRow("texts") << QVariant(QVariantList {"7", 0.0}) << QList<int> {7};
    }

    void subWindowIdsLeaveOutTheMainWindow()
    {
        QFETCH(QVariant, answer);
        QFETCH(QList<int>, ids);
        channel_.answer = [answer](const Sent&) { return answer; };
        QCOMPARE(testing::await(DesktopMultiWindow::getAllSubWindowIds()), ids);
        QCOMPARE(channel_.sent.value(0).channel, multiWindowChannel);
    }

    void subWindowIdsNeverFail()
    {
        // The channel fails with kNoService here, yet the expected result is an empty list rather
        // than an error.
        channel_.answer = [](const Sent&) -> QVariant { throw KitError(KitError::kNoService, "down"); };
        QCOMPARE(testing::await(DesktopMultiWindow::getAllSubWindowIds()), QList<int> {});
    }

    // The JSON text is passed on unchanged as the arguments, and the answered number becomes the
    // controller's id. A null answer must end in a KitError.
    void createWindowNeedsAnId()
    {
        channel_.answer = [](const Sent&) { return QVariant(4); };
        QCOMPARE(testing::await(DesktopMultiWindow::createWindow("{\"type\":1}"))->windowId(), 4);
        QCOMPARE(channel_.sent.value(0).arguments.toString(), QStringLiteral("{\"type\":1}"));
        channel_.answer = [](const Sent&) { return QVariant(); };
        QVERIFY_EXCEPTION_THROWN(testing::await(DesktopMultiWindow::createWindow("{}")), KitError);
    }

    // The target id and the payload travel together in one map on the window message channel,
    // under the keys targetWindowId and arguments.
    void invokeMethodAddressesTheTarget()
    {
        channel_.answer = [](const Sent&) { return QVariant(QStringLiteral("ok")); };
        QCOMPARE(testing::await(DesktopMultiWindow::invokeMethod(3, "active_session", "123")).toString(),
                 QStringLiteral("ok"));
        const Sent s = channel_.sent.value(0);
        QCOMPARE(s.channel, windowMessageChannel);
        QCOMPARE(s.method, QStringLiteral("active_session"));
        QCOMPARE(s.arguments.toMap().value("targetWindowId").toInt(), 3);
        QCOMPARE(s.arguments.toMap().value("arguments").toString(), QStringLiteral("123"));
    }

    // Each sides string spells top, bottom, right, left as bits. For example, topLeft gives
    // "1001": top and left are set, bottom and right are not.
    void resizingNamesItsSides_data()
    {
        QTest::addColumn<SubWindowResizeEdge>("edge");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sides"); // top bottom right left
        QTest::newRow("topLeft") << SubWindowResizeEdge::topLeft << "topLeft"
                                 << "1001";
        QTest::newRow("bottomRight") << SubWindowResizeEdge::bottomRight << "bottomRight"
                                     << "0110";
        QTest::newRow("top") << SubWindowResizeEdge::top << "top"
                             << "1000";
        QTest::newRow("left") << SubWindowResizeEdge::left << "left"
                              << "0001";
        QTest::newRow("topRight") << SubWindowResizeEdge::topRight << "topRight"
                                  << "1010";
        QTest::newRow("bottomLeft") << SubWindowResizeEdge::bottomLeft << "bottomLeft"
                                    << "0101";
    }

    void resizingNamesItsSides()
    {
        QFETCH(SubWindowResizeEdge, edge);
        QFETCH(QString, name);
        QFETCH(QString, sides);
        channel_.answer = [](const Sent&) { return QVariant(true); };
        QVERIFY(testing::await(WindowController::fromWindowId(2)->startResizing(edge)));
        const QVariantMap m = channel_.sent.value(0).arguments.toMap();
        QCOMPARE(channel_.sent.value(0).method, QStringLiteral("startResizing"));
        QCOMPARE(m.value("windowId").toInt(), 2);
        QCOMPARE(m.value("resizeEdge").toString(), name);
        // A bool becomes "1" or "0" through QString::number, so four flags build one string to
        // compare against the sides column.
        const QString got = QString::number(m.value("top").toBool()) + QString::number(m.value("bottom").toBool())
            + QString::number(m.value("right").toBool()) + QString::number(m.value("left").toBool());
        QCOMPARE(got, sides);
    }

    // getFrame is answered as x, y, width, height. In QRectF terms the bottom right is (10+300,
    // 20+200) = (310, 220). setFrame sends the same rectangle back as left, top, width, height.
    void framesTravelAsLeftTopWidthHeight()
    {
        channel_.answer = [](const Sent& s) -> QVariant {
            if (s.method == QLatin1String("getFrame"))
                return QVariantMap {{"x", 10.0}, {"y", 20.0}, {"width", 300.0}, {"height", 200.0}};
            return {};
        };
        auto w = WindowController::fromWindowId(7);
        const QRectF frame = testing::await(w->getFrame());
        QCOMPARE(frame.topLeft(), QPointF(10, 20));
        QCOMPARE(frame.bottomRight(), QPointF(310, 220));
        testing::await(w->setFrame(frame));
        // Entry 1 is the setFrame call, because entry 0 was getFrame.
        const QVariantMap m = channel_.sent.value(1).arguments.toMap();
        QCOMPARE(m, (QVariantMap {{"windowId", 7}, {"left", 10.0}, {"top", 20.0}, {"width", 300.0}, {"height", 200.0}}));
    }

    // show sends the bare id as its arguments. The other calls wrap the id into a map, where
    // setPreventClose uses its own name as the key.
    void controlCallsCarryTheWindowId()
    {
        auto w = WindowController::fromWindowId(9);
        testing::await(w->show());
        testing::await(w->setPreventClose(true));
        testing::await(w->setTitle("x"));
        QCOMPARE(channel_.sent.value(0).arguments, QVariant(9));
        QCOMPARE(channel_.sent.value(1).arguments.toMap(),
                 (QVariantMap {{"setPreventClose", true}, {"windowId", 9}}));
        QCOMPARE(channel_.sent.value(2).arguments.toMap(), (QVariantMap {{"windowId", 9}, {"title", "x"}}));
        // A missing answer reads as not maximised.
        QVERIFY(!testing::await(w->isMaximized()));
    }

    // The incoming map is split: fromWindowId goes to the handler's second parameter, the inner
    // arguments go into the call, and the method name and the handler's reply pass through
    // unchanged.
    void incomingCallsReachTheHandler()
    {
        int from = -1;
        QVariant args;
        DesktopMultiWindow::setMethodHandler([&](MethodCall call, int fromWindowId) -> QCoro::Task<QVariant> {
            from = fromWindowId;
            args = call.arguments;
            co_return QVariant(call.method + "!");
        });
        const QVariant r = channel_.deliver("get_remote_list", QVariantMap {{"fromWindowId", 4}, {"arguments", "a"}});
        QCOMPARE(r.toString(), QStringLiteral("get_remote_list!"));
        QCOMPARE(from, 4);
        QCOMPARE(args.toString(), QStringLiteral("a"));
    }

    // Listeners hear each event in the order they were added, first as a generic event and then as
    // the matching callback. "docked" matches no callback, so it gives only the generic entry.
    void windowEventsReachListenersInOrder()
    {
        DesktopMultiWindow::setMethodHandler([](MethodCall, int) -> QCoro::Task<QVariant> { co_return QVariant(); });
        QStringList log;
        RecordingListener a("a", &log), b("b", &log);
        DesktopMultiWindow::addListener(&a);
        DesktopMultiWindow::addListener(&b);
        channel_.deliver("onEvent", eventCall("close"));
        channel_.deliver("onEvent", eventCall("enter-full-screen"));
        channel_.deliver("onEvent", eventCall("docked"));
        QCOMPARE(log, (QStringList {"a:event:close", "a:close", "b:event:close", "b:close", "a:event:enter-full-screen", "a:enter-full-screen", "b:event:enter-full-screen", "b:enter-full-screen", "a:event:docked", "b:event:docked"}));
        // The listeners are locals, so they are removed before they go out of scope.
        DesktopMultiWindow::removeListener(&a);
        DesktopMultiWindow::removeListener(&b);
    }

    // Listener a removes b while "focus" is being delivered. The log shows that neither b nor c
    // hears it, but a still gets its own focus callback.
    void removingALaterListenerStopsTheDelivery()
    {
        DesktopMultiWindow::setMethodHandler([](MethodCall, int) -> QCoro::Task<QVariant> { co_return QVariant(); });
        QStringList log;
        RecordingListener a("a", &log), b("b", &log), c("c", &log);
        a.onAny = [&] { DesktopMultiWindow::removeListener(&b); };
        DesktopMultiWindow::addListener(&a);
        DesktopMultiWindow::addListener(&b);
        DesktopMultiWindow::addListener(&c);
        channel_.deliver("onEvent", eventCall("focus"));
        QCOMPARE(log, (QStringList {"a:event:focus", "a:focus"}));
        DesktopMultiWindow::removeListener(&a);
        DesktopMultiWindow::removeListener(&c);
    }

    // Double-clicking the top or bottom strip maximises the window, while left and the corners do
    // not.
    void resizeStripsStartResizingAndMaximiseOnlyFromTopAndBottom_data()
    {
        QTest::addColumn<SubWindowResizeEdge>("edge");
        QTest::addColumn<bool>("maximises");
        QTest::newRow("top") << SubWindowResizeEdge::top << true;
        QTest::newRow("bottom") << SubWindowResizeEdge::bottom << true;
        QTest::newRow("left") << SubWindowResizeEdge::left << false;
        QTest::newRow("topLeft") << SubWindowResizeEdge::topLeft << false;
    }

    void resizeStripsStartResizingAndMaximiseOnlyFromTopAndBottom()
    {
        QFETCH(SubWindowResizeEdge, edge);
        QFETCH(bool, maximises);
        auto* content = new QWidget;
        // The 5 is the window id that startResizing must carry, and 4.0 is the edge size, the same
        // value setEdgeSize changes later.
        SubWindowDragToResizeArea area(5, content, 4.0);
        area.resize(200, 100);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        DragToResizeEdge* strip = area.strip(edge);
        QVERIFY(strip->isVisible());
        QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(1, 1));
        QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(1, 1));
        // The call arrives after the event loop runs, so this polls until it does.
        QTRY_VERIFY(!channel_.sent.isEmpty());
        QCOMPARE(channel_.sent.value(0).method, QStringLiteral("startResizing"));
        QCOMPARE(channel_.sent.value(0).arguments.toMap().value("windowId").toInt(), 5);
        // Cleared so that only calls caused by the double-click are counted below.
        channel_.sent.clear();
        QTest::mouseDClick(strip, Qt::LeftButton, {}, QPoint(1, 1));
        auto maximised = [&] {
            for (const Sent& s : channel_.sent)
                if (s.method == QLatin1String("maximize"))
                    return true;
            return false;
        };
        if (maximises) {
            QTRY_VERIFY(maximised());
        } else {
            // Gives any late maximize call 50 ms to arrive before asserting that none came.
            QTest::qWait(50); // nothing may follow
            QVERIFY(!maximised());
        }
        // The strips lie over the content, so the content still fills the whole 200 by 100 area.
        QCOMPARE(content->geometry(), QRect(0, 0, 200, 100));
    }

    void zeroEdgeTakesNoRoom()
    {
        // With an edge size of 0, no strip is shown.
        SubWindowDragToResizeArea area(5, new QWidget, 0.0);
        area.resize(200, 100);
        area.show();
        // Walks the eight edges as enum values 0 to 7.
        for (int i = 0; i < 8; ++i)
            QVERIFY(!area.strip(static_cast<SubWindowResizeEdge>(i))->isVisible());
        area.setEdgeSize(1.0);
        QVERIFY(area.strip(SubWindowResizeEdge::left)->isVisible());
        // A 1-pixel left strip spans y from 1 to 98, height 100 - 1 - 1, leaving the corner pixels
        // at the top and bottom.
        QCOMPARE(area.strip(SubWindowResizeEdge::left)->geometry(), QRect(0, 1, 1, 98));
    }
};

QTEST_MAIN(TestKitUi)
#include "test_kit_ui.moc"
