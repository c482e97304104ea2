#pragma once

#include <QUrl>

#include <memory>

class Dialog;
class OverlayDialogManager;
class UpdateLauncher;
struct UpdatePanelContent;

// "检查更新" with the offer: "确定" opens the download panel above it,
// "忽略" (only when the update is not forced) closes every dialog.
std::shared_ptr<Dialog> showUpdatePanel(OverlayDialogManager& dialogs, const UpdatePanelContent& content,
                                        std::shared_ptr<UpdateLauncher> launcher);

// The download panel; as soon as it shows it hands the address to the
// updater, which ends the program, or closes the panels with the error.
std::shared_ptr<Dialog> showDownloadPanel(OverlayDialogManager& dialogs, const QUrl& url,
                                          std::shared_ptr<UpdateLauncher> launcher);
