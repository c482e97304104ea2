/*
 * Gives the file transfer access to its session through a weak pointer to the owning FFI, so the
 * calls first check that the session still exists. sessionId throws when the session is gone,
 * peerPlatform returns an empty text and dismissAllDialogs does nothing.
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
    // Unlike the other accessors, a missing session is an error here, because there is no neutral
    // id to return.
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
    // Does nothing when the session has no dialog manager.
    if (p && p->dialogManager())
        p->dialogManager()->dismissAll();
}

QCoro::Task<FileSessionPort::ConfirmAnswer> FfiFileSession::showFileConfirmDialog(QString title, QString path, bool isIdentical,
                                                                                  bool remember)
{
    (void)title;
    (void)isIdentical;
    // No dialog is shown: the answer carries no choice and passes remember back unchanged.
    qDebug().noquote() << "no dialog to ask about overwriting" << path << "- skipped";
    co_return ConfirmAnswer {std::nullopt, remember};
}
