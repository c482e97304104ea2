// The application view as the main window uses it: close handling, the
// left Shift key, the first frame, the theme's border and the window flags
// it is made with.
#include "app_window.h"
#include "system_tray.h"
#include "toast.h"
#include "window_manager.h"
#include "window_options.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

Q_DECLARE_METATYPE(ThemeMode)

namespace {

// Counts the times Qt re-parents a window (each walks its widget tree).
class ParentChanges : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ParentChange)
            ++count;
        return false;
    }
};

// A window whose view covers it wholly: its own paint never comes.
class CoveredWindow : public AppWindow {
public:
    using AppWindow::AppWindow;

protected:
    void paintEvent(QPaintEvent*) override { }
};

} // namespace

class TestAppWindow : public QObject {
    Q_OBJECT
private slots:
    // While closing is prevented, the window system's close (the window
    // manager's WM_DELETE_WINDOW: Qt hands it over as QWindow::close() does,
    // through the platform window) goes the
    // way of the window's own close button when the window has one; the
    // program's own close() stays the close request.
    void userCloseTakesTheCloseButtonsWay_data()
    {
        QTest::addColumn<bool>("fromWindowSystem");
        QTest::addColumn<bool>("withUserClose");
        QTest::addColumn<QStringList>("ran");
        QTest::newRow("window manager") << true << true << QStringList {"user close"};
        QTest::newRow("window manager, no own way") << true << false << QStringList {"close request"};
        QTest::newRow("close()") << false << true << QStringList {"close request"};
    }
    void userCloseTakesTheCloseButtonsWay()
    {
        QFETCH(bool, fromWindowSystem);
        QFETCH(bool, withUserClose);
        QFETCH(QStringList, ran);
        QStringList heard;
        AppWindow::Handlers handlers;
        handlers.closeRequest = [&] { heard << "close request"; };
        if (withUserClose)
            handlers.userClose = [&] { heard << "user close"; };
        AppWindow w(QStringLiteral("cm"), new QLabel("home"), ThemeMode::light, false, std::nullopt, handlers);
        windowManager().attach(&w);
        windowManager().setPreventClose(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (fromWindowSystem) {
            QVERIFY(!w.windowHandle()->close());
        } else {
            QVERIFY(!w.close());
        }
        QCOMPARE(heard, ran);
        QVERIFY(w.isVisible()); // either way it is still there
        windowManager().setPreventClose(false);
        windowManager().attach(nullptr);
    }

    void closeRequestKeepsTheMainWindow()
    {
        AppWindow w(QStringLiteral("Vantiro"), new QLabel("home"), ThemeMode::light, true, std::nullopt,
                    {.closeRequest = [] { systemTray().onMainWindowCloseRequest(); }, .userClose = {}, .firstFrame = {}});
        windowManager().attach(&w);
        windowManager().setPreventClose(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!systemTray().init()); // offscreen: no tray
        QVERIFY(!w.close());
        // Without a tray the window minimises instead of disappearing.
        QTRY_VERIFY(w.isMinimized());
        // Any hide (the tab bar's close button hides) keeps it reachable.
        w.showNormal();
        w.setMinimiseInsteadOfHide(true);
        w.hide();
        QVERIFY(w.isVisible());
        QTRY_VERIFY(w.isMinimized());
        windowManager().setPreventClose(false);
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
        windowManager().attach(nullptr);
    }

    // The window is the instance's root view while it lives: toasts hang
    // on it, and none is left to hang on once it is gone.
    void toastsHangOnTheWindow()
    {
        {
            AppWindow w(QStringLiteral("Vantiro"), new QLabel("home"), ThemeMode::light, true);
            w.resize(400, 300);
            QCOMPARE(instanceRootView(), &w);
            showToast(QStringLiteral("saved"));
            QVERIFY(w.findChild<QLabel*>(QStringLiteral("toast")));
        }
        QCOMPARE(instanceRootView(), nullptr);
        showToast(QStringLiteral("nothing to show on")); // no crash
    }

    void trayExitQuitsThroughTheApplication()
    {
        AppWindow w(QStringLiteral("Vantiro"), new QLabel("home"), ThemeMode::light, true);
        windowManager().attach(&w);
        windowManager().setPreventClose(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The application's own end runs (and the test process goes on).
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, [] { systemTray().exitProgram(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(quitting.count(), 1);
        QVERIFY(!w.isVisible());
        windowManager().attach(nullptr);
    }

    void firstFrameRunsOnce()
    {
        int frames = 0;
        AppWindow* shown = nullptr;
        AppWindow w(QStringLiteral("Vantiro"), nullptr, ThemeMode::light, true, std::nullopt,
                    {.closeRequest = {},
                     .userClose = {},
                     .firstFrame = [&](AppWindow& window) {
                         shown = &window;
                         ++frames; }});
        w.resize(820, 550);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(frames, 1);
        QCOMPARE(shown, &w);
        w.update();
        QTest::qWait(50);
        QCOMPARE(frames, 1);
        QVERIFY(w.home()); // a missing view becomes an empty one
    }

    // The first frame is noted at the first expose, whether or not the
    // window itself paints; once.
    void firstFrameRunsWhenTheViewCoversTheWindow()
    {
        int frames = 0;
        CoveredWindow w(QStringLiteral("Vantiro"), new QLabel(QStringLiteral("home")), ThemeMode::light, false, std::nullopt,
                        {.closeRequest = {}, .userClose = {}, .firstFrame = [&](AppWindow&) { ++frames; }});
        w.resize(320, 200);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(frames, 1);
        w.hide();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        QCOMPARE(frames, 1);
    }

    // Made with the options' flags, a window has the flags that applying
    // the options to a plain window gives, and applying them afterwards
    // re-parents nothing.
    void flagsGivenWhileEmptyStay_data()
    {
        QTest::addColumn<bool>("titleBarHidden");
        QTest::addColumn<bool>("skipTaskbar");
        QTest::newRow("hidden title bar") << true << false;
        QTest::newRow("hidden title bar, no taskbar entry") << true << true;
        QTest::newRow("system title bar") << false << false;
    }

    void flagsGivenWhileEmptyStay()
    {
        QFETCH(bool, titleBarHidden);
        QFETCH(bool, skipTaskbar);
        WindowOptions options;
        options.titleBarHidden = titleBarHidden;
        options.skipTaskbar = skipTaskbar;
        options.size = QSize(320, 200);
        QWidget plain;
        ParentChanges plainChanges;
        plain.installEventFilter(&plainChanges);
        applyWindowOptions(&plain, options);
        // A flag that is already as asked is left alone.
        QCOMPARE(plainChanges.count, int(titleBarHidden) + int(skipTaskbar));

        auto* home = new QWidget;
        new QLabel(QStringLiteral("home"), home);
        AppWindow w(QStringLiteral("Vantiro"), home, ThemeMode::light, true, options);
        ParentChanges changes;
        w.installEventFilter(&changes);
        applyWindowOptions(&w, options);
        QCOMPARE(changes.count, 0);
        QCOMPARE(w.windowFlags(), plain.windowFlags());
        QCOMPARE(w.size(), QSize(320, 200));
    }

    void borderFollowsTheTheme_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<quint32>("border");
        QTest::newRow("light") << ThemeMode::light << 0xFFCCCCCCu;
        QTest::newRow("dark") << ThemeMode::dark << 0xFF555555u;
    }

    void borderFollowsTheTheme()
    {
        QFETCH(ThemeMode, mode);
        QFETCH(quint32, border);
        AppWindow w(QString(), new QWidget, ThemeMode::light, false);
        w.setThemeMode(mode);
        w.resize(100, 80);
        const QImage img = w.grab().toImage();
        QCOMPARE(img.pixelColor(0, 40).rgba(), border);
        QCOMPARE(img.pixelColor(50, 0).rgba(), border);
        QCOMPARE(img.pixelColor(50, 40).rgba(), 0xFFFFFFFFu); // pages stay light in both
    }
};

QTEST_MAIN(TestAppWindow)
#include "test_app_window.moc"
