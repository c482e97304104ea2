#pragma once

#include "login_form.h"
#include "msg_box_texts.h"
#include "session_dialog_context.h"
#include "session_dialogs.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class OverlayDialogManager;

// The fixed dialogs of a controlling session, shown through the session's
// dialog manager. Those that wait for something hold the manager weakly:
// a session that closes meanwhile takes its dialogs with it.
namespace sessionDialogViews {

using Manager = std::shared_ptr<OverlayDialogManager>;

// "Are you sure to close the connection?"; OK closes it.
void clientClose(const SessionDialogContext& ctx, OverlayDialogManager& dm);
// Completes when answered; OK (or Enter) restarts the peer, shown as
// user@host(id).
QCoro::Task<> showRestartRemoteDevice(QString username, QString hostname, QString id, SessionDialogContext ctx, Manager dm);
// The saved recording; "打开目录" opens the folder and keeps the dialog.
void showRecordFinishedDialog(const QString& path, OverlayDialogManager& dm);

// The login dialogs; each completes once it is shown.
QCoro::Task<> enterPasswordDialog(SessionDialogContext ctx, Manager dm);
QCoro::Task<> enterUserLoginDialog(SessionDialogContext ctx, Manager dm);
QCoro::Task<> enterUserLoginAndPasswordDialog(SessionDialogContext ctx, Manager dm);
QCoro::Task<> connectDialog(SessionDialogContext ctx, Manager dm, LoginForm::Fields fields);
void wrongPasswordDialog(const SessionDialogContext& ctx, const Manager& dm, const MsgBoxTexts& box);
void showWaitAcceptDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm, const MsgBoxTexts& box);

// Elevation.
void showOnBlockDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm, const MsgBoxTexts& box);
void showRequestElevationDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm);
void showWaitUacDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm, const QString& type);
void showElevationError(const SessionDialogContext& ctx, OverlayDialogManager& dm, const MsgBoxTexts& box);

// The message boxes of the session model.
void showWaitingForImageDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm, const MsgBoxTexts& box);
void showRelayHintDialog(const SessionDialogContext& ctx, OverlayDialogManager& dm, const MsgBoxTexts& box,
                         bool relayTip, bool offerRelay, SessionDialogs::Reconnect reconnect);

} // namespace sessionDialogViews
