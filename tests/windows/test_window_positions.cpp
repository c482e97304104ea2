/*
 * Tests how saved window positions are parsed, corrected and written back, first through the free
 * helpers and LastWindowPosition, then through WindowPositions running over fakes. Rig builds the
 * services each test hands to WindowPositions, and captureDebug collects Qt log lines so a test
 * can check what was reported. Records sit in the fake core's localUi map under "wm_<type>" and in
 * peerUi under "<peer>|wm_<type>". Every save and restore is awaited with testing::await before
 * its effects are checked.
 */
#include <QTest>

#include <QJsonDocument>

#include "await_task.h"
#include "fakes.h"
#include "state_global.h"
#include "window_positions.h"

// Needed so std::optional<double> can be a QTest data column; addColumn and QFETCH only accept
// registered metatypes.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

using OptD = std::optional<double>;

// Each test gets fresh fakes, and each positions() call wraps the same fakes, so a record written
// by one save is read by a later restore in the same test.
struct Rig {
    std::shared_ptr<FakeKit> kit = std::make_shared<FakeKit>();
    std::shared_ptr<FakeMainWindow> main = std::make_shared<FakeMainWindow>();
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    StateGlobal state;
    // Read by the instance lambda: true gives a context with desktopType main, false leaves a
    // default-constructed InstanceContext.
    bool isMainInstance = true;

    WindowPositions positions()
    {
        WindowServices s;
        s.kit = kit;
        s.mainWindow = main;
        s.core = core;
        s.state = &state;
        // Captures this and reads isMainInstance only when called, so the WindowPositions must not
        // outlive its Rig.
        s.instance = [this] {
            InstanceContext i;
            if (isMainInstance)
                i.desktopType = DesktopType::main;
            return i;
        };
        return WindowPositions(s);
    }
};

// Parsing both sides into objects makes key order irrelevant in comparisons; text that is not a
// JSON object yields an empty object.
QJsonObject json(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QStringList captureDebug(const std::function<void()>& f)
{
    // Static because the handler below is a captureless lambda, which is what converts to a
    // message-handler function pointer; it is cleared on each call.
    static QStringList lines;
    lines.clear();
    auto prev = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines << m; });
    f();
    qInstallMessageHandler(prev);
    return lines;
}

} // namespace

