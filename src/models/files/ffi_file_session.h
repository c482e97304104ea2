#pragma once

#include "file_session_port.h"

#include <memory>

class FFI;

// The file model's view of the session it belongs to: the FFI, reached
// through a weak reference like every other model of it.
class FfiFileSession : public FileSessionPort {
public:
    explicit FfiFileSession(std::weak_ptr<FFI> parent) :
        parent_(std::move(parent)) { }

    bool exists() override;
    QUuid sessionId() override;
    QString peerPlatform() override;
    void dismissAllDialogs() override;
    // Asked in the session's dialogs; without them the file is skipped.
    QCoro::Task<ConfirmAnswer> showFileConfirmDialog(QString title, QString path, bool isIdentical, bool remember) override;

private:
    std::weak_ptr<FFI> parent_;
};
