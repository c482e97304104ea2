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

    void badFrameBeforeAttachStillFails()
    {
        KitWindowBinding binding;
        QVERIFY_EXCEPTION_THROWN(binding.apply(QStringLiteral("setFrame"), QVariant(3)), std::exception);
    }
};

QTEST_MAIN(TestKitBinding)
#include "test_kit_binding.moc"
