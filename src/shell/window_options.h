#pragma once

#include <QSize>

#include <optional>

class QWidget;

// How an instance's own window starts: size, centring, background, taskbar
// entry and title bar.
struct WindowOptions {
    std::optional<QSize> size; // none: keep the size
    bool center = false;
    bool transparentBackground = true;
    bool skipTaskbar = false;
    bool titleBarHidden = true;
};

// Hidden title bar, transparent background, in the taskbar; in compatible
// UI mode the normal system title bar instead.
WindowOptions getHiddenTitleBarWindowOptions(bool compatibleUiMode, std::optional<QSize> size = std::nullopt,
                                             bool center = false);

// Applies the options' title bar and taskbar entry. Each flag that changes
// makes Qt re-parent the window, which walks its whole widget tree: a
// window given its flags while still empty has none left to change later.
void applyWindowFlags(QWidget* window, const WindowOptions& options);

// Applies the options to a window before it is shown ("ready to show").
void applyWindowOptions(QWidget* window, const WindowOptions& options);