class TestWindowPositions : public QObject {
    Q_OBJECT
private slots:
    // Absent fields round-trip as null, as the partial row shows, while a string width or 1 for a
    // boolean makes the whole record fail.
    void loadFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("roundTrip");
        QTest::newRow("full") << R"({"width":800,"height":600,"offsetWidth":-10.5,"offsetHeight":20,"isMaximized":true,"isFullscreen":false})"
                              << true
                              << R"({"width":800,"height":600,"offsetWidth":-10.5,"offsetHeight":20,"isMaximized":true,"isFullscreen":false})";
        QTest::newRow("partial") << R"({"width":800})" << true
                                 << R"({"width":800,"height":null,"offsetWidth":null,"offsetHeight":null,"isMaximized":null,"isFullscreen":null})";
        QTest::newRow("empty text") << "" << false << "";
        QTest::newRow("not json") << "{width" << false << "";
        QTest::newRow("not an object") << "[1,2]" << false << "";
        QTest::newRow("wrong type") << R"({"width":"800"})" << false << "";
        QTest::newRow("bool as number") << R"({"isMaximized":1})" << false << "";
    }

    void loadFromString()
    {
        QFETCH(QString, text);
        QFETCH(bool, loads);
        QFETCH(QString, roundTrip);
        std::optional<LastWindowPosition> p;
        const QStringList lines = captureDebug([&] { p = LastWindowPosition::loadFromString(text); });
        QCOMPARE(p.has_value(), loads);
        if (loads)
            QCOMPARE(p->toString(), roundTrip);
        // Undecodable records say so; an empty one is simply absent.
        const bool complained = !lines.isEmpty() && lines.first().startsWith("Failed to load LastWindowPosition \"");
        QCOMPARE(complained, !loads && !text.isEmpty());
    }

    // Each dimension is corrected on its own: values from 1 to 6480 are kept, and a missing or
    // out-of-range value falls back to 1280 for width or 720 for height, e.g. 6481 becomes 1280
    // while 500 stays.
    void sizeCorrection_data()
    {
        QTest::addColumn<OptD>("w");
        QTest::addColumn<OptD>("h");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("kept") << OptD(1000) << OptD(700) << QSizeF(1000, 700);
        QTest::newRow("missing") << OptD() << OptD() << QSizeF(1280, 720);
        QTest::newRow("zero and huge") << OptD(0) << OptD(9000) << QSizeF(1280, 720);
        QTest::newRow("limits kept") << OptD(1) << OptD(6480) << QSizeF(1, 6480);
        QTest::newRow("per dimension") << OptD(6481) << OptD(500) << QSizeF(1280, 500);
    }

    void sizeCorrection()
    {
        QFETCH(OptD, w);
        QFETCH(OptD, h);
        QFETCH(QSizeF, size);
        QCOMPARE(adjustRestoreMainWindowSize(w, h), size);
    }

    // With one 1920x1040 screen, x -1200 and width 1280 leave 80 pixels on screen and are kept,
    // while x 1911 leaves 9 and is refused. The second rectangle spans x -1280..0 and y -200..800,
    // so (-1000, -150) lies on it. An empty screen list accepts any point.
    void offsetCorrection_data()
    {
        QTest::addColumn<OptD>("x");
        QTest::addColumn<OptD>("y");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<QRectF>>("screens");
        QTest::addColumn<bool>("kept");
        const QList<QRectF> one {QRectF(0, 0, 1920, 1040)};
        const QList<QRectF> two {QRectF(0, 0, 1920, 1040), QRectF(-1280, -200, 1280, 1000)};
        QTest::newRow("inside") << OptD(100) << OptD(100) << 1280.0 << one << true;
        QTest::newRow("far left") << OptD(-5000) << OptD(100) << 1280.0 << one << false;
        QTest::newRow("partly left, enough shown") << OptD(-1200) << OptD(100) << 1280.0 << one << true;
        QTest::newRow("right edge") << OptD(1911) << OptD(100) << 1280.0 << one << false;
        QTest::newRow("below") << OptD(100) << OptD(1031) << 1280.0 << one << false;
        QTest::newRow("above top") << OptD(100) << OptD(-1) << 1280.0 << one << false;
        QTest::newRow("second screen") << OptD(-1000) << OptD(-150) << 800.0 << two << true;
        QTest::newRow("no screens") << OptD(3000) << OptD(3000) << 800.0 << QList<QRectF> {} << true;
        QTest::newRow("missing y") << OptD(10) << OptD() << 800.0 << one << false;
    }

    void offsetCorrection()
    {
        QFETCH(OptD, x);
        QFETCH(OptD, y);
        QFETCH(double, width);
        QFETCH(QList<QRectF>, screens);
        QFETCH(bool, kept);
        // A kept offset is returned unchanged, because the correction only accepts or refuses a
        // point.
        const auto p = adjustRestoreMainWindowOffset(x, y, width, screens);
        QCOMPARE(p.has_value(), kept);
        if (kept)
            QCOMPARE(*p, QPointF(*x, *y));
    }

    // The frame's x and y are stored as offsetWidth and offsetHeight, with both flags written as
    // false.
    void saveMainWindow()
    {
        Rig r;
        r.main->current = QRectF(40, 50, 820, 550);
        testing::await(r.positions().save(WindowType::Main));
        QCOMPARE(json(r.core->localUi.value("wm_Main")),
                 json(R"({"width":820,"height":550,"offsetWidth":40,"offsetHeight":50,"isMaximized":false,"isFullscreen":false})"));
    }

    // While maximized, the stored size and offset stay those of the existing record and are not
    // replaced by the 1920x1040 maximized frame; only the flags change.
    void saveMaximizedKeepsNormalFrame()
    {
        Rig r;
        r.core->localUi["wm_Main"] = R"({"width":900,"height":600,"offsetWidth":30,"offsetHeight":40})";
        r.main->maximized = true;
        r.main->current = QRectF(0, 0, 1920, 1040);
        testing::await(r.positions().save(WindowType::Main));
        QCOMPARE(json(r.core->localUi.value("wm_Main")),
                 json(R"({"width":900,"height":600,"offsetWidth":30,"offsetHeight":40,"isMaximized":true,"isFullscreen":false})"));
        // Restoring moves it to that place first, then maximises it.
        r.main->maximized = false;
        QVERIFY(testing::await(r.positions().restore(WindowType::Main)));
        // No setSize call is expected here, only the position followed by maximize.
        QCOMPARE(r.main->calls, QStringList({"setPosition 30,40", "maximize"}));
    }

    void saveRefusedCases()
    {
        Rig r;
        // A frame at x 20000 is refused, and the log names the invalid position.
        r.main->current = QRectF(20000, 0, 800, 600);
        QStringList lines = captureDebug([&] { testing::await(r.positions().save(WindowType::Main)); });
        QVERIFY(lines.join('\n').contains("Invalid position: "));
        QVERIFY(r.core->localUi.isEmpty());

        lines = captureDebug([&] { testing::await(r.positions().save(WindowType::FileTransfer)); });
        QCOMPARE(lines, QStringList {"Error: windowId cannot be null when saving positions for sub window"});
        // Without an id, the kit is never asked for anything.
        QVERIFY(r.kit->calls.isEmpty());

        // A hidden window's frame cannot be read: nothing is stored.
        lines = captureDebug([&] { testing::await(r.positions().save(WindowType::FileTransfer, 7)); });
        QVERIFY(lines.join('\n').contains("Failed to get frame of window 7, it may be hidden"));
        QVERIFY(r.core->localUi.isEmpty());
    }

    // The peers reported by get_remote_list each get their own record: A keeps its own size and
    // offset, and B, which has none, takes the local record's. Both get isMaximized from the kit's
    // maximized flag for window 3.
    void saveRemoteWindowPerPeer()
    {
        Rig r;
        r.state.setFullscreen(false, false);
        r.kit->frames[3] = QRectF(0, 0, 1920, 1040);
        r.kit->maximized[3] = true;
        r.core->localUi["wm_RemoteDesktop"] = R"({"width":1000,"height":700,"offsetWidth":10,"offsetHeight":20})";
        r.core->peerUi["A|wm_RemoteDesktop"] = R"({"width":640,"height":480,"offsetWidth":5,"offsetHeight":6})";
        // Only get_remote_list is answered; every other invoked method gets a null QVariant.
        r.kit->answer = [](int, const QString& m, const QVariant&) {
            return m == "get_remote_list" ? QVariant("A,B") : QVariant();
        };
        testing::await(r.positions().save(WindowType::RemoteDesktop, 3));
        QVERIFY(r.kit->calls.contains("invoke 3 get_remote_list null"));
        QCOMPARE(json(r.core->peerUi.value("A|wm_RemoteDesktop")),
                 json(R"({"width":640,"height":480,"offsetWidth":5,"offsetHeight":6,"isMaximized":true,"isFullscreen":false})"));
        QCOMPARE(json(r.core->peerUi.value("B|wm_RemoteDesktop")),
                 json(R"({"width":1000,"height":700,"offsetWidth":10,"offsetHeight":20,"isMaximized":true,"isFullscreen":false})"));
    }

    void restoreDisabledByEnvironment()
    {
        Rig r;
        r.core->env = "1";
        r.core->localUi["wm_Main"] = R"({"width":900,"height":600,"offsetWidth":30,"offsetHeight":40})";
        // With the environment value set, restore reports false and makes no call on the main
        // window, although a record exists.
        QVERIFY(!testing::await(r.positions().restore(WindowType::Main)));
        QVERIFY(r.main->calls.isEmpty());
        testing::await(r.positions().save(WindowType::Main)); // saving still works
        QVERIFY(r.core->localUi.value("wm_Main").contains("820"));
    }

    void restoreMainCorrections_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("applied");
        // Width 0 and height 9000 are corrected to 1280x720 while the offset is kept; setSize
        // comes before the position call.
        QTest::newRow("implausible size") << R"({"width":0,"height":9000,"offsetWidth":10,"offsetHeight":10})"
                                          << QStringList {"setSize 1280x720", "setPosition 10,10"} << true;
        // An offset refused by the correction leads to center in place of setPosition.
        QTest::newRow("off screen is centred") << R"({"width":1280,"height":720,"offsetWidth":-5000,"offsetHeight":100})"
                                               << QStringList {"setSize 1280x720", "center"} << true;
        QTest::newRow("nothing saved") << "" << QStringList {} << false;
        QTest::newRow("garbage") << "not json" << QStringList {} << false;
    }

    void restoreMainCorrections()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, calls);
        QFETCH(bool, applied);
        Rig r;
        r.core->localUi["wm_Main"] = record;
        QCOMPARE(testing::await(r.positions().restore(WindowType::Main)), applied);
        QCOMPARE(r.main->calls, calls);
    }

    void restoreRemoteWindow_data()
    {
        QTest::addColumn<bool>("mainInstance");
        QTest::addColumn<bool>("peerHasRecord");
        QTest::addColumn<QString>("frameCall");
        // Without a peer record, the local record's offset is shifted by 20 per window id: 100 +
        // 20 × 3 = 160. A peer record is applied as stored, without a shift.
        QTest::newRow("sub instance, no peer record: shifted by 20 per id") << false << false << "setFrame 3 160,160 800x600";
        QTest::newRow("sub instance, peer record") << false << true << "setFrame 3 300,200 640x480";
        QTest::newRow("main instance, peer record") << true << true << "setFrame 3 300,200 640x480";
        // The main instance reads an empty text for a peer without record:
        // that counts as no record at all.
        QTest::newRow("main instance, no peer record") << true << false << "";
    }

    void restoreRemoteWindow()
    {
        QFETCH(bool, mainInstance);
        QFETCH(bool, peerHasRecord);
        QFETCH(QString, frameCall);
        Rig r;
        r.isMainInstance = mainInstance;
        r.core->localUi["wm_RemoteDesktop"] = R"({"width":800,"height":600,"offsetWidth":100,"offsetHeight":100})";
        if (peerHasRecord)
            r.core->peerUi["P|wm_RemoteDesktop"] = R"({"width":640,"height":480,"offsetWidth":300,"offsetHeight":200})";
        // Restoring a remote window reports false in every row, whether or not a frame was set;
        // only setFrame and center calls are compared.
        QVERIFY(!testing::await(r.positions().restore(WindowType::RemoteDesktop, 3, QString("P"))));
        QStringList frames;
        for (const QString& c : r.kit->calls)
            if (c.startsWith("setFrame") || c.startsWith("center"))
                frames << c;
        QCOMPARE(frames, frameCall.isEmpty() ? QStringList {} : QStringList {frameCall});
    }

    void restoreFullscreenAndMaximizedLater()
    {
        Rig r;
        // The fullscreen flag and the maximize call are applied after restore returns. QTRY_VERIFY
        // turns the event loop until they appear.
        r.core->localUi["wm_FileTransfer"] = R"({"width":800,"height":600,"offsetWidth":10,"offsetHeight":10,"isFullscreen":true})";
        r.core->localUi["wm_PortForward"] = R"({"width":800,"height":600,"isMaximized":true})";
        QVERIFY(!testing::await(r.positions().restore(WindowType::FileTransfer, 4)));
        QVERIFY(!r.state.fullscreen()); // not at once
        QTRY_VERIFY(r.state.fullscreen());
        QVERIFY(!testing::await(r.positions().restore(WindowType::PortForward, 5)));
        // The PortForward record has no offsets, so the window is centred first.
        QVERIFY(r.kit->calls.contains("center 5"));
        QVERIFY(!r.kit->calls.contains("maximize 5"));
        QTRY_VERIFY(r.kit->calls.contains("maximize 5"));
    }
};

// Runs without a GUI application, so only the fakes stand in for windows; the event loop still
// runs the delayed steps that QTRY_VERIFY waits for.
QTEST_GUILESS_MAIN(TestWindowPositions)
#include "test_window_positions.moc"
