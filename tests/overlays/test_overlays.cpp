// The layers over a remote view, offscreen: the chat window's drag and its
// hold on the view below, the quality panel, the mobile actions.
#include "blockable_overlay.h"
#include "blockable_overlay_state.h"
#include "chat_model.h"
#include "custom_app_bar.h"
#include "draggable_chat_window.h"
#include "draggable_mobile_actions.h"
#include "quality_core_port.h"
#include "quality_monitor.h"
#include "quality_monitor_model.h"

#include "await_task.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

namespace {

// The remote view: counts the presses that reach it.
class CountingView : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        ++presses;
        // Accepting stops the press here, so the count is of presses that reached the view.
        e->accept();
    }
};

// The pointer at a screen position, as the widget under it gets it (the
// widget moves while it is dragged).
void send(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons)
{
    // The local position is computed afresh from the target's current place, because the bar moves
    // with the drag. Press and release name the left button as the one that changed; a move names
    // none, and buttons carries what is held.
    QMouseEvent e(type, QPointF(target->mapFromGlobal(global)), QPointF(global),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    // Sent straight to the target, skipping the hit-testing that clickAt goes through.
    QCoreApplication::sendEvent(target, &e);
}

class ShownCore : public QualityCorePort {
public:
    QCoro::Task<std::optional<bool>> showQualityMonitor(QUuid) override { co_return true; }
};

// A user's click at a point of the window, delivered to what lies there.
void clickAt(QWidget* window, QPoint at)
{
    // Going through the window handle lets Qt deliver the click to whichever child lies at the
    // point, so a blocking layer gets the chance to take it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

} // namespace

class TestOverlays : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void chatWindowDragIsClamped_data();
    void chatWindowDragIsClamped();
    void activeChatWindowSwallowsOneClick();
    void closeButtonFreesTheView();
    void emptyQualityPanel();
    void qualityPanelFollowsTheModel();
    void mobileActions();

private:
    std::unique_ptr<ChatModel> chat_;
    std::shared_ptr<BlockableOverlayState> state_;
    std::unique_ptr<BlockableOverlay> overlay_;
    // Handed to the overlay in init and never deleted by the test itself.
    CountingView* view_ = nullptr;
};

void TestOverlays::init()
{
    chat_ = std::make_unique<ChatModel>(QUuid::createUuid(), ChatModel::Services {});
    state_ = std::make_shared<BlockableOverlayState>(false);
    view_ = new CountingView;
    overlay_ = std::make_unique<BlockableOverlay>(view_, state_);
    state_->bindChat(chat_.get());
    overlay_->resize(800, 600);
    overlay_->show();
    // Clicks sent through the window handle need the window to be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(overlay_.get()));
}

void TestOverlays::cleanup()
{
    // The overlay goes first, while the model and state it was built with and bound to still
    // exist.
    overlay_.reset();
    chat_.reset();
    state_.reset();
    // Lets events posted during teardown run before the next test's init.
    QCoreApplication::processEvents();
}

void TestOverlays::chatWindowDragIsClamped_data()
{
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<QPoint>("position");
    // The window starts at (20, 80), 320 × 400, in an 800 × 600 overlay, so (20 + 100, 80 + 20) =
    // (120, 100) needs no clamping.
    QTest::newRow("within the window") << QPoint(100, 20) << QPoint(120, 100);
    // x can be at most 800 − 320 = 480; a leftward drag stops at 0.
    QTest::newRow("past the right edge") << QPoint(2000, 0) << QPoint(480, 80);
    QTest::newRow("past the left edge") << QPoint(-300, 0) << QPoint(0, 80);
    // y can be at most 600 − 400 = 200.
    QTest::newRow("past the bottom") << QPoint(0, 900) << QPoint(20, 200);
}

void TestOverlays::chatWindowDragIsClamped()
{
    QFETCH(QPoint, drag);
    QFETCH(QPoint, position);
    chat_->showChatWindowOverlay(std::nullopt);
    DraggableChatWindow* window = state_->chatWindow();
    QVERIFY(window);
    QCOMPARE(window->geometry(), QRect(20, 80, 320, 400));
    // The drag handle is the bar inside the chat window's app bar.
    auto* bar = window->findChild<CustomAppBar*>()->bar();
    // Two steps, as a pointer moves.
    const QPoint start = bar->mapToGlobal(QPoint(50, 10));
    send(bar, QEvent::MouseButtonPress, start, Qt::LeftButton);
    send(bar, QEvent::MouseMove, start + drag / 2, Qt::LeftButton);
    send(bar, QEvent::MouseMove, start + drag, Qt::LeftButton);
    // The release is sent with no buttons held, ending the drag at the last point.
    send(bar, QEvent::MouseButtonRelease, start + drag, Qt::NoButton);
    QCOMPARE(window->pos(), position);
}

