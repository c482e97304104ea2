/*
 * Builds the light and dark AppThemes once each and decides which one applies. An explicitly
 * applied mode, held in a per-instance observable, wins first. Next comes the preference stored by
 * the core, and last the system palette's lightness. The InstanceTheme holding that observable and
 * the core port is created on first use in the shared registry under an empty key. changeDarkMode
 * updates the observable in any instance, but only the main instance persists the choice and
 * broadcasts it through the core.
 */
#include "my_theme.h"

#include "instance_context.h"
#include "shared_registry.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace {

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    // Rounds to the nearest value. For example, halfway between 204 and 85: 204 − 59.5 + 0.5 =
    // 145.
    auto mix = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

// The settings both themes share: light page and dialog surfaces, the
// accent on the main buttons, flat rounded controls without splashes.
QString sharedStyleSheet()
{
    return QStringLiteral(
        "QDialog { background: white; border: 1px solid #EFEFF2; border-radius: 6px; }"
        "QLineEdit, QTextEdit, QPlainTextEdit { background: #EFEFF2; border: 1px solid transparent;"
        " border-radius: 8px; padding: 4px 8px; color: #1A1A1A; }"
        "QLineEdit::placeholder { color: #AAAAAA; }"
        "QPushButton { border-radius: 6px; padding: 6px 14px; }"
        "QPushButton[elevated=\"true\"] { background: #0071FF; color: white; border: none; }"
        "QPushButton[outlined=\"true\"] { background: transparent; border: 1px solid #0071FF; color: #0071FF; }"
        // A style for the box replaces all of its drawing: rounded corners
        // alone would leave no box to see.
        "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #8C8C8C; border-radius: 5px; background: white; }"
        "QCheckBox::indicator:checked { background: #0071FF; border-color: #0071FF; }"
        "QCheckBox::indicator:disabled { background: #E0E0E0; }"
        "QMenuBar { background: white; }");
}

AppTheme makeTheme(bool dark)
{
    AppTheme t;
    t.dark = dark;
    QPalette p;
    const QColor white(Qt::white);
    const QColor nearBlack = QColor::fromRgba(0xFF1A1A1A);
    // Pages, dialogs and the tab bar keep the light surfaces in both themes.
    p.setColor(QPalette::Window, white);
    p.setColor(QPalette::Base, white);
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(0xFFEFEFF2));
    p.setColor(QPalette::WindowText, nearBlack);
    p.setColor(QPalette::Text, nearBlack);
    p.setColor(QPalette::ButtonText, nearBlack);
    p.setColor(QPalette::Button, QColor::fromRgba(0xFFEFEFF2));
    // The palette is the same in both themes; only the style-sheet additions and the border colour
    // differ.
    p.setColor(QPalette::Highlight, MyTheme::accent());
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::Link, MyTheme::accent());
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFFAAAAAA));
    p.setColor(QPalette::ToolTipBase, QColor::fromRgba(0xFFEFEFF2));
    p.setColor(QPalette::ToolTipText, nearBlack);
    t.palette = p;
    t.styleSheet = sharedStyleSheet();
    // Dark adds only grey scroll-bar handles and dimmed text on disabled elevated buttons.
    if (dark)
        t.styleSheet += QStringLiteral("QScrollBar::handle { background: grey; }"
                                       "QPushButton[elevated=\"true\"]:disabled { color: rgba(255,255,255,128); }");
    t.color = dark ? ColorThemeExtension::dark() : ColorThemeExtension::light();
    t.tabbar = TabbarTheme::standard();
    return t;
}

} // namespace

QString toShortString(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    // system breaks out of the switch, and this return also covers any out-of-range value.
    return QStringLiteral("system");
}

ColorThemeExtension ColorThemeExtension::light()
{
    return {QColor::fromRgba(0xFFCCCCCC)};
}

ColorThemeExtension ColorThemeExtension::dark()
{
    return {QColor::fromRgba(0xFF555555)};
}

ColorThemeExtension ColorThemeExtension::lerp(const ColorThemeExtension& o, double t) const
{
    // t = 0 gives this border and t = 1 gives o's.
    return {lerpColor(border, o.border, t)};
}

const AppTheme& MyTheme::lightTheme()
{
    // The theme is built on the first call, so MyTheme::accent() is read at that moment. The
    // returned reference stays valid for the whole program.
    static const AppTheme theme = makeTheme(false);
    return theme;
}

