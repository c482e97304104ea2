#pragma once

#include "session_dialogs.h"

#include <memory>

class OverlayDialogManager;

// A session's dialogs as its models reach them: the page's dialog manager,
// made on first use and bound to the FFI by the page.
class OverlaySessionDialogs : public SessionDialogs {
public:
    OverlaySessionDialogs();
    ~OverlaySessionDialogs() override;

    OverlayDialogManager& manager();
    void dismissByTag(const QString& tag) override;
    void dismissAll() override;
    QCoro::Task<FileSessionPort::ConfirmAnswer> showFileConfirmDialog(QString title, QString path, bool isIdentical,
                                                                      bool remember) override;

private:
    std::unique_ptr<OverlayDialogManager> manager_;
};
