// What servers send is read within bounds: gzip bodies inflate only so far,
// and a picture is measured before it is decoded.
#include "gzip_codec.h"
#include "outside_image.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

namespace {

// The head of a PNG file that claims the size given: enough for a reader to
// tell the size, nothing to decode.
QByteArray pngHeadClaiming(quint32 width, quint32 height)
{
    // The IHDR data is 13 bytes: the width and height, each as four big-endian bytes, then bit
    // depth, colour type, compression, filter and interlace.
    QByteArray ihdr("IHDR");
    char be[4];
    qToBigEndian(width, be);
    ihdr.append(be, 4);
    qToBigEndian(height, be);
    ihdr.append(be, 4);
    ihdr.append("\x01\x00\x00\x00\x00", 5); // 1 bit grey, no interlace
    // The eight-byte PNG signature comes first.
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // A chunk's length counts its data only, not its four-byte type.
    qToBigEndian(quint32(13), be);
    out.append(be, 4);
    out.append(ihdr);
    // The CRC covers the type and the data, computed with zlib's crc32 starting from 0. No image
    // data follows, so a reader can learn only the claimed size.
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size()))), be);
    out.append(be, 4);
    return out;
}

// A real, fully decodable PNG of the given size, filled with one colour.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

} // namespace

class TestBoundedAnswers : public QObject {
    Q_OBJECT
private slots:
    // The limit is inclusive: exactly 1000 bytes passes a limit of 1000, while 1001 fails and sets
    // the too-large flag. A 50 MiB body against 64 KiB is refused the same way.
    void inflateStopsAtTheLimit_data()
    {
        QTest::addColumn<int>("plainSize");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("below") << 1000 << 1001 << true << false;
        QTest::newRow("at the limit") << 1000 << 1000 << true << false;
        QTest::newRow("one past") << 1001 << 1000 << false << true;
        QTest::newRow("a bomb") << 50 * 1024 * 1024 << 64 * 1024 << false << true;
    }
    void inflateStopsAtTheLimit()
    {
        QFETCH(int, plainSize);
        QFETCH(int, limit);
        QFETCH(bool, ok);
        QFETCH(bool, tooLarge);
        const QByteArray plain(plainSize, 'z');
        // The flag starts as the opposite of the expected value, so the test proves that
        // decompress writes it.
        bool over = !tooLarge;
        const auto got = GzipCodec::decompress(GzipCodec::compress(plain, 6), limit, &over);
        QCOMPARE(got.has_value(), ok);
        QCOMPARE(over, tooLarge);
        if (ok)
            QCOMPARE(*got, plain);
    }

    void brokenStreamIsNotTooLarge()
    {
        bool over = true;
        // A stream cut to eight bytes fails to inflate but is not reported as too large, which
        // keeps a broken body apart from an oversized one.
        QVERIFY(!GzipCodec::decompress(GzipCodec::compress("abc", 6).left(8), 1000, &over));
        QVERIFY(!over);
    }

    // decode accepts a side exactly at kMaxSide, but refuses one a pixel longer, a header claiming
    // 20000 by 20000, non-picture bytes and empty input. An invalid QSize marks a refusal.
    void picturesAreMeasuredFirst_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QSize>("size"); // invalid: refused
        QTest::newRow("an avatar") << png(96, 96) << QSize(96, 96);
        QTest::newRow("at the side limit") << png(OutsideImage::kMaxSide, 2) << QSize(OutsideImage::kMaxSide, 2);
        QTest::newRow("20000 x 20000") << pngHeadClaiming(20000, 20000) << QSize();
        QTest::newRow("one side too long") << pngHeadClaiming(OutsideImage::kMaxSide + 1, 1) << QSize();
        QTest::newRow("not a picture") << QByteArray("<html>busy</html>") << QSize();
        QTest::newRow("nothing") << QByteArray() << QSize();
    }
    void picturesAreMeasuredFirst()
    {
        QFETCH(QByteArray, data);
        QFETCH(QSize, size);
        // An empty optional means the data was refused. Otherwise the decoded image must have the
        // expected size.
        const auto image = OutsideImage::decode(data);
        QCOMPARE(image.has_value(), size.isValid());
        if (image)
            QCOMPARE(image->size(), size);
    }
};

QTEST_GUILESS_MAIN(TestBoundedAnswers)
#include "test_bounded_answers.moc"
