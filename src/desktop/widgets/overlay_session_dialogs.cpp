#include "overlay_session_dialogs.h"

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
