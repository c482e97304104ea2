// The instance's window hidden and shown again at once, with a window
// manager (openbox) on an X server of the test's own and without one:
// what the window asks next waits for the window manager's answer, read
// from the window's state as the window manager sets it, and the window
// ends managed and in sight. The waits' bound runs on a clock that stands
// still, so only the window manager's own answer ends them.
#include "fake_timers.h"
#include "own_x_server_main.h"
#include "shared_registry.h"
#include "window_manager.h"
#include "windows_runtime.h"
#include "x_window_manager.h"
#include "xvfb_display.h"

#include "wait_until.h"

#include <QTest>
#include <QWidget>

#include <memory>

class TestWindowManagerX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::XWindowManager> wm_;

    static QString xid(QWidget* w) { return QString::number(w->winId()); }

private slots:
    void cleanupTestCase() { wm_.reset(); }

    void aShowWaitsForTheWindowManager_data()
    {
        QTest::addColumn<bool>("withWindowManager");
        QTest::newRow("no window manager") << false;
        QTest::newRow("window manager") << true;
    }

    void aShowWaitsForTheWindowManager()
    {
        QFETCH(bool, withWindowManager);
        if (withWindowManager) {
            if (!testing::XWindowManager::available())
                QSKIP("needs openbox and xmessage");
            wm_ = std::make_unique<testing::XWindowManager>(QProcessEnvironment::systemEnvironment());
            QVERIFY(wm_->start());
        }
        rx::SharedRegistry::instance().clear();
        windowServices().timers = std::make_shared<FakeTimers>();
        QWidget window;
        window.resize(300, 490);
        WindowManager& manager = windowManager();
        manager.attach(&window);
        manager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 30000));
        if (withWindowManager)
            QVERIFY(waitUntil([&] { return wm_->stateOf(xid(&window)).contains("window state: Normal"); }, 30000));

        // Hidden as the connection manager hides itself: minimised, then
        // hidden. A window manager lets it go; without one nothing waits.
        manager.minimize();
        manager.hide();
        QCOMPARE(!manager.untilReshowable().await_ready(), withWindowManager);
        QVERIFY2(waitUntil([&] { return manager.untilReshowable().await_ready(); }, 30000), "never let go");
        if (withWindowManager)
            QVERIFY(!wm_->stateOf(xid(&window)).contains("window state"));

        // Shown again minimised, then restored: the restore waits until the
        // window manager has the window.
        manager.minimize();
        QCOMPARE(!manager.untilTaken().await_ready(), withWindowManager);
        QVERIFY2(waitUntil([&] { return manager.untilTaken().await_ready(); }, 30000), "never taken");
        manager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 30000));
        if (withWindowManager)
            QVERIFY2(waitUntil([&] { return wm_->stateOf(xid(&window)).contains("window state: Normal"); }, 30000),
                     qPrintable(wm_->stateOf(xid(&window))));
        QVERIFY(!window.isMinimized());
        rx::SharedRegistry::instance().clear();
    }
};

int main(int argc, char** argv)
{
    return testing::runOnOwnXServer<TestWindowManagerX11>(argc, argv, QSize(1600, 900), [](QTemporaryDir&) {});
}

#include "test_window_manager_x11.moc"
