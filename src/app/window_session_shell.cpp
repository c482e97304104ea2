/*
 * Gives a session its reach into this window instance. URI links go to the link target it was
 * built with. Window and connection calls go to the global window functions, and calls into other
 * windows go through the multi-window kit. The display count and resolution resets are written to
 * the global state.
 */
#include "window_session_shell.h"

#include "desktop_multi_window.h"
#include "detached_task.h"
#include "state_global.h"
#include "uni_links.h"
#include "window_manager.h"
#include "windows_runtime.h"

#include <QDebug>

// Only the string form of UriLinkInput is filled, so the link takes the raw-string parsing path.
bool WindowSessionShell::handleUriLink(const QString& uri)
{
    UriLinkInput input;
    input.uriString = uri;
    return ::handleUriLink(links_, input);
}

// Sub-windows are closed first; only after that is close prevention lifted so the main window can
// close.
QCoro::Task<> WindowSessionShell::closeAllWindows()
{
    co_await briskoWinManager().closeAllSubWindows();
    windowManager().setPreventClose(false);
    windowManager().close();
}

void WindowSessionShell::windowOnTop()
{
    runDetached(::windowOnTop(std::nullopt), "windowOnTop");
}

void WindowSessionShell::closeConnection(const QString& id)
{
    // Without a peer ID the current tab is the session's.
    ::closeConnection(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

// The other window's answer comes back as text, or as no value when it is invalid, null, or the
// call throws; a throw is only logged.
QCoro::Task<std::optional<QString>> WindowSessionShell::invokeWindowMethod(int windowId, QString method, QString argument)
{
    try {
        const QVariant answer = co_await DesktopMultiWindow::invokeMethod(windowId, method, argument);
        if (!answer.isValid() || answer.isNull())
            co_return std::nullopt;
        co_return answer.toString();
    } catch (const std::exception& e) {
        qDebug() << method << "to window" << windowId << "failed:" << e.what();
        co_return std::nullopt;
    }
}

void WindowSessionShell::setDisplaysCount(int count)
{
    stateGlobal().displaysCount.set(count);
}

void WindowSessionShell::resetLastResolutionGroupValues(const QString& peerId)
{
    stateGlobal().resetLastResolutionGroupValues(peerId);
}
