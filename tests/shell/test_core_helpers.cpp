// Helpers and themes that talk to the core, over the stand-in core.
#include "app_window.h"
#include "await_task.h"
#include "bridge_core_events.h"
#include "bridge_core_helpers.h"
#include "bridge_theme_core_port.h"
#include "event_handlers.h"
#include "instance_context.h"
#include "my_theme.h"
#include "platform_ffi_access.h"
#include "shared_registry.h"
#include "standin_core.h"
#include "toast.h"
#include "translation_and_options.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

// Registers ThemeMode as a metatype so it can serve as a column type in QTest::addColumn and be
// read back with QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(ThemeMode)

namespace {

QStringList exportsCalled()
{
    QStringList names;
    for (const QJsonValue& v : StandinCore::instance().calls())
        names << v.toObject().value(QStringLiteral("export")).toString();
    return names;
}

} // namespace

namespace {

// The operating system's look as Qt reports it: a dark or a light window
// colour in the application palette, until the end of the scope.
class SystemPalette {
public:
    // Only the Window role changes; every other role keeps the saved application palette's value.
    // The two greys are far apart in lightness so the palette reads clearly as dark or light.
    explicit SystemPalette(bool dark) :
        saved_(QApplication::palette())
    {
        QPalette p = saved_;
        p.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        QApplication::setPalette(p);
    }
    // Putting the saved palette back keeps a faked dark or light system from leaking into later
    // tests or data rows.
    ~SystemPalette() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

} // namespace

// The temporary directory lives as long as the test object, so the state directory given to the
// core stays valid for the whole run.
class TestCoreHelpers : public QObject {
    Q_OBJECT
    QTemporaryDir state_;
    auto& core() { return platformFFI().ffiBind; }

private slots:
    // The state directory and the journal are set up before platformFFI().init, and the shared
    // InstanceTheme is registered before any theme code runs. The two translate checks run before
    // init on purpose, to show that unbound lookups hand back the key.
    void initTestCase()
    {
        QVERIFY(state_.isValid());
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(state_.path()));
        StandinCore::instance().enableJournal(true);
        // The theme preference is the core's, as the root binds it.
        rx::SharedRegistry::instance().put<InstanceTheme>(std::make_shared<InstanceTheme>(std::make_shared<BridgeThemeCorePort>()));
        // Before the core is there, a key is its own text.
        QVERIFY(!core().isBound());
        QCOMPARE(translate(QStringLiteral("Settings")), QStringLiteral("Settings"));
        QCOMPARE(translate(QStringLiteral("Failed to connect: timeout")), QStringLiteral("Failed to connect: timeout"));
        // testing::await blocks until the init task finishes, so core() is bound when the next
        // check runs.
        testing::await(platformFFI().init(QStringLiteral("main")));
        QVERIFY(core().isBound());
    }

    // QtTest runs init before each test function and before each of its data rows, so each row
    // starts with an empty journal.
    void init() { StandinCore::instance().clearJournal(); }

    // A "Failed ..." text is split at ": " and each piece goes to the core, which makes two
    // wire_translate calls for "Failed to connect: timeout". The result still equals the input, as
    // neither piece has a different text here.
    void failedTextsAreTranslatedPieceByPiece()
    {
        QCOMPARE(translate(QStringLiteral("Failed to connect: timeout")), QStringLiteral("Failed to connect: timeout"));
        const QStringList calls = exportsCalled();
        QCOMPARE(calls.count(QStringLiteral("wire_translate")), 2);
        StandinCore::instance().clearJournal();
        // A text that merely contains ": " goes to the core whole.
        translate(QStringLiteral("Note: this"));
        QCOMPARE(exportsCalled().count(QStringLiteral("wire_translate")), 1);
        // Chinese texts come back unchanged.
        QCOMPARE(translate(QStringLiteral("打开主界面")), QStringLiteral("打开主界面"));
    }

