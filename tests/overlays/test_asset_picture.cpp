// Assets drawn at the screen's pixel ratio, kept by file, size and ratio.
#include "asset_picture.h"

#include <QFile>
#include <QImage>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTest>

class TestAssetPicture : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Written once in initTestCase and read by every test after it.
    QString svg_, png_;

    // Samples in device pixels, the pixmap's real size (36 × 36 at ratio 2), not its logical size.
    static bool opaqueAt(const QPixmap& pm, QPoint devicePixel)
    {
        return qAlpha(pm.toImage().pixel(devicePixel)) == 255;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        svg_ = dir_.filePath("square.svg");
        QFile f(svg_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A red square on the left half, nothing on the right.
        f.write("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20' viewBox='0 0 20 20'>"
                "<rect x='0' y='0' width='10' height='20' fill='#ff0000'/></svg>");
        f.close();
        png_ = dir_.filePath("blue.png");
        // 64 × 64 is larger than any size asked for, so the PNG is always scaled down.
        QImage blue(64, 64, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(png_));
    }

    // Emptying the cache before each test stops a pixmap kept from an earlier row from answering a
    // later one.
    void init() { QPixmapCache::clear(); }

    void drawnAtTheRatio_data()
    {
        QTest::addColumn<bool>("isSvg");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("svg at 1") << true << QSize(18, 18) << 1.0 << QSize(18, 18);
        QTest::newRow("svg at 2") << true << QSize(18, 18) << 2.0 << QSize(36, 36);
        // Device size is logical size times ratio, rounded: 18 × 1.25 = 22.5 gives 23 and 10 ×
        // 1.25 = 12.5 gives 13.
        QTest::newRow("svg at 1.25") << true << QSize(18, 10) << 1.25 << QSize(23, 13);
        QTest::newRow("png at 2") << false << QSize(16, 16) << 2.0 << QSize(32, 32);
        // A ratio of 0 is drawn at 1, and 1000 is bounded to 8, so 4 × 8 = 32 pixels.
        QTest::newRow("no ratio reads as 1") << false << QSize(16, 16) << 0.0 << QSize(16, 16);
        QTest::newRow("a broken ratio is bounded") << false << QSize(4, 4) << 1000.0 << QSize(32, 32);
    }

    void drawnAtTheRatio()
    {
        QFETCH(bool, isSvg);
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        QFETCH(QSize, pixels);
        const QPixmap pm = assetPicture(isSvg ? svg_ : png_, size, ratio);
        QVERIFY(!pm.isNull());
        QCOMPARE(pm.size(), pixels);
        // The pixmap keeps the bounded ratio, so it paints at its logical size.
        QCOMPARE(pm.devicePixelRatio(), qBound(1.0, ratio, 8.0));
        // Column 1 of the middle row lies in the SVG's red half and inside the PNG's blue fill, so
        // it is opaque for both.
        QVERIFY(opaqueAt(pm, QPoint(1, pixels.height() / 2)));
        // The SVG's right half stays transparent: drawn, not filled.
        if (isSvg)
            QCOMPARE(qAlpha(pm.toImage().pixel(pixels.width() - 2, pixels.height() / 2)), 0);
    }

    void keptByFileSizeAndRatio()
    {
        const QPixmap a = assetPicture(svg_, QSize(18, 18), 2.0);
        // The same cache key means the same pixmap came back from the cache; changing ratio, size
        // or file must each give a new one.
        QCOMPARE(assetPicture(svg_, QSize(18, 18), 2.0).cacheKey(), a.cacheKey());
        QVERIFY(assetPicture(svg_, QSize(18, 18), 1.0).cacheKey() != a.cacheKey());
        QVERIFY(assetPicture(svg_, QSize(20, 18), 2.0).cacheKey() != a.cacheKey());
        QVERIFY(assetPicture(png_, QSize(18, 18), 2.0).cacheKey() != a.cacheKey());
    }

    void unreadableGivesNull_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // An empty content writes no file, so the two missing rows really have nothing on disk.
        QTest::newRow("missing svg") << "missing.svg" << QByteArray();
        QTest::newRow("missing png") << "missing.png" << QByteArray();
        QTest::newRow("svg no svg") << "broken.svg" << QByteArray("<svg");
        QTest::newRow("png no png") << "broken.png" << QByteArray("not a picture");
    }

    void unreadableGivesNull()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString file = dir_.filePath(name);
        if (!content.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QVERIFY(assetPicture(file, QSize(16, 16), 2.0).isNull());
        // A zero width gives null even for a readable file.
        QVERIFY(assetPicture(svg_, QSize(0, 16), 2.0).isNull());
        // A file that turns up later is read then.
        if (name == QLatin1String("missing.png")) {
            // The earlier null for this name must not have been kept in the cache, or this call
            // would still return null.
            QVERIFY(QFile::copy(png_, file));
            QVERIFY(!assetPicture(file, QSize(16, 16), 2.0).isNull());
        }
    }
};

QTEST_MAIN(TestAssetPicture)
#include "test_asset_picture.moc"
