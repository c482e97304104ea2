/*
 * Implements SessionDialogs by forwarding each request to a sessionDialogViews function or to the
 * OverlayDialogManager. Each call builds a fresh SessionDialogContext from the session id, the
 * stored peer id and the core port. The manager is made lazily by the first manager() or
 * sharedManager() call. dismissByTag, dismissAll and existing check manager_ first, so they never
 * create one. Views that return a task are started with runDetached under a label, and get the
 * manager's shared pointer rather than a reference.
 */
#include "overlay_session_dialogs.h"

#include "detached_task.h"
#include "draggable_mobile_actions.h"
#include "ffi.h"
#include "file_confirm_dialog.h"
#include "input_model.h"
#include "msg_box.h"
#include "overlay_dialog_manager.h"
#include "session_dialog_views.h"

#include <QTimer>

// No manager is made here; it waits for the first dialog.
OverlaySessionDialogs::OverlaySessionDialogs(QString peerId, std::shared_ptr<SessionDialogCore> core) :
    peerId_(std::move(peerId)), core_(std::move(core))
{
}

// The manager goes with the session and closes what it still shows.
OverlaySessionDialogs::~OverlaySessionDialogs() = default;

// Goes through sharedManager, so this call also creates the manager when none exists yet.
OverlayDialogManager& OverlaySessionDialogs::manager()
{
    return *sharedManager();
}

std::shared_ptr<OverlayDialogManager> OverlaySessionDialogs::sharedManager()
{
    // The first call creates the manager; every later call returns that same one.
    if (!manager_)
        manager_ = std::make_shared<OverlayDialogManager>();
    return manager_;
}

SessionDialogContext OverlaySessionDialogs::context(QUuid sessionId) const
{
    return SessionDialogContext {sessionId, peerId_, core_};
}

void OverlaySessionDialogs::dismissByTag(const QString& tag)
{
    if (manager_)
        manager_->dismissByTag(tag);
}

void OverlaySessionDialogs::dismissAll()
{
    if (manager_)
        manager_->dismissAll();
}

// Gives false while no manager exists, without creating one.
bool OverlaySessionDialogs::existing(const QString& tag) const
{
    return manager_ && manager_->existing(tag);
}

void OverlaySessionDialogs::msgBox(QUuid sessionId, const MsgBoxTexts& box, std::optional<bool> hasCancel, Reconnect reconnect)
{
    // Adapts the one-argument Reconnect to the ReconnectFn signature. The manager and string
    // arguments are dropped and only forceRelay is passed on. A null reconnect leaves again empty.
    ReconnectFn again;
    if (reconnect)
        again = [reconnect](OverlayDialogManager&, const QString&, bool forceRelay) { reconnect(forceRelay); };
    ::msgBox(context(sessionId).sid(), box.type, box.title, box.text, box.link, manager(), hasCancel, again,
             context(sessionId).peer());
}

QString OverlaySessionDialogs::showLoading(const QString& text, std::function<void()> onCancel)
{
    return manager().showLoading(text, std::move(onCancel));
}

void OverlaySessionDialogs::enterPasswordDialog(QUuid sessionId)
{
    runDetached(sessionDialogViews::enterPasswordDialog(context(sessionId), sharedManager()), "enterPasswordDialog");
}

void OverlaySessionDialogs::enterUserLoginDialog(QUuid sessionId)
{
    runDetached(sessionDialogViews::enterUserLoginDialog(context(sessionId), sharedManager()), "enterUserLoginDialog");
}

void OverlaySessionDialogs::enterUserLoginAndPasswordDialog(QUuid sessionId)
{
    runDetached(sessionDialogViews::enterUserLoginAndPasswordDialog(context(sessionId), sharedManager()),
                "enterUserLoginAndPasswordDialog");
}

void OverlaySessionDialogs::wrongPasswordDialog(QUuid sessionId, const MsgBoxTexts& box)
{
    sessionDialogViews::wrongPasswordDialog(context(sessionId), sharedManager(), box);
}

