// The shell helpers that need no core, as tables.
#include "formatting.h"
#include "future_view.h"
#include "images.h"
#include "observable.h"
#include "periodic_timer.h"
#include "platform_images.h"
#include "remote_block.h"
#include "small_views.h"
#include "toast.h"
#include "translation_and_options.h"
#include "unread_badge.h"

#include <QTimer>

#include <QLabel>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <QDateTime>

#include <cmath>

namespace {

// The core's measure of remote mouse input, recording each ask.
class FakeMouseTime : public RemoteMouseTimePort {
public:
    QStringList calls;
    // Default NaN stands for no known remote input: the current time minus NaN is NaN, so the read
    // in mainGetMouseTime then reports no usable time.
    double msAgo = std::nan(""); // when the last remote input came, before each read
    // Records only that a check was asked for; the later read gives the time, so a test can see
    // that a check comes before a get.
    QCoro::Task<> mainCheckMouseTime() override
    {
        calls << "check";
        co_return;
    }
    // Returns an absolute epoch time msAgo milliseconds before the moment of the read, so a row
    // sets how long before the entry the peer last moved the mouse without knowing the clock.
    QCoro::Task<double> mainGetMouseTime() override
    {
        calls << "get";
        co_return double(QDateTime::currentMSecsSinceEpoch()) - msAgo;
    }
};

} // namespace

