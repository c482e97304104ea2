#pragma once

#include <optional>

#include "observable.h"
#include "tabbar_theme.h"
#include "theme_core_port.h"

#include <QColor>
#include <QMargins>
#include <QPalette>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

// Light, dark, or follow the operating system.
enum class ThemeMode { system,
                       light,
                       dark };
// The stored form of a mode: "system", "light" or "dark".
QString toShortString(ThemeMode mode);

// The colours of this system that follow the theme: the window border.
struct ColorThemeExtension {
    QColor border;

    static ColorThemeExtension light();
    static ColorThemeExtension dark();
    ColorThemeExtension lerp(const ColorThemeExtension& other, double t) const;
    bool operator==(const ColorThemeExtension&) const = default;
};

// One of the two application themes.
struct AppTheme {
    bool dark = false;
    QPalette palette;
    QString styleSheet;
    ColorThemeExtension color;
    TabbarTheme tabbar;
};

// The instance's theme, one in its registry: the mode last applied (none
// before the first; every apply notifies) and where the preference is kept,
// which the root binds once before any window. Without a port (a test's
// window) the preference is the system's and nothing is stored.
class InstanceTheme {
public:
    explicit InstanceTheme(std::shared_ptr<ThemeCorePort> core = nullptr) :
        core_(std::move(core)) { }
    rx::Observable<std::optional<ThemeMode>> applied;
    ThemeCorePort* core() const { return core_.get(); }

private:
    std::shared_ptr<ThemeCorePort> core_;
};

class MyTheme {
public:
    static QColor accent() { return QColor::fromRgba(0xFF0071FF); }
    static const AppTheme& lightTheme();
    static const AppTheme& darkTheme();

    // Dialog paddings (left, top, right, bottom).
    static QMargins dialogTitlePadding() { return {24, 16, 24, 0}; }
    static QMargins dialogContentPadding(bool actions = true) { return {24, 16, 24, actions ? 12 : 16}; }
    static QMargins dialogActionsPadding() { return {24, 0, 24, 20}; }
    static QMargins dialogButtonPadding() { return {24, 0, 0, 0}; }

    // The preference kept in the local option "theme".
    static ThemeMode getThemeModePreference();
    static ThemeMode themeModeFromOption(const QString& value);
    // The preference, with system resolved by the operating system's brightness.
    static ThemeMode currentThemeMode();
    // The theme in force for a mode.
    static const AppTheme& themeFor(ThemeMode mode);

    // Applies the mode to this instance; the main instance also stores it
    // and tells the other instances through the core.
    static QCoro::Task<> changeDarkMode(ThemeMode mode);
    // Tells the other instances the mode through the core.
    static QCoro::Task<> tellOtherInstances(ThemeMode mode);
    static QCoro::Task<> updateSystemWindowTheme();

    // The mode this instance's view shows.
    static ThemeMode appliedMode();
    // The mode last applied (none before the first), of the instance's
    // theme; the view follows it, and every apply notifies.
    static rx::Observable<std::optional<ThemeMode>>& appliedModeState();
    // The instance's theme in its registry.
    static InstanceTheme& instanceTheme();

    // Whether the operating system is dark.
    static bool systemIsDark();

    static const TabbarTheme& tabbar(const QWidget* context = nullptr);
    static const ColorThemeExtension& color(const QWidget* context = nullptr);
};
