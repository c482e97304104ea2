#pragma once

#include "brisko_stream.h"
#include "event_to_ui.h"
#include "file_session_port.h"

#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class FileModel;

// One file-transfer connection to a peer: registers the session with the
// core, listens to its events and hands the file events to its FileModel;
// the peer's information readies the model. The page binds the dialogs.
class FileTransferSession : public FileSessionPort, public std::enable_shared_from_this<FileTransferSession> {
public:
    struct Dialogs {
        std::function<void()> dismissAll;
        std::function<QCoro::Task<ConfirmAnswer>(QString title, QString path, bool isIdentical, bool remember)> confirm;
        // A message of the core for the user ("msgbox"): type, title, text.
        std::function<void(const QString& type, const QString& title, const QString& text)> message;
    };

    explicit FileTransferSession(QUuid sessionId = QUuid::createUuid());
    ~FileTransferSession() override;

    void setDialogs(Dialogs dialogs) { dialogs_ = std::move(dialogs); }
    void setFileModel(FileModel* model) { fileModel_ = model; }
    // Runs after the peer's information has readied the file model.
    std::function<void()> onPeerInfo;

    void start(const QString& peerId, const std::optional<QString>& password, std::optional<bool> forceRelay);
    QCoro::Task<> close();

    // One event of the session's stream, decoded.
    void handleEvent(const QVariantMap& evt);

    bool exists() override { return !closed_; }
    QUuid sessionId() override;
    QString peerPlatform() override { return platform_; }
    void dismissAllDialogs() override;
    QCoro::Task<ConfirmAnswer> showFileConfirmDialog(QString title, QString path, bool isIdentical, bool remember) override;

    const QString& peerId() const { return peerId_; }
    bool peerInfoReceived() const { return peerInfo_; }

private:
    QUuid sessionId_;
    QString peerId_;
    QString platform_;
    bool closed_ = false;
    bool started_ = false;
    bool peerInfo_ = false;
    Dialogs dialogs_;
    FileModel* fileModel_ = nullptr;
    BriskoStream<EventToUI> stream_;
};