class TestCommon : public QObject {
    Q_OBJECT
private slots:
    // Rows by key family. For enable- keys, true is written as the empty text, false as "N", and
    // only "N" reads false. For allow- keys and the service and relay keys below, true is "Y",
    // false is the empty text, and only "Y" reads true. Every other key writes "Y" and "N" and
    // reads unset as true.
    void optionEncodings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("trueText");
        QTest::addColumn<QString>("falseText");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("reads");
        QTest::newRow("enable- unset") << "enable-confirm-closing-tabs"
                                       << ""
                                       << "N"
                                       << "" << true;
        QTest::newRow("enable- N") << "enable-confirm-closing-tabs"
                                   << ""
                                   << "N"
                                   << "N" << false;
        QTest::newRow("enable- Y") << "enable-x"
                                   << ""
                                   << "N"
                                   << "Y" << true;
        QTest::newRow("allow- unset") << "allow-remote-config-modification"
                                      << "Y"
                                      << ""
                                      << "" << false;
        QTest::newRow("allow- Y") << "allow-x"
                                  << "Y"
                                  << ""
                                  << "Y" << true;
        QTest::newRow("allow- N") << "allow-x"
                                  << "Y"
                                  << ""
                                  << "N" << false;
        QTest::newRow("stop-service N") << "stop-service"
                                        << "Y"
                                        << ""
                                        << "N" << false;
        QTest::newRow("direct-server Y") << "direct-server"
                                         << "Y"
                                         << ""
                                         << "Y" << true;
        QTest::newRow("stop-rendezvous-service") << "stop-rendezvous-service"
                                                 << "Y"
                                                 << ""
                                                 << "" << false;
        // Only the exact text "Y" reads true for this family: "yes" reads false.
        QTest::newRow("force-always-relay") << "force-always-relay"
                                            << "Y"
                                            << ""
                                            << "yes" << false;
        QTest::newRow("other unset") << "show-remote-cursor"
                                     << "Y"
                                     << "N"
                                     << "" << true;
        QTest::newRow("other N") << "show-remote-cursor"
                                 << "Y"
                                 << "N"
                                 << "N" << false;
        // The key has allow in the middle and not as its prefix, so it reads like an other key:
        // unset means true.
        QTest::newRow("allow inside") << "x-allow-y"
                                      << "Y"
                                      << "N"
                                      << "" << true;
    }

    void optionEncodings()
    {
        QFETCH(QString, key);
        QFETCH(QString, trueText);
        QFETCH(QString, falseText);
        QFETCH(QString, stored);
        QFETCH(bool, reads);
        QCOMPARE(bool2option(key, true), trueText);
        QCOMPARE(bool2option(key, false), falseText);
        QCOMPARE(option2bool(key, stored), reads);
        // What is written reads back as what was meant.
        QCOMPARE(option2bool(key, bool2option(key, true)), true);
        QCOMPARE(option2bool(key, bool2option(key, false)), false);
    }

    // Build bounds as the rows show them: below 6002 is xp, 6002 to 7600 is vista, 7601 to 9199 is
    // w7, 9200 is w8, 9600 is w8_1, 10240 to 21999 is w10, and 22000 and up is w11. Build 0 falls
    // to xp. Only the w7 range asks for the compatible UI mode.
    void windowsTargets_data()
    {
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("compatible");
        QTest::newRow("xp") << 2600 << "WindowsTarget.xp" << false;
        QTest::newRow("6001") << 6001 << "WindowsTarget.xp" << false;
        QTest::newRow("vista") << 6002 << "WindowsTarget.vista" << false;
        QTest::newRow("7600") << 7600 << "WindowsTarget.vista" << false;
        QTest::newRow("7601") << 7601 << "WindowsTarget.w7" << true;
        QTest::newRow("9199") << 9199 << "WindowsTarget.w7" << true;
        QTest::newRow("9200") << 9200 << "WindowsTarget.w8" << false;
        QTest::newRow("9600") << 9600 << "WindowsTarget.w8_1" << false;
        QTest::newRow("10240") << 10240 << "WindowsTarget.w10" << false;
        QTest::newRow("21999") << 21999 << "WindowsTarget.w10" << false;
        QTest::newRow("22000") << 22000 << "WindowsTarget.w11" << false;
        QTest::newRow("not windows") << 0 << "WindowsTarget.xp" << false;
    }

    void windowsTargets()
    {
        QFETCH(int, build);
        QFETCH(QString, target);
        QFETCH(bool, compatible);
        QCOMPARE(windowsTargetName(windowsTargetFromBuild(build)), target);
        QCOMPARE(useCompatibleUiModeFor(build), compatible);
    }

    // Each step divides by 1024 and prints two decimals. 1023 stays in bytes and 1024 becomes 1.00
    // KB. Gigabytes is the largest unit: 1099511627776 / 1024^3 gives 1024.00 GB.
    void readableSizes_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "0.00 B";
        QTest::newRow("1023") << 1023.0 << "1023.00 B";
        QTest::newRow("1024") << 1024.0 << "1.00 KB";
        QTest::newRow("1536") << 1536.0 << "1.50 KB";
        QTest::newRow("MB") << 1048576.0 << "1.00 MB";
        QTest::newRow("GB") << 1073741824.0 << "1.00 GB";
        QTest::newRow("TB as GB") << 1099511627776.0 << "1024.00 GB";
    }

    void readableSizes()
    {
        QFETCH(double, size);
        QFETCH(QString, text);
        QCOMPARE(readableFileSize(size), text);
    }

    // Names are matched whatever their case, while a name with no colour of its own picks by the
    // sum of its character codes modulo 12.
    void colours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<quint32>>("used");
        QTest::addColumn<quint32>("colour");
        const QList<quint32> none;
        QTest::newRow("red") << "red" << none << 0xFFF44336u;
        QTest::newRow("RED") << "RED" << none << 0xFFF44336u;
        QTest::newRow("grey") << "grey" << none << 0xFF9E9E9Eu;
        QTest::newRow("pink is shade 200") << "Pink" << none << 0xFFF48FB1u;
        QTest::newRow("yellow") << "YeLLow" << none << 0xFFFFEB3Bu;
        // "ab" sums to 97 + 98 = 195, 195 % 12 = 3: orange.
        QTest::newRow("hashed") << "ab" << none << 0xFFFF9800u;
        // "AB" keeps its case for the hash: 65 + 66 = 131, 131 % 12 = 11: brown.
        QTest::newRow("hash keeps case") << "AB" << none << 0xFF795548u;
        // The hashed colour is taken, so the row expects the colour of the red row instead.
        QTest::newRow("hashed colour in use") << "ab" << QList<quint32> {0xFFFF9800u} << 0xFFF44336u;
        // With the hashed colour, the red row's colour and 0xFF4CAF50 taken, the row expects
        // 0xFF2196F3: the first colour still free.
        QTest::newRow("first free") << "ab" << QList<quint32> {0xFFFF9800u, 0xFFF44336u, 0xFF4CAF50u} << 0xFF2196F3u;
        // A named colour is returned even when the used list already holds it.
        QTest::newRow("named colour ignores used") << "red" << QList<quint32> {0xFFF44336u} << 0xFFF44336u;
    }

    void colours()
    {
        QFETCH(QString, name);
        QFETCH(QList<quint32>, used);
        QFETCH(quint32, colour);
        QCOMPARE(str2color2(name, used).rgba(), colour);
    }

    // Every one of the 12 named colours is in use, so nothing is free and the hashed choice
    // stands.
    void allColoursUsedKeepsTheHashedOne()
    {
        QList<quint32> all;
        for (const char* n : {"red", "green", "blue", "orange", "purple", "grey", "cyan", "lime", "teal", "pink",
                              "indigo", "brown"})
            all << str2color2(QString::fromLatin1(n)).rgba();
        QCOMPARE(str2color2(QStringLiteral("ab"), all).rgba(), 0xFFFF9800u);
    }

    // A platform the table does not name, iOS here, gets the same asset as Windows.
    void platformImages_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("asset");
        QTest::newRow("mac") << "Mac OS"
                             << ":/assets/mac.svg";
        QTest::newRow("linux") << "Linux"
                               << ":/assets/linux.svg";
        QTest::newRow("android") << "Android"
                                 << ":/assets/android.svg";
        QTest::newRow("windows") << "Windows"
                                 << ":/assets/win.svg";
        QTest::newRow("ios") << "iOS"
                             << ":/assets/win.svg";
    }

    void platformImages()
    {
        QFETCH(QString, platform);
        QFETCH(QString, asset);
        QCOMPARE(platformImageAsset(platform), asset);
        // The path is a Qt resource, so this fails if the asset is left out of the built
        // resources.
        QVERIFY(QFile::exists(asset));
        const QPixmap p = getPlatformImage(platform, 20);
        QCOMPARE(p.size(), QSize(20, 20));
        // Passes when the image has colour or when its centre pixel is not fully transparent: a
        // blank render fails both.
        QVERIFY(!p.toImage().allGray() || p.toImage().pixelColor(10, 10).alpha() > 0);
    }

    // An empty platform name still gives the asked 20 by 20 size, with every pixel transparent.
    void emptyPlatformIsAnEmptyBox()
    {
        const QImage img = getPlatformImage(QString(), 20).toImage();
        QCOMPARE(img.size(), QSize(20, 20));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                QCOMPARE(img.pixelColor(x, y).alpha(), 0);
    }

    void nonBreakingReplacesEveryBlank()
    {
        // Each space is replaced one for one, so a double space becomes two non-breaking spaces.
        QCOMPARE(nonBreaking(QStringLiteral("a b  c")), QStringLiteral("a\u00A0b\u00A0\u00A0c"));
    }

    void pixelsDecodeInBothOrders()
    {
        // One red pixel, as RGBA and as BGRA.
        const QByteArray rgba("\xff\x00\x00\xff", 4);
        const QByteArray bgra("\x00\x00\xff\xff", 4);
        bool copied = false;
        // The callback runs on the RGBA path, which the test records in copied.
        QCOMPARE(decodeImageFromPixels(rgba, 1, 1, PixelFormat::rgba8888, [&] { copied = true; }).pixelColor(0, 0),
                 QColor(Qt::red));
        QVERIFY(copied);
        QCOMPARE(decodeImageFromPixels(bgra, 1, 1, PixelFormat::bgra8888).pixelColor(0, 0), QColor(Qt::red));
        // A short buffer gives no image instead of reading past its end.
        QVERIFY(decodeImageFromPixels(rgba, 2, 2, PixelFormat::rgba8888).isNull());
    }

    void localesInOrder()
    {
        const QStringList l = supportedLocales();
        // The list has 22 entries, en-US first, then the three Chinese variants in that order, and
        // es last.
        QCOMPARE(l.size(), 22);
        QCOMPARE(l.first(), QStringLiteral("en-US"));
        QCOMPARE(l.mid(1, 3), (QStringList {"zh-CN", "zh-TW", "zh-SG"}));
        QCOMPARE(l.last(), QStringLiteral("es"));
    }

    void unreadBadgeFollowsTheCount()
    {
        // A null count still gives a widget, hidden, so callers can place it without a check.
        std::unique_ptr<QWidget> none(unreadMessageCountBuilder(nullptr));
        QVERIFY(none->isHidden());
        rx::RxInt count {0};
        // The badge's size comes from the first number (20 by 20); it hides while the count is 0
        // and shows the count once it is above 0.
        std::unique_ptr<QWidget> badge(unreadMessageCountBuilder(&count, 20, 11));
        QCOMPARE(badge->size(), QSize(20, 20));
        QVERIFY(badge->isHidden());
        count.set(3);
        QVERIFY(!badge->isHidden());
        QCOMPARE(static_cast<UnreadBadge*>(badge.get())->shownCount(), 3);
        count.set(0);
        QVERIFY(badge->isHidden());
        // The top-right builder wraps the same badge type as a child.
        std::unique_ptr<QWidget> topRight(unreadTopRightBuilder(&count));
        QVERIFY(topRight->findChild<UnreadBadge*>());
    }

    // A pointer entry blocks when it comes less than 120 ms after the remote mouse time. 1119 -
    // 1000 = 119 blocks, and 1120 - 1000 = 120 does not. A NaN time fails every comparison, so it
    // never blocks.
    void remoteBlockDecision_data()
    {
        QTest::addColumn<double>("entered");
        QTest::addColumn<double>("mouseTime");
        QTest::addColumn<int>("result"); // -1 unchanged, 1 block
        QTest::newRow("remote mouse just now") << 1000.0 << 950.0 << 1;
        QTest::newRow("119 ms") << 1119.0 << 1000.0 << 1;
        QTest::newRow("120 ms") << 1120.0 << 1000.0 << -1;
        QTest::newRow("long ago") << 5000.0 << 0.0 << -1;
        QTest::newRow("not a number") << 1000.0 << std::nan("") << -1;
    }

    void remoteBlockDecision()
    {
        QFETCH(double, entered);
        QFETCH(double, mouseTime);
        QFETCH(int, result);
        const auto d = RemoteBlock::decide(entered, mouseTime);
        QCOMPARE(d.has_value() ? 1 : -1, result);
    }

    // Built with no mouse-time port, so only the state and the cover are tested, not the query.
    void remoteBlockCoversWhileBlocked()
    {
        auto* child = new QWidget;
        RemoteBlock block(child, nullptr);
        block.resize(100, 50);
        // The cover is found by object name, so renaming it in RemoteBlock breaks this lookup.
        auto* cover = block.findChild<QWidget*>(QStringLiteral("remoteBlockCover"));
        QVERIFY(cover && cover->isHidden());
        block.blocked.set(true);
        QVERIFY(!cover->isHidden());
        // A Leave event clears the blocked state and hides the cover again.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&block, &leave);
        QVERIFY(!block.blocked.value());
        QVERIFY(cover->isHidden());
    }

    // Entering asks the core when the peer last drove the mouse, unless the
    // guard does not apply; only input just before the entry blocks.
    void remoteBlockAsksTheCoreOnEnter_data()
    {
        QTest::addColumn<bool>("applies");
        QTest::addColumn<double>("msAgo");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QStringList>("calls");
        const QStringList asked {"check", "get"};
        QTest::newRow("remote input as the pointer came") << true << 0.0 << true << asked;
        QTest::newRow("remote input long before") << true << 60000.0 << false << asked;
        QTest::newRow("no remote input known") << true << std::nan("") << false << asked;
        QTest::newRow("guard off") << false << 0.0 << false << QStringList {};
    }

    // The guard coroutine decides whether the core is asked at all; when it returns false, no
    // check or get may be made.
    void remoteBlockAsksTheCoreOnEnter()
    {
        QFETCH(bool, applies);
        QFETCH(double, msAgo);
        QFETCH(bool, blocked);
        QFETCH(QStringList, calls);
        auto mouse = std::make_shared<FakeMouseTime>();
        mouse->msAgo = msAgo;
        bool used = false;
        RemoteBlock block(new QWidget, mouse, [&]() -> QCoro::Task<bool> {
            used = true;
            co_return applies;
        });
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&block, &enter);
        // Enter starts coroutines, so each step is awaited with QTRY rather than read at once.
        QTRY_VERIFY(used);
        // When the guard is off, the expected list is empty and already equal, so there is nothing
        // to wait for.
        if (applies)
            QTRY_COMPARE(mouse->calls, calls);
        QTRY_COMPARE(block.blocked.value(), blocked);
        // Read again after blocked has settled, so any extra call made late still fails the row.
        QCOMPARE(mouse->calls, calls);
    }

    // The content is null until the task ends; a task that throws leaves it null, and the
    // exception does not reach the test.
    void futureViewShowsTheValueOnceThere()
    {
        auto later = []() -> QCoro::Task<QVariant> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            co_return QVariant(QStringLiteral("ready"));
        };
        bool thrown = false;
        auto failing = [&thrown]() -> QCoro::Task<QVariant> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            thrown = true;
            throw std::runtime_error("no value");
        };
        auto build = [](const QVariant& v) -> QWidget* { return new QLabel(v.toString()); };
        // Right after construction the 20 ms sleep has not ended, so there is no content yet.
        FutureView ok(later(), build);
        QVERIFY(!ok.content());
        QTRY_VERIFY(ok.content());
        QCOMPARE(static_cast<QLabel*>(ok.content())->text(), QStringLiteral("ready"));
        FutureView bad(failing(), build);
        // The view has taken the failure once the task threw.
        QTRY_VERIFY(thrown);
        QVERIFY(!bad.content());
    }

    // The first run is queued for the next event loop turn, not made inside the call, and then
    // repeats every 50 ms; the caller owns the returned timer and must stop and delete it.
    void periodicRunsFirstOnTheNextTurn()
    {
        int runs = 0;
        QTimer* t = periodic_immediate(std::chrono::milliseconds(50), [&]() -> QCoro::Task<> {
            ++runs;
            co_return;
        });
        QCOMPARE(runs, 0); // not synchronously
        QTRY_VERIFY(runs >= 1);
        // At 50 ms a run, three runs come well within QTRY's default wait.
        QTRY_VERIFY(runs >= 3);
        t->stop();
        delete t;
    }

    // The icon is 200 by 200 with a transparent corner, and each call returns the same object, so
    // it is decoded only once.
    void hardDriveIcon()
    {
        const QImage& icon = iconHardDrive();
        QCOMPARE(icon.size(), QSize(200, 200));
        QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(&icon, &iconHardDrive()); // decoded once
    }

    // Toasts shown at once, a failure's and a plain one, all in the window
    // and none over another; the first stays where a toast goes.
    void toastsAtOnceDoNotCover_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }
    // The root is a stack widget, so the root view is cleared at the end, or a later showToast
    // would reach a destroyed widget.
    void toastsAtOnceDoNotCover()
    {
        QFETCH(int, count);
        QWidget root;
        root.resize(820, 550);
        setInstanceRootView(&root);
        showToast(QStringLiteral("saved"));
        // The first toast's place is taken before the others come, so the check below shows that
        // later toasts do not push it.
        const QRect first = root.findChild<QWidget*>(QStringLiteral("toast"))->geometry();
        for (int i = 1; i < count; ++i)
            showErrorToast(QStringLiteral("地址簿同步到服务器失败 %1").arg(i));
        const QList<QWidget*> toasts = root.findChildren<QWidget*>(QStringLiteral("toast"));
        QCOMPARE(toasts.size(), count);
        QCOMPARE(toasts.first()->geometry(), first);
        for (int a = 0; a < count; ++a) {
            QVERIFY(root.rect().contains(toasts[a]->geometry()));
            for (int b = a + 1; b < count; ++b)
                QVERIFY2(!toasts[a]->geometry().intersects(toasts[b]->geometry()), qPrintable(QStringLiteral("%1 and %2").arg(a).arg(b)));
        }
        setInstanceRootView(nullptr);
    }

    // A burst of toasts, more than the window holds: the stack stays inside
    // the window, none covers another, and the newest is shown.
    void aBurstOfToastsStaysInTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("count");
        QTest::newRow("10 in the main window") << QSize(820, 550) << 10;
        QTest::newRow("25 in the main window") << QSize(820, 550) << 25;
        QTest::newRow("10 in a small window") << QSize(300, 120) << 10;
    }
    // Only visible toasts are counted: with more toasts than the window holds, older ones may be
    // hidden, but the newest must be among those shown.
    void aBurstOfToastsStaysInTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(int, count);
        QWidget root;
        root.resize(window);
        setInstanceRootView(&root);
        for (int i = 0; i < count; ++i)
            showToast(QStringLiteral("toast %1").arg(i));
        QList<QLabel*> toasts;
        for (QLabel* t : root.findChildren<QLabel*>(QStringLiteral("toast")))
            if (!t->isHidden())
                toasts << t;
        QVERIFY(!toasts.isEmpty());
        // findChildren returns children in creation order, so the last visible one is the newest.
        QCOMPARE(toasts.last()->text(), QStringLiteral("toast %1").arg(count - 1));
        for (int a = 0; a < toasts.size(); ++a) {
            QVERIFY2(root.rect().contains(toasts[a]->geometry()), qPrintable(toasts[a]->text()));
            for (int b = a + 1; b < toasts.size(); ++b)
                QVERIFY2(!toasts[a]->geometry().intersects(toasts[b]->geometry()), qPrintable(QStringLiteral("%1 and %2").arg(a).arg(b)));
        }
        setInstanceRootView(nullptr);
    }

    // A message with a long name (a file name is one word) is broken into
    // lines within the window, and all of it is drawn: ink reaches the
    // toast's last line.
    void aLongToastWrapsWithinTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("message");
        // A 300-character word with no break points forces wrapping inside the word.
        const QString name(300, QLatin1Char('x'));
        QTest::newRow("one long word, main window") << 820 << QStringLiteral("Failed to create folder: ") + name;
        QTest::newRow("one long word, small window") << 400 << QStringLiteral("Failed to create folder: ") + name;
        QTest::newRow("Chinese") << 400 << QStringLiteral("新建文件夹失败：") + QString(120, QChar(0x6587));
        QTest::newRow("words") << 400 << QStringLiteral("word ").repeated(80).trimmed();
    }
    void aLongToastWrapsWithinTheWindow()
    {
        QFETCH(int, width);
        QFETCH(QString, message);
        QWidget root;
        root.resize(width, 550);
        setInstanceRootView(&root);
        showErrorToast(message);
        auto* toast = root.findChild<QLabel*>(QStringLiteral("toast"));
        QVERIFY(toast);
        QCOMPARE(toast->text(), message);
        QVERIFY2(root.rect().contains(toast->geometry()), qPrintable(QStringLiteral("%1 x %2").arg(toast->width()).arg(toast->height())));
        // The toast must be more than two lines tall, showing the text was wrapped and not cut to
        // one line.
        const int oneLine = QFontMetrics(toast->font()).height();
        QVERIFY(toast->height() > 2 * oneLine); // wrapped, not cut
        // White text over the red toast: some in the bottom line's band.
        const QImage shot = toast->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        // Scanned in device pixels: the band is one line tall and ends 10 logical pixels above the
        // toast's bottom, times the ratio.
        const int bottom = int((toast->height() - 10) * ratio) - 1;
        bool ink = false;
        for (int y = int(bottom - oneLine * ratio); y < bottom && !ink; ++y)
            for (int x = 0; x < shot.width() && !ink; ++x)
                ink = QColor(shot.pixel(x, y)).lightness() > 200;
        QVERIFY(ink);
        setInstanceRootView(nullptr);
    }

    // With no root view, showToast returns without showing anything; with a 300-pixel root, the
    // toast sits below y 150 and lets mouse events through.
    void toastNeedsARoot()
    {
        setInstanceRootView(nullptr);
        showToast(QStringLiteral("nothing to show on")); // no crash, nothing shown
        QWidget root;
        root.resize(400, 300);
        setInstanceRootView(&root);
        showToast(QStringLiteral("saved"));
        auto* toast = root.findChild<QWidget*>(QStringLiteral("toast"));
        QVERIFY(toast);
        QVERIFY(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(toast->y() > 150); // in the lower half
        // The toast removes itself after a while, so this waits up to 10 seconds for it to go.
        QTRY_VERIFY_WITH_TIMEOUT(!root.findChild<QWidget*>(QStringLiteral("toast")), 10000);
        // Cleared before root, a stack widget, is destroyed.
        setInstanceRootView(nullptr);
    }
};

QTEST_MAIN(TestCommon)
#include "test_common.moc"