void TestOverlays::activeChatWindowSwallowsOneClick()
{
    chat_->showChatWindowOverlay(std::nullopt);
    DraggableChatWindow* window = state_->chatWindow();
    QVERIFY(window && window->isVisible());
    // A newly shown chat window is active and holds the view below it.
    QVERIFY(state_->middleBlocked());
    QCOMPARE(window->titleText(), QStringLiteral("-"));
    QCOMPARE(window->titleOpacity(), 1.0);

    // Outside the chat window: the first click only frees the view.
    clickAt(overlay_.get(), QPoint(600, 300));
    QCOMPARE(view_->presses, 0);
    QVERIFY(!state_->middleBlocked());
    QVERIFY(!chat_->isWindowFocus());
    // Inactive, the title fades to 0.4.
    QCOMPARE(window->titleOpacity(), 0.4);
    // The second reaches the view.
    clickAt(overlay_.get(), QPoint(600, 300));
    QCOMPARE(view_->presses, 1);

    // A press on the chat window makes it active and holds the view again.
    clickAt(overlay_.get(), QPoint(200, 300));
    QVERIFY(chat_->isWindowFocus());
    QVERIFY(state_->middleBlocked());
    QCOMPARE(window->titleOpacity(), 1.0);
    clickAt(overlay_.get(), QPoint(600, 300));
    // The press count stays 1, because the active window swallowed this click again.
    QCOMPARE(view_->presses, 1);
}

void TestOverlays::closeButtonFreesTheView()
{
    chat_->showChatWindowOverlay(std::nullopt);
    // A QPointer turns null once the window is deleted.
    QPointer<DraggableChatWindow> window = state_->chatWindow();
    auto* close = window->findChild<QWidget*>(QStringLiteral("chatClose"));
    QVERIFY(close);
    clickAt(overlay_.get(), close->mapTo(overlay_.get(), close->rect().center()));
    // The window is deleted through a posted deferred delete, which has to be sent before the
    // pointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    QVERIFY(!chat_->chatWindowShown());
    QVERIFY(!state_->middleBlocked());
    clickAt(overlay_.get(), QPoint(200, 300));
    // The click at (200, 300), where the window was, now reaches the view.
    QCOMPARE(view_->presses, 1);
}

void TestOverlays::emptyQualityPanel()
{
    QualityMonitorModel model(std::make_shared<ShownCore>());
    QualityMonitor panel(&model, overlay_.get());
    // The panel stays hidden until the core answers true.
    QVERIFY(!panel.isVisibleTo(overlay_.get()));
    testing::await(model.checkShowQualityMonitor(QUuid::createUuid()));
    QVERIFY(panel.isVisibleTo(overlay_.get()));
    QCOMPARE(panel.labels(), (QStringList {"Speed", "FPS", "Delay", "Target Bitrate", "Codec"}));
    // Without a report each figure is "-"; delay and bitrate still get their units.
    QCOMPARE(panel.values(), (QStringList {"-", "-", "-ms", "-kb", "-"}));
    QCOMPARE(panel.width(), 200);
}

void TestOverlays::qualityPanelFollowsTheModel()
{
    // No core is given; this test feeds the figures by hand.
    QualityMonitorModel model;
    QualityMonitor panel(&model, overlay_.get());
    EventMap e;
    e.insert(QStringLiteral("speed"), QStringLiteral("<b>1.5</b>Mb/s"));
    e.insert(QStringLiteral("fps"), QStringLiteral("30"));
    e.insert(QStringLiteral("delay"), QStringLiteral("12"));
    e.insert(QStringLiteral("target_bitrate"), QStringLiteral("4000"));
    e.insert(QStringLiteral("codec_format"), QStringLiteral("VP9"));
    model.updateQualityStatus(e);
    // Delay gets "ms" and bitrate "kb". The speed passes through as it came, tags and all.
    QCOMPARE(panel.values(), (QStringList {"<b>1.5</b>Mb/s", "30", "12ms", "4000kb", "VP9"}));
    // The core's texts are never read as markup.
    for (QLabel* label : panel.findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestOverlays::mobileActions()
{
    QStringList pressed;
    DraggableMobileActions::Actions actions {
        [&] { pressed << "back"; },
        [&] { pressed << "home"; },
        [&] { pressed << "recent"; },
        [&] { pressed << "hide"; },
    };
    // The same placement as the demo's formula in an 800 × 600 overlay: (800 − 200) / 2 = 300, 600
    // − 45 − 80 = 475.
    auto* bar = new DraggableMobileActions(QPointF(300, 475), 200, 45, actions, overlay_.get());
    bar->show();
    QCOMPARE(bar->size(), QSize(200, 45));
    for (const char* name : {"back", "home", "recent", "hide"}) {
        // The buttons are found by object name and clicked in order, so the log must come out in
        // the same order.
        auto* button = bar->findChild<QWidget*>(QLatin1String(name));
        QVERIFY(button);
        clickAt(overlay_.get(), button->mapTo(overlay_.get(), button->rect().center()));
    }
    QCOMPARE(pressed, (QStringList {"back", "home", "recent", "hide"}));
    // Placed by its owner, then dragged from there and kept inside.
    bar->move(10, 10);
    bar->panUpdate(QPointF(-50, 1000));
    // x = 10 − 50 = −40 clamps to 0; y = 10 + 1000 clamps to 600 − 45 = 555.
    QCOMPARE(bar->pos(), QPoint(0, 555));
}

QTEST_MAIN(TestOverlays)
#include "test_overlays.moc"
