/*
 * Runs one file-transfer session against the core. start registers the session, opens its event
 * stream and listens through a weak reference, so late events for a destroyed session are dropped.
 * Each item is JSON text decoded into a map and routed by handleEvent: peer information readies
 * the FileModel and then calls onPeerInfo, message boxes go to the bound dialog, and everything
 * else goes to the file model. close marks the session closed, cancels the stream and, only after
 * a start, asks the core to close it.
 */
#include "file_transfer_session.h"

#include "file_model.h"
#include "platform_ffi.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

FileTransferSession::FileTransferSession(QUuid sessionId) :
    sessionId_(sessionId)
{
}

FileTransferSession::~FileTransferSession()
{
    stream_.cancel();
}

QUuid FileTransferSession::sessionId()
{
    // Once closed, by close() or by the stream's "close" item, the id is refused instead of being
    // handed out for a finished session.
    if (closed_)
        throw std::runtime_error("the session is closed");
    return sessionId_;
}

void FileTransferSession::start(const QString& peerId, const std::optional<QString>& password, std::optional<bool> forceRelay)
{
    peerId_ = peerId;
    // Set before the core calls, so close() still asks the core to close even when registration or
    // the stream failed.
    started_ = true;
    BriskoImpl& bind = platformFFI().ffiBind;
    try {
        // A failed registration is only logged; the start still goes on to open the stream.
        bind.sessionAddSync(sessionId_, peerId, true, false, false, QString(), forceRelay.value_or(false), password.value_or(QString()));
    } catch (const std::exception& e) {
        qDebug().noquote() << "sessionAddSync: " + QString::fromUtf8(e.what());
    }
    try {
        stream_ = bind.sessionStart(sessionId_, peerId);
    } catch (const std::exception& e) {
        // No events will come: the page keeps showing that it connects.
        qDebug().noquote() << "sessionStart: " + QString::fromUtf8(e.what());
        return;
    }
    // The listener holds only a weak reference, so it never keeps the session alive and skips
    // items once the session is gone.
    const std::weak_ptr<FileTransferSession> weak = weak_from_this();
    stream_.listen(
        [weak](EventToUI item) {
            const auto self = weak.lock();
            if (!self || self->closed_ || !item.isEvent())
                return;
            const QString text = item.field0();
            // The core's "close" text marks the session closed; the check above then drops later
            // items, and exists() turns false.
            if (text == QLatin1String("close")) {
                self->closed_ = true;
                return;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            if (!doc.isObject()) {
                qDebug().noquote() << "json.decode fail1(): " + text;
                return;
            }
            self->handleEvent(doc.object().toVariantMap());
        },
        [](const BridgeError& e) { qDebug().noquote() << "session stream: " + e.toString(); });
}

void FileTransferSession::handleEvent(const QVariantMap& evt)
{
    const QString name = evt.value(QStringLiteral("name")).toString();
    if (name == QLatin1String("peer_info")) {
        platform_ = evt.value(QStringLiteral("platform")).toString();
        peerInfo_ = true;
        dismissAllDialogs();
        if (fileModel_) {
            // onReady's task is wrapped in a coroutine that awaits it, so the handler goes on to
            // onPeerInfo without waiting for the listing.
            [](QCoro::Task<> t) -> QCoro::Task<> { co_await std::move(t); }(fileModel_->onReady());
        }
        if (onPeerInfo)
            onPeerInfo();
        return;
    }
    if (name == QLatin1String("msgbox")) {
        if (dialogs_.message)
            dialogs_.message(evt.value(QStringLiteral("type")).toString(), evt.value(QStringLiteral("title")).toString(),
                             evt.value(QStringLiteral("text")).toString());
        return;
    }
    if (fileModel_ && fileModel_->handleEvent(name, evt))
        return;
    qDebug().noquote() << "Unknown event name: " + name;
}

QCoro::Task<> FileTransferSession::close()
{
    // A repeated close after a finished one does nothing, but a session closed by the stream's
    // item while still started goes on to tell the core.
    if (closed_ && !started_)
        co_return;
    closed_ = true;
    stream_.cancel();
    if (!started_)
        co_return;
    // Cleared before the wait, so a close called meanwhile returns at the first check.
    started_ = false;
    try {
        co_await platformFFI().ffiBind.sessionClose(sessionId_);
    } catch (const std::exception& e) {
        qDebug().noquote() << "sessionClose: " + QString::fromUtf8(e.what());
    }
}

void FileTransferSession::dismissAllDialogs()
{
    if (dialogs_.dismissAll)
        dialogs_.dismissAll();
}

QCoro::Task<FileSessionPort::ConfirmAnswer> FileTransferSession::showFileConfirmDialog(QString title, QString path, bool isIdentical, bool remember)
{
    // Without a bound dialog the answer is empty and keeps the caller's remember flag.
    if (!dialogs_.confirm)
        co_return ConfirmAnswer {std::nullopt, remember};
    auto dialog = dialogs_.confirm(title, path, isIdentical, remember);
    co_return co_await std::move(dialog);
}
