/*
 * Carries out the link requests of the main instance. Each session request becomes a call on the
 * multi-window manager, and that task is started without anyone waiting on it. windowOnTop and
 * refused bring the main window forward. An exception thrown while a session opens is caught and
 * logged, so it never leaves the detached coroutine.
 */
#include "manager_link_target.h"

#include <QDebug>

#include <exception>

#include "toast.h"
#include "windows_runtime.h"

namespace {

// Awaits the manager's task so that a failure to open the session ends here as a log line; every
// caller below drops the returned task.
QCoro::Task<> run(QCoro::Task<MultiWindowCallResult> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Failed to open the session of a link: " + QString::fromUtf8(e.what());
    }
}

} // namespace

void ManagerLinkTarget::windowOnTop()
{
    ::windowOnTop(std::nullopt);
}

void ManagerLinkTarget::newRemoteDesktop(const QString& peerId, std::optional<bool> forceRelay,
                                         std::optional<QString> password, std::optional<QString> switchUuid)
{
    run(briskoWinManager().newRemoteDesktop(peerId, forceRelay, password, switchUuid));
}

void ManagerLinkTarget::newFileTransfer(const QString& peerId, std::optional<bool> forceRelay,
                                        std::optional<QString> password)
{
    run(briskoWinManager().newFileTransfer(peerId, forceRelay, password));
}

void ManagerLinkTarget::newPortForward(const QString& peerId, bool isRDP, std::optional<bool> forceRelay,
                                       std::optional<QString> password)
{
    run(briskoWinManager().newPortForward(peerId, isRDP, forceRelay, password));
}

void ManagerLinkTarget::refused(const QString& message)
{
    ::windowOnTop(std::nullopt);
    showToast(message);
}
