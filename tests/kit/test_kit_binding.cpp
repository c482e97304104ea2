#include "kit_window_binding.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

// The creator of a session window sizes and centres it before the window's
// instance has built its view; that placement must not be lost.
class TestKitBinding : public QObject {
    Q_OBJECT
private slots:
    void placementBeforeAttachIsAppliedOnAttach()
    {
        KitWindowBinding binding;
        binding.apply(QStringLiteral("setTitle"), QVariantMap {{QStringLiteral("title"), QStringLiteral("t")}});
        binding.apply(QStringLiteral("setFrame"),
                      QVariantMap {{QStringLiteral("left"), 10.0}, {QStringLiteral("top"), 20.0}, {QStringLiteral("width"), 640.0}, {QStringLiteral("height"), 400.0}});
        QWidget w;
        binding.attach(&w);
        QCOMPARE(w.windowTitle(), QStringLiteral("t"));
        QCOMPARE(w.size(), QSize(640, 400));
        QCOMPARE(w.pos(), QPoint(10, 20));
    }

    void centringAfterTheFrameCentresTheNewSize()
    {
        KitWindowBinding binding;
        binding.apply(QStringLiteral("setFrame"),
                      QVariantMap {{QStringLiteral("left"), 0.0}, {QStringLiteral("top"), 0.0}, {QStringLiteral("width"), 300.0}, {QStringLiteral("height"), 200.0}});
        binding.apply(QStringLiteral("center"), QVariant());
        QWidget w;
        binding.attach(&w);
        QCOMPARE(w.size(), QSize(300, 200));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(w.frameGeometry().center(), screen.center());
    }

    // A window keeps the title bar it was made with until the kit asks;
    // asked before the window exists, the title bar is applied on attach.
    void titleBarChangesOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("madeFrameless");
        QTest::addColumn<QVariant>("askedShow"); // invalid: not asked
        QTest::addColumn<bool>("frameless");
        QTest::newRow("frameless, not asked") << true << QVariant() << true;
        QTest::newRow("framed, not asked") << false << QVariant() << false;
        QTest::newRow("framed, asked hidden") << false << QVariant(false) << true;
        QTest::newRow("frameless, asked shown") << true << QVariant(true) << false;
    }

    void titleBarChangesOnlyWhenAsked()
    {
        QFETCH(bool, madeFrameless);
        QFETCH(QVariant, askedShow);
        QFETCH(bool, frameless);
        KitWindowBinding binding;
        if (askedShow.isValid())
            binding.apply(QStringLiteral("showTitleBar"), QVariantMap {{QStringLiteral("show"), askedShow}});
        QCOMPARE(binding.titleBarAsked().has_value(), askedShow.isValid());
        QWidget w;
        w.setWindowFlag(Qt::FramelessWindowHint, madeFrameless);
        binding.attach(&w);
        QCOMPARE(w.windowFlags().testFlag(Qt::FramelessWindowHint), frameless);
    }

    // A state asked for while the window is shown shows it so; asked for
    // after the kit closed or hid it (a late maximise of a session window),
    // the window keeps the state for its next show and stays out of sight.
    void aStateChangeShowsNoClosedWindow_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("gone"); // how the window went: close or hide
        QTest::addColumn<int>("state");
        const QVariant none;
        const QVariant on = QVariantMap {{QStringLiteral("fullscreen"), true}};
        const QVariant off = QVariantMap {{QStringLiteral("fullscreen"), false}};
        for (const char* gone : {"close", "hide"}) {
            QTest::addRow("maximize after %s", gone) << "maximize" << none << gone << int(Qt::WindowMaximized);
            QTest::addRow("minimize after %s", gone) << "minimize" << none << gone << int(Qt::WindowMinimized);
            QTest::addRow("unmaximize after %s", gone) << "unmaximize" << none << gone << int(Qt::WindowNoState);
            QTest::addRow("fullscreen after %s", gone) << "setFullscreen" << on << gone << int(Qt::WindowFullScreen);
            QTest::addRow("no fullscreen after %s", gone) << "setFullscreen" << off << gone << int(Qt::WindowNoState);
        }
    }
    void aStateChangeShowsNoClosedWindow()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, gone);
        QFETCH(int, state);
        const Qt::WindowStates kinds = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        {
            KitWindowBinding binding;
            QWidget w;
            binding.attach(&w);
            w.show();
            binding.apply(method, arguments);
            QVERIFY(w.isVisible());
            QCOMPARE(int(w.windowState() & kinds), state);
        }
        KitWindowBinding binding;
        QWidget w;
        binding.attach(&w);
        w.show();
        binding.apply(gone, QVariant());
        QVERIFY(!w.isVisible());
        binding.apply(method, arguments);
        QVERIFY(!w.isVisible());
        QCOMPARE(int(w.windowState() & kinds), state);
    }

    void badFrameBeforeAttachStillFails()
    {
        KitWindowBinding binding;
        QVERIFY_EXCEPTION_THROWN(binding.apply(QStringLiteral("setFrame"), QVariant(3)), std::exception);
    }
};

QTEST_MAIN(TestKitBinding)
#include "test_kit_binding.moc"
