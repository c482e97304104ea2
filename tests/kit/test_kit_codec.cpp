// The kit's frames: how large a frame each side of the hello takes, and
// which frames are handed out undecoded.
#include "kit_codec.h"

#include <QTest>
#include <QtEndian>

namespace {

// The length of the text that makes {"t": text} a body of bodyBytes: a
// map head of 1 byte, the key of 2, a text head of 3 bytes (texts up to
// 65535 bytes) or 5.
int textLength(int bodyBytes)
{
    return bodyBytes - 3 - (bodyBytes - 6 <= 65535 ? 3 : 5);
}

QByteArray frameOfBodySize(int bodyBytes)
{
    return KitCodec::encode({{QStringLiteral("t"), QString(textLength(bodyBytes), QLatin1Char('x'))}});
}

} // namespace

class TestKitCodec : public QObject {
    Q_OBJECT
private slots:
    void framesAgainstTheLimits_data()
    {
        QTest::addColumn<quint32>("limit");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("askForLarge");
        QTest::addColumn<int>("expected");
        const auto hello = KitCodec::kMaxHelloFrame;
        const auto inlineMax = int(KitCodec::kMaxInlineFrame);
        using N = KitCodec::Next;
        QTest::newRow("hello-sized before the hello") << hello << int(hello) << true << int(N::Frame);
        QTest::newRow("one byte over before the hello") << hello << int(hello) + 1 << true << int(N::TooLarge);
        QTest::newRow("a megabyte before the hello") << hello << 1024 * 1024 << true << int(N::TooLarge);
        QTest::newRow("after the hello, inline") << KitCodec::kMaxFrame << inlineMax << true << int(N::Frame);
        QTest::newRow("after the hello, large") << KitCodec::kMaxFrame << inlineMax + 1 << true << int(N::Large);
        QTest::newRow("large, decoded where asked") << KitCodec::kMaxFrame << inlineMax + 1 << false << int(N::Frame);
    }

    void framesAgainstTheLimits()
    {
        QFETCH(quint32, limit);
        QFETCH(int, bodyBytes);
        QFETCH(bool, askForLarge);
        QFETCH(int, expected);
        const QByteArray frame = frameOfBodySize(bodyBytes);
        QCOMPARE(qFromBigEndian<quint32>(frame.constData()), quint32(bodyBytes));
        KitCodec codec;
        codec.setLimit(limit);
        // Never more is read than the frame may take.
        QVERIFY(codec.room() <= qint64(4) + limit);
        codec.feed(frame.left(int(qMin<qint64>(frame.size(), codec.room()))));
        QVariantMap out;
        QByteArray large;
        const auto next = codec.next(&out, askForLarge ? &large : nullptr);
        QCOMPARE(int(next), expected);
        if (next == KitCodec::Next::Large) {
            QVERIFY(out.isEmpty()); // not decoded here
            QCOMPARE(large.size(), bodyBytes);
            QVERIFY(KitCodec::decodeBody(large, &out));
        }
        if (next == KitCodec::Next::Frame || next == KitCodec::Next::Large)
            QCOMPARE(out.value("t").toString(), QString(textLength(bodyBytes), QLatin1Char('x')));
    }

    void limitNeverExceedsTheMaximum()
    {
        KitCodec codec;
        codec.setLimit(KitCodec::kMaxFrame * 2);
        QCOMPARE(codec.limit(), KitCodec::kMaxFrame);
    }
};

QTEST_GUILESS_MAIN(TestKitCodec)
#include "test_kit_codec.moc"