const AppTheme& MyTheme::darkTheme()
{
    static const AppTheme theme = makeTheme(true);
    return theme;
}

ThemeMode MyTheme::themeModeFromOption(const QString& value)
{
    if (value == QLatin1String("light"))
        return ThemeMode::light;
    if (value == QLatin1String("dark"))
        return ThemeMode::dark;
    // Any other text, including empty, maps to system, so the empty value stored for system reads
    // back as system.
    return ThemeMode::system;
}

ThemeMode MyTheme::getThemeModePreference()
{
    ThemeCorePort* core = instanceTheme().core();
    // With no core port bound, the preference is system.
    return core ? themeModeFromOption(core->storedTheme()) : ThemeMode::system;
}

ThemeMode MyTheme::currentThemeMode()
{
    const ThemeMode pref = getThemeModePreference();
    if (pref != ThemeMode::system)
        return pref;
    return systemIsDark() ? ThemeMode::dark : ThemeMode::light;
}

const AppTheme& MyTheme::themeFor(ThemeMode mode)
{
    if (mode == ThemeMode::system)
        mode = systemIsDark() ? ThemeMode::dark : ThemeMode::light;
    return mode == ThemeMode::dark ? darkTheme() : lightTheme();
}

ThemeMode MyTheme::appliedMode()
{
    // An applied mode, even system, overrides the stored preference; themeFor then resolves system
    // itself.
    const std::optional<ThemeMode> applied = appliedModeState().value();
    return applied ? *applied : currentThemeMode();
}

namespace {

std::shared_ptr<InstanceTheme> registeredTheme()
{
    // The first caller creates the object, and later callers share the same instance.
    return rx::SharedRegistry::instance().putIfAbsent<InstanceTheme>(QString(), [] { return new InstanceTheme; });
}

} // namespace

InstanceTheme& MyTheme::instanceTheme()
{
    return *registeredTheme();
}

rx::Observable<std::optional<ThemeMode>>& MyTheme::appliedModeState()
{
    return instanceTheme().applied;
}

bool MyTheme::systemIsDark()
{
    // Qt 5 has no colour-scheme query: a dark system palette is the sign.
    const QPalette p = qApp ? QGuiApplication::palette() : QPalette();
    // HSL lightness runs from 0 to 255, so a Window colour of (45, 45, 45) has lightness 45 and
    // counts as dark. Without an application, the default palette is checked.
    return p.color(QPalette::Window).lightness() < 128;
}

QCoro::Task<> MyTheme::changeDarkMode(ThemeMode mode)
{
    // Observers are notified before the main-instance check, so a non-main instance changes its
    // own look but stores nothing.
    appliedModeState().setAndNotify(mode);
    if (!instanceContext().isMain())
        co_return;
    // Held across the awaits, so that the port outlives them.
    const std::shared_ptr<InstanceTheme> theme = registeredTheme();
    if (ThemeCorePort* core = theme->core()) {
        const QString name = toShortString(mode);
        // system is stored as an empty string while changeTheme still receives "system". Storing
        // first means the new preference is already saved before the broadcast goes out.
        co_await core->storeTheme(mode == ThemeMode::system ? QString() : name);
        co_await core->changeTheme(name);
    }
    co_await updateSystemWindowTheme();
}

QCoro::Task<> MyTheme::tellOtherInstances(ThemeMode mode)
{
    // Only broadcasts; nothing is stored and this instance's applied mode is unchanged.
    const std::shared_ptr<InstanceTheme> theme = registeredTheme();
    if (ThemeCorePort* core = theme->core())
        co_await core->changeTheme(toShortString(mode));
}

QCoro::Task<> MyTheme::updateSystemWindowTheme()
{
    // Reads the preference; nothing else follows from it on this platform.
    (void)getThemeModePreference();
    co_return;
}

const TabbarTheme& MyTheme::tabbar(const QWidget*)
{
    // The widget argument is ignored. The result depends only on the instance's applied mode, and
    // the reference into a static theme stays valid.
    return themeFor(appliedMode()).tabbar;
}

const ColorThemeExtension& MyTheme::color(const QWidget*)
{
    return themeFor(appliedMode()).color;
}
