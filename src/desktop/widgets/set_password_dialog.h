#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class Dialog;
class OverlayDialogManager;

// The Set Password dialog, shared by the this-device panel and the device
// list: an entry with the rule chips and an error line. Submit waits for
// store(entry): none closes the dialog, an error text keeps it open.
using StorePassword = std::function<QCoro::Task<std::optional<QString>>(QString entry)>;
std::shared_ptr<Dialog> showSetPasswordDialog(OverlayDialogManager& dialogs, const QString& initial, StorePassword store);
