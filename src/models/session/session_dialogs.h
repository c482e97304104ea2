#pragma once

#include "file_session_port.h"
#include "msg_box_texts.h"

#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class FFI;

// The dialogs of one session as the session models reach them; the page
// that shows the session binds its dialog manager here. What a dialog's
// buttons do beyond closing the connection comes back through the given
// functions. A binding that cannot show one of these shows nothing.
class SessionDialogs {
public:
    // Reconnects the session, through the relay when asked.
    using Reconnect = std::function<void(bool forceRelay)>;

    virtual ~SessionDialogs() = default;
    virtual void dismissByTag(const QString& tag) = 0;
    virtual void dismissAll() = 0;
    virtual bool existing(const QString& tag) const
    {
        (void)tag;
        return false;
    }

    // The generic message box; with `reconnect` a "Connection Error" box
    // offers "Reconnect".
    virtual void msgBox(QUuid sessionId, const MsgBoxTexts& box, std::optional<bool> hasCancel, Reconnect reconnect)
    {
        (void)sessionId, (void)box, (void)hasCancel, (void)reconnect;
    }
    // A loading dialog whose Cancel runs `onCancel`; answers its tag.
    virtual QString showLoading(const QString& text, std::function<void()> onCancel)
    {
        (void)text, (void)onCancel;
        return {};
    }
    virtual void enterPasswordDialog(QUuid sessionId) { (void)sessionId; }
    virtual void enterUserLoginDialog(QUuid sessionId) { (void)sessionId; }
    virtual void enterUserLoginAndPasswordDialog(QUuid sessionId) { (void)sessionId; }
    virtual void wrongPasswordDialog(QUuid sessionId, const MsgBoxTexts& box) { (void)sessionId, (void)box; }
    virtual void showWaitAcceptDialog(const MsgBoxTexts& box) { (void)box; }
    virtual void showOnBlockDialog(QUuid sessionId, const MsgBoxTexts& box) { (void)sessionId, (void)box; }
    virtual void showWaitUacDialog(QUuid sessionId, const QString& type) { (void)sessionId, (void)type; }
    virtual void showElevationError(QUuid sessionId, const MsgBoxTexts& box) { (void)sessionId, (void)box; }
    // The relay hint: `relayTip` adds the tip below the text, `offerRelay`
    // the "Connect via relay" button.
    virtual void showRelayHintDialog(QUuid sessionId, const MsgBoxTexts& box, bool relayTip, bool offerRelay,
                                     Reconnect reconnect)
    {
        (void)sessionId, (void)box, (void)relayTip, (void)offerRelay, (void)reconnect;
    }
    // "Connected, waiting for image..." under the session's waiting tag.
    virtual void showWaitingForImage(QUuid sessionId, const MsgBoxTexts& box) { (void)sessionId, (void)box; }
    // The floating back, home and recent-apps bar over an Android peer's
    // view, acting on the session's input; shown once.
    virtual void showMobileActionsOverlay(std::weak_ptr<FFI> session) { (void)session; }
    // The overwrite question of a file transfer; where no page can ask,
    // the file is skipped.
    virtual QCoro::Task<FileSessionPort::ConfirmAnswer> showFileConfirmDialog(QString title, QString path, bool isIdentical,
                                                                              bool remember)
    {
        (void)title;
        (void)path;
        (void)isIdentical;
        co_return FileSessionPort::ConfirmAnswer {std::nullopt, remember};
    }
};
