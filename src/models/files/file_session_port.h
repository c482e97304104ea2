#pragma once

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

// What the file model needs of its session: the session's id while it
// exists, the peer's platform, and its dialogs. Bound by the session's
// aggregate; faked in tests.
class FileSessionPort {
public:
    // The answer of the overwrite question: true overwrite, false cancel,
    // none skip; remember is the check box when the dialog closed.
    struct ConfirmAnswer {
        std::optional<bool> decision;
        bool remember = false;
    };

    virtual ~FileSessionPort() = default;
    virtual bool exists() = 0;
    // Throws std::runtime_error when the session is gone.
    virtual QUuid sessionId() = 0;
    // The platform of the peer's information, empty until it arrives.
    virtual QString peerPlatform() = 0;
    virtual void dismissAllDialogs() = 0;
    // Shows the overwrite question: title and message are text keys, path
    // is shown as is.
    virtual QCoro::Task<ConfirmAnswer> showFileConfirmDialog(QString title, QString path, bool isIdentical, bool remember) = 0;
};
