/*
 * Answers the file model's questions about its session by locking a weak reference to the FFI on
 * each call. When the FFI is gone, exists is false, the platform is empty, dismissing does
 * nothing, sessionId throws, and confirmations come back empty with the caller's remember flag.
 */
#include "ffi_file_session.h"

#include "ffi.h"

#include <QDebug>

#include <stdexcept>

bool FfiFileSession::exists()
{
    return !parent_.expired();
}

QUuid FfiFileSession::sessionId()
{
    const auto p = parent_.lock();
    if (!p)
        throw std::runtime_error("the session is gone");
    return p->sessionId;
}

QString FfiFileSession::peerPlatform()
{
    const auto p = parent_.lock();
    return p ? p->ffiModel->pi.platform : QString();
}

void FfiFileSession::dismissAllDialogs()
{
    const auto p = parent_.lock();
    if (p && p->dialogManager())
        p->dialogManager()->dismissAll();
}

QCoro::Task<FileSessionPort::ConfirmAnswer> FfiFileSession::showFileConfirmDialog(QString title, QString path, bool isIdentical,
                                                                                  bool remember)
{
    const auto p = parent_.lock();
    // The dialogs belong to the page; the session keeps them while it asks.
    const std::shared_ptr<SessionDialogs> dialogs = p ? p->sharedDialogManager() : nullptr;
    if (!dialogs) {
        qDebug().noquote() << "no dialog to ask about overwriting" << path << "- skipped";
        // The empty answer carries the caller's remember flag unchanged.
        co_return ConfirmAnswer {std::nullopt, remember};
    }
    auto question = dialogs->showFileConfirmDialog(std::move(title), std::move(path), isIdentical, remember);
    co_return co_await std::move(question);
}
