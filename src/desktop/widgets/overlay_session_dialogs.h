#pragma once

#include "session_dialog_context.h"
#include "session_dialogs.h"

#include <QString>

#include <memory>

class OverlayDialogManager;

// A session's dialogs as its models reach them: the page's dialog manager,
// made on first use and bound to the FFI by the page. The page tells the
// peer ID, so that a dialog that ends the connection closes this session's
// tab; the core port is the session's (`SessionPorts::dialogs`).
class OverlaySessionDialogs : public SessionDialogs {
public:
    OverlaySessionDialogs(QString peerId, std::shared_ptr<SessionDialogCore> core);
    ~OverlaySessionDialogs() override;

    OverlayDialogManager& manager();
    std::shared_ptr<OverlayDialogManager> sharedManager();
    void setPeerId(const QString& peerId) { peerId_ = peerId; }

    void dismissByTag(const QString& tag) override;
    void dismissAll() override;
    bool existing(const QString& tag) const override;
    void msgBox(QUuid sessionId, const MsgBoxTexts& box, std::optional<bool> hasCancel, Reconnect reconnect) override;
    QString showLoading(const QString& text, std::function<void()> onCancel) override;
    void enterPasswordDialog(QUuid sessionId) override;
    void enterUserLoginDialog(QUuid sessionId) override;
    void enterUserLoginAndPasswordDialog(QUuid sessionId) override;
    void wrongPasswordDialog(QUuid sessionId, const MsgBoxTexts& box) override;
    void showWaitAcceptDialog(const MsgBoxTexts& box) override;
    void showOnBlockDialog(QUuid sessionId, const MsgBoxTexts& box) override;
    void showWaitUacDialog(QUuid sessionId, const QString& type) override;
    void showElevationError(QUuid sessionId, const MsgBoxTexts& box) override;
    void showRelayHintDialog(QUuid sessionId, const MsgBoxTexts& box, bool relayTip, bool offerRelay,
                             Reconnect reconnect) override;
    void showWaitingForImage(QUuid sessionId, const MsgBoxTexts& box) override;
    void showMobileActionsOverlay(std::weak_ptr<FFI> session) override;

    // What the remote window and its toolbar open.
    void clientClose(QUuid sessionId);
    void showRestartRemoteDevice(QUuid sessionId, const QString& username, const QString& hostname, const QString& id);
    QCoro::Task<FileSessionPort::ConfirmAnswer> showFileConfirmDialog(QString title, QString path, bool isIdentical,
                                                                      bool remember) override;

private:
    SessionDialogContext context(QUuid sessionId) const;

    QString peerId_;
    std::shared_ptr<SessionDialogCore> core_;
    std::shared_ptr<OverlayDialogManager> manager_;
};