    // An empty token still produces the header, as "Bearer " with nothing after it. With a token
    // set, that header is the only one returned.
    void httpHeadersCarryTheToken()
    {
        testing::await(core().mainSetLocalOption(QStringLiteral("access_token"), QString()));
        QCOMPARE(getHttpHeaders().value(QStringLiteral("Authorization")), QStringLiteral("Bearer "));
        testing::await(core().mainSetLocalOption(QStringLiteral("access_token"), QStringLiteral("t0k")));
        const auto headers = getHttpHeaders();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.value(QStringLiteral("Authorization")), QStringLiteral("Bearer t0k"));
    }

    // An empty stored value reads as on, and "N" reads as off.
    void tabsOptionReadsThroughTheEncoding()
    {
        const QString key = QStringLiteral("enable-open-new-connections-in-tabs");
        testing::await(core().mainSetLocalOption(key, QString()));
        QVERIFY(mainGetLocalBoolOptionSync());
        testing::await(core().mainSetLocalOption(key, QStringLiteral("N")));
        QVERIFY(!mainGetLocalBoolOptionSync());
    }

    // The three cases place the version the core compares against at 1.2.0: "1.1.9" is lower
    // (negative), "1.2.0" is equal (zero) and "1.2.1" is higher (positive).
    void versionsCompareThroughTheCore()
    {
        QVERIFY(version_cmp(QStringLiteral("1.1.9")) < 0);
        QCOMPARE(version_cmp(QStringLiteral("1.2.0")), 0);
        QVERIFY(version_cmp(QStringLiteral("1.2.1")) > 0);
    }

    // An empty fingerprint must leave whatever was already on the clipboard in place, rather than
    // clearing it.
    void emptyFingerprintCopiesNothing()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        onCopyFingerprint(QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        onCopyFingerprint(QStringLiteral("ab:cd"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ab:cd"));
    }

    // An empty or unrecognised stored value ("blue") gives the system preference, and the current
    // mode then follows the faked OS palette. An explicit "light" or "dark" wins over the OS: for
    // example, "light" under a dark OS stays light.
    void themePreference_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<ThemeMode>("preference");
        QTest::addColumn<ThemeMode>("current");
        QTest::newRow("empty, light os") << "" << false << ThemeMode::system << ThemeMode::light;
        QTest::newRow("empty, dark os") << "" << true << ThemeMode::system << ThemeMode::dark;
        QTest::newRow("unknown") << "blue" << true << ThemeMode::system << ThemeMode::dark;
        QTest::newRow("light") << "light" << true << ThemeMode::light << ThemeMode::light;
        QTest::newRow("dark") << "dark" << false << ThemeMode::dark << ThemeMode::dark;
    }

    void themePreference()
    {
        QFETCH(QString, stored);
        QFETCH(bool, systemDark);
        QFETCH(ThemeMode, preference);
        QFETCH(ThemeMode, current);
        // The option is written before the palette is faked. The SystemPalette object lives to the
        // end of the function, so both comparisons see the same OS look.
        testing::await(core().mainSetLocalOption(QStringLiteral("theme"), stored));
        SystemPalette system(systemDark);
        QCOMPARE(MyTheme::getThemeModePreference(), preference);
        QCOMPARE(MyTheme::currentThemeMode(), current);
    }

    // The system preference is stored as the empty string; dark and light are stored under their
    // names.
    void mainInstanceStoresAndTellsTheOthers_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<QString>("stored");
        QTest::newRow("system") << ThemeMode::system << "";
        QTest::newRow("dark") << ThemeMode::dark << "dark";
        QTest::newRow("light") << ThemeMode::light << "light";
    }

    void mainInstanceStoresAndTellsTheOthers()
    {
        QFETCH(ThemeMode, mode);
        QFETCH(QString, stored);
        setInstanceContext({DesktopType::main, std::nullopt, std::nullopt, {}});
        std::optional<ThemeMode> applied;
        rx::Subscription<std::optional<ThemeMode>> follow(MyTheme::appliedModeState(),
                                                          [&](const std::optional<ThemeMode>& m) { applied = m; });
        // Storing "x" first makes the later write observable in every row, including "system",
        // whose expected stored value is empty. The journal is cleared afterwards so that
        // wire_main_change_theme can only come from changeDarkMode.
        testing::await(core().mainSetLocalOption(QStringLiteral("theme"), QStringLiteral("x")));
        StandinCore::instance().clearJournal();
        testing::await(MyTheme::changeDarkMode(mode));
        QCOMPARE(applied, std::optional<ThemeMode>(mode));
        QCOMPARE(core().mainGetLocalOption(QStringLiteral("theme")), stored);
        QVERIFY(exportsCalled().contains(QStringLiteral("wire_main_change_theme")));
    }

    // An unknown "dark" value such as "xyz" still parses, to the system mode. Only an event with
    // no "dark" key parses to nothing.
    void themeEventInASessionWindow_data()
    {
        QTest::addColumn<QVariantMap>("event");
        QTest::addColumn<bool>("applies");
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("light") << QVariantMap {{"name", "theme"}, {"dark", "light"}} << true << ThemeMode::light;
        QTest::newRow("dark") << QVariantMap {{"name", "theme"}, {"dark", "dark"}} << true << ThemeMode::dark;
        QTest::newRow("xyz") << QVariantMap {{"name", "theme"}, {"dark", "xyz"}} << true << ThemeMode::system;
        QTest::newRow("no dark") << QVariantMap {{"name", "theme"}} << false << ThemeMode::system;
    }

    // The stored option is set to "kept" before the change, so that any write by the session
    // window would show up as a different value.
    void themeEventInASessionWindow()
    {
        QFETCH(QVariantMap, event);
        QFETCH(bool, applies);
        QFETCH(ThemeMode, mode);
        setInstanceContext({DesktopType::remote, std::nullopt, std::nullopt, {}});
        const auto parsed = themeModeFromEvent(event);
        QCOMPARE(parsed.has_value(), applies);
        // Rows without a mode end after the parse check, since there is nothing to apply.
        if (!applies)
            return;
        QCOMPARE(*parsed, mode);
        testing::await(core().mainSetLocalOption(QStringLiteral("theme"), QStringLiteral("kept")));
        StandinCore::instance().clearJournal();
        std::optional<ThemeMode> applied;
        rx::Subscription<std::optional<ThemeMode>> follow(MyTheme::appliedModeState(),
                                                          [&](const std::optional<ThemeMode>& m) { applied = m; });
        testing::await(MyTheme::changeDarkMode(*parsed));
        QCOMPARE(applied, parsed);
        // A session window never writes the option nor tells the core.
        QVERIFY(!exportsCalled().contains(QStringLiteral("wire_main_change_theme")));
        QVERIFY(!exportsCalled().contains(QStringLiteral("wire_main_set_local_option")));
        QCOMPARE(core().mainGetLocalOption(QStringLiteral("theme")), QStringLiteral("kept"));
    }

    void themeEventsArriveThroughTheGlobalStream()
    {
        // A session window's handlers, fed by the core like any event.
        setInstanceContext({DesktopType::fileTransfer, std::nullopt, std::nullopt, {}});
        // Each injectGlobalEvent must return a positive value. The middle event has no "dark" key,
        // so only two modes are expected: dark, then light, in the order they were sent.
        BridgeCoreEvents events;
        registerEventHandler(false, events, nullptr);
        QList<ThemeMode> applied;
        rx::Subscription<std::optional<ThemeMode>> follow(MyTheme::appliedModeState(),
                                                          [&](const std::optional<ThemeMode>& m) { applied << *m; });
        QVERIFY(StandinCore::instance().injectGlobalEvent("main", R"({"name":"theme","dark":"dark"})") > 0);
        QVERIFY(StandinCore::instance().injectGlobalEvent("main", R"({"name":"theme"})") > 0);
        QVERIFY(StandinCore::instance().injectGlobalEvent("main", R"({"name":"theme","dark":"light"})") > 0);
        // QTRY_COMPARE keeps processing events until the list matches or times out, because events
        // injected into the global stream may arrive after the inject calls have returned.
        QTRY_COMPARE(applied, (QList<ThemeMode> {ThemeMode::dark, ThemeMode::light}));
    }

    void brightnessChangeFollowsOnlyTheSystemPreference_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ThemeMode>("after");
        QTest::newRow("system") << "" << ThemeMode::dark;
        QTest::newRow("light kept") << "light" << ThemeMode::light;
        QTest::newRow("dark kept") << "dark" << ThemeMode::dark;
    }

    void brightnessChangeFollowsOnlyTheSystemPreference()
    {
        QFETCH(QString, stored);
        QFETCH(ThemeMode, after);
        testing::await(core().mainSetLocalOption(QStringLiteral("theme"), stored));
        // The window starts dark only for a stored "dark" and light otherwise. In the "system" row
        // it therefore starts light and should end dark once the OS turns dark; in the "light
        // kept" row it must stay light.
        const ThemeMode start = stored == QLatin1String("dark") ? ThemeMode::dark : ThemeMode::light;
        AppWindow w(QString(), new QWidget, start, true);
        SystemPalette system(true); // the system turned dark
        StandinCore::instance().clearJournal();
        // The palette-change event is sent straight to the window with sendEvent, which delivers
        // it synchronously, so themeMode() can be checked on the next line.
        QEvent change(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(&w, &change);
        QCOMPARE(w.themeMode(), after);
        // Only the main instance with the system preference tells the core.
        drainCore();
        QCOMPARE(exportsCalled().contains(QStringLiteral("wire_main_change_theme")), stored.isEmpty());
    }

    void themesDifferOnlyWhereTheyShould()
    {
        QCOMPARE(MyTheme::lightTheme().tabbar, MyTheme::darkTheme().tabbar);
        // rgba() returns 0xAARRGGBB, so both border colours must be fully opaque greys.
        QCOMPARE(MyTheme::lightTheme().color.border.rgba(), 0xFFCCCCCCu);
        QCOMPARE(MyTheme::darkTheme().color.border.rgba(), 0xFF555555u);
        // Interpolating the light colours to the dark ones at factor 1.0 must give exactly the
        // dark colour set.
        QCOMPARE(MyTheme::lightTheme().color.lerp(MyTheme::darkTheme().color, 1.0), MyTheme::darkTheme().color);
        QCOMPARE(MyTheme::dialogContentPadding(true).bottom(), 12);
        QCOMPARE(MyTheme::dialogContentPadding(false).bottom(), 16);
        QCOMPARE(toShortString(ThemeMode::system), QStringLiteral("system"));
    }

    // A check box under either theme shows its box, empty or ticked: a
    // style that only rounds the box draws none at all.
    void checkBoxesShowTheirBox_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("checked");
        QTest::newRow("light") << false << false;
        QTest::newRow("light, ticked") << false << true;
        QTest::newRow("dark, ticked") << true << true;
    }

    // The page is rendered into an RGB32 image, which drops alpha from the comparison. The
    // bottom-right pixel is taken as the background, because the box sits at the page's top-left
    // at its size hint and does not reach that corner. More than 20 pixels that differ from the
    // background count as a drawn box, and a failure reports the count.
    void checkBoxesShowTheirBox()
    {
        QFETCH(bool, dark);
        QFETCH(bool, checked);
        const AppTheme& theme = dark ? MyTheme::darkTheme() : MyTheme::lightTheme();
        QWidget page;
        page.setPalette(theme.palette);
        page.setStyleSheet(theme.styleSheet);
        page.resize(60, 30);
        auto* box = new QCheckBox(&page);
        box->setChecked(checked);
        box->adjustSize();
        const QImage shot = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor background = shot.pixelColor(shot.width() - 1, shot.height() - 1);
        int drawn = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                drawn += shot.pixelColor(x, y) != background ? 1 : 0;
        QVERIFY2(drawn > 20, qPrintable(QString::number(drawn)));
    }
};

// QTEST_MAIN builds a full QApplication, which the check boxes, widget grabs and clipboard used
// above need.
QTEST_MAIN(TestCoreHelpers)
#include "test_core_helpers.moc"
