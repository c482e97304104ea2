#include "window_options.h"

#include "window_manager.h"

#include <QWidget>

WindowOptions getHiddenTitleBarWindowOptions(bool compatibleUiMode, std::optional<QSize> size, bool center)
{
    WindowOptions o;
    o.size = size;
    o.center = center;
    o.titleBarHidden = !compatibleUiMode;
    return o;
}

void applyWindowFlags(QWidget* window, const WindowOptions& options)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) != options.titleBarHidden)
        window->setWindowFlag(Qt::FramelessWindowHint, options.titleBarHidden);
    // Taking Qt::Tool's bits off a plain window would take its Qt::Window
    // bit too, and Qt would re-parent it to put that back.
    if (window->windowFlags().testFlag(Qt::Tool) != options.skipTaskbar)
        window->setWindowFlag(Qt::Tool, options.skipTaskbar);
}

void applyWindowOptions(QWidget* window, const WindowOptions& options)
{
    if (!window)
        return;
    if (options.size)
        window->resize(*options.size);
    applyWindowFlags(window, options);
    if (options.center && windowManager().window() == window)
        windowManager().center();
}
