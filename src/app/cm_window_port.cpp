#include "cm_window_port.h"

#include "main_entry.h"
#include "window_manager.h"
#include "windows_runtime.h"

QCoro::Task<> CmWindowPort::showCmWindow()
{
    co_await ::showCmWindow();
}

QCoro::Task<> CmWindowPort::hideCmWindow()
{
    co_await ::hideCmWindow();
}

QCoro::Task<> CmWindowPort::windowOnTop(std::optional<int> windowId)
{
    // Bringing this window forward shows it: a window hidden by "--hide" is
    // fully transparent, and raised as it is it would be invisible and
    // still catch clicks.
    if (!windowId) {
        WindowManager& wm = windowManager();
        co_await wm.untilReshowable();
        co_await wm.untilTaken();
        if (wm.opacity() != 1.0)
            wm.setOpacity(1.0);
    }
    co_await ::windowOnTop(windowId);
}

void CmWindowPort::minimize()
{
    windowManager().minimize();
}

void CmWindowPort::close()
{
    windowManager().close();
}

void CmWindowPort::showAtTopRight(QSize size)
{
    WindowManager& wm = windowManager();
    wm.show();
    // The user cannot resize the window; the side page can.
    wm.setFixedLogicalSize(size);
    wm.alignTopRight(size);
}

void CmWindowPort::setTitle(const QString& title)
{
    windowManager().setTitle(title);
}
