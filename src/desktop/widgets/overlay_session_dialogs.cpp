#include "overlay_session_dialogs.h"

#include "file_confirm_dialog.h"
#include "overlay_dialog_manager.h"

OverlaySessionDialogs::OverlaySessionDialogs() = default;
OverlaySessionDialogs::~OverlaySessionDialogs() = default;

OverlayDialogManager& OverlaySessionDialogs::manager()
{
    if (!manager_)
        manager_ = std::make_unique<OverlayDialogManager>();
    return *manager_;
}

void OverlaySessionDialogs::dismissByTag(const QString& tag)
{
    if (manager_)
        manager_->dismissByTag(tag);
}

void OverlaySessionDialogs::dismissAll()
{
    if (manager_)
        manager_->dismissAll();
}

QCoro::Task<FileSessionPort::ConfirmAnswer> OverlaySessionDialogs::showFileConfirmDialog(QString title, QString path,
                                                                                         bool isIdentical, bool remember)
{
    auto question = ::showFileConfirmDialog(manager(), std::move(title), std::move(path), isIdentical, remember);
    co_return co_await std::move(question);
}
