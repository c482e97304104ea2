#include "window_options.h"

#include "translation_and_options.h"
#include "window_manager.h"

#include <QWidget>

WindowOptions getHiddenTitleBarWindowOptions(std::optional<QSize> size, bool center)
{
    WindowOptions o;
    o.size = size;
    o.center = center;
    o.titleBarHidden = !kUseCompatibleUiMode();
    return o;
}

void applyWindowOptions(QWidget* window, const WindowOptions& options)
{
    if (!window)
        return;
    if (options.size)
        window->resize(*options.size);
    window->setWindowFlag(Qt::FramelessWindowHint, options.titleBarHidden);
    window->setWindowFlag(Qt::Tool, options.skipTaskbar);
    if (options.center && windowManager().window() == window)
        windowManager().center();
}
