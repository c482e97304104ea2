#pragma once

#include "file_session_port.h"

#include <QString>
#include <qcoro/qcorotask.h>

// The dialogs of one session as the session models reach them; the page
// that shows the session binds its dialog manager here.
class SessionDialogs {
public:
    virtual ~SessionDialogs() = default;
    virtual void dismissByTag(const QString& tag) = 0;
    virtual void dismissAll() = 0;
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
