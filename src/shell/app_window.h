#pragma once

#include "my_theme.h"
#include "window_options.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

// The application view every instance runs: a top-level window holding the
// role's root view, in the instance's theme, with a 1-px border in the
// theme's border colour. It is the instance's root view for toasts
// and dialogs, and its own window as the window management sees it.
class AppWindow : public QWidget {
    Q_OBJECT
public:
    // What the window's own events do; each may be empty.
    struct Handlers {
        // Runs instead of a close while the instance's window manager
        // prevents closing (the main window hides, the connection manager
        // waits for its clients).
        std::function<void()> closeRequest;
        // Runs instead, while closing is prevented, for a close the user
        // asked of the window system (a window manager's close: Alt+F4, a
        // taskbar): the way the window's own close button goes.
        std::function<void()> userClose;
        // Runs once after the first frame was drawn.
        std::function<void(AppWindow& window)> firstFrame;
    };

    // `flagsFrom`: options whose window flags the window takes before the
    // view is put in (see applyWindowFlags).
    AppWindow(const QString& title, QWidget* home, ThemeMode mode, bool mainInstance,
              const std::optional<WindowOptions>& flagsFrom = std::nullopt, Handlers handlers = {});
    ~AppWindow() override;

    QWidget* home() const { return home_; }
    // Swaps the root view (a rebuild of the whole tree).
    void setHome(QWidget* home);
    void setThemeMode(ThemeMode mode);
    ThemeMode themeMode() const { return mode_; }
    // From now on shows each theme mode applied to the instance.
    void followAppliedTheme();

    // On a desktop without a tray nothing could bring a hidden main window
    // back: every hide then minimises it instead (a close still closes).
    void setMinimiseInsteadOfHide(bool on) { minimiseInsteadOfHide_ = on; }
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* home_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    ThemeMode mode_ = ThemeMode::system;
    bool mainInstance_;
    Handlers handlers_;
    void noteFirstFrame();

    bool firstFrameDone_ = false;
    bool exposeWatched_ = false;
    bool minimiseInsteadOfHide_ = false;
    bool closing_ = false;
    rx::Subscription<std::optional<ThemeMode>> themeSub_;
};