void OverlaySessionDialogs::showWaitAcceptDialog(const MsgBoxTexts& box)
{
    // This request carries no session id, so the context gets a null QUuid.
    sessionDialogViews::showWaitAcceptDialog(context(QUuid()), manager(), box);
}

void OverlaySessionDialogs::showOnBlockDialog(QUuid sessionId, const MsgBoxTexts& box)
{
    sessionDialogViews::showOnBlockDialog(context(sessionId), manager(), box);
}

void OverlaySessionDialogs::showWaitUacDialog(QUuid sessionId, const QString& type)
{
    sessionDialogViews::showWaitUacDialog(context(sessionId), manager(), type);
}

void OverlaySessionDialogs::showElevationError(QUuid sessionId, const MsgBoxTexts& box)
{
    sessionDialogViews::showElevationError(context(sessionId), manager(), box);
}

void OverlaySessionDialogs::showRelayHintDialog(QUuid sessionId, const MsgBoxTexts& box, bool relayTip, bool offerRelay,
                                                Reconnect reconnect)
{
    sessionDialogViews::showRelayHintDialog(context(sessionId), manager(), box, relayTip, offerRelay, std::move(reconnect));
}

void OverlaySessionDialogs::showWaitingForImage(QUuid sessionId, const MsgBoxTexts& box)
{
    sessionDialogViews::showWaitingForImageDialog(context(sessionId), manager(), box);
}

void OverlaySessionDialogs::showMobileActionsOverlay(std::weak_ptr<FFI> session)
{
    manager().showMobileActionsOverlay([session](QWidget* overlay, std::function<void()> hide) -> QWidget* {
        // Back is the right button, home the wheel; recent apps holds the
        // wheel for half a second.
        const auto input = [session]() -> InputModel* {
            // The session is held weakly and locked on every press. Once the session has gone,
            // input() gives null and the action does nothing.
            const auto f = session.lock();
            return f ? f->inputModel.get() : nullptr;
        };
        DraggableMobileActions::Actions actions;
        actions.onBackPressed = [input] {
            if (InputModel* i = input())
                i->tap(MouseButtons::right);
        };
        actions.onHomePressed = [input] {
            if (InputModel* i = input())
                i->tap(MouseButtons::wheel);
        };
        actions.onRecentPressed = [input, session] {
            InputModel* i = input();
            if (!i)
                return;
            // Recent apps is a held wheel press: down is sent now, and up is sent 500 ms later.
            i->sendMouse(QStringLiteral("down"), MouseButtons::wheel);
            // The timer callback locks the session again. If the session ended within the 500 ms,
            // no up event is sent.
            QTimer::singleShot(500, [session] {
                if (const auto f = session.lock())
                    f->inputModel->sendMouse(QStringLiteral("up"), MouseButtons::wheel);
            });
        };
        // Hide uses the manager's hide function directly.
        actions.onHidePressed = std::move(hide);
        // The overlay widget becomes the control's parent.
        return new DraggableMobileActions(QPointF(), 200, 45, std::move(actions), overlay);
    });
}

void OverlaySessionDialogs::clientClose(QUuid sessionId)
{
    sessionDialogViews::clientClose(context(sessionId), manager());
}

void OverlaySessionDialogs::showRestartRemoteDevice(QUuid sessionId, const QString& username, const QString& hostname,
                                                    const QString& id)
{
    // The restart dialog returns a task, so it runs detached with a label, like the password
    // dialogs.
    runDetached(sessionDialogViews::showRestartRemoteDevice(username, hostname, id, context(sessionId), sharedManager()),
                "showRestartRemoteDevice");
}

QCoro::Task<FileSessionPort::ConfirmAnswer> OverlaySessionDialogs::showFileConfirmDialog(QString title, QString path,
                                                                                         bool isIdentical, bool remember)
{
    // Opens the file confirmation on this manager and passes its answer through unchanged.
    auto question = ::showFileConfirmDialog(manager(), std::move(title), std::move(path), isIdentical, remember);
    co_return co_await std::move(question);
}
