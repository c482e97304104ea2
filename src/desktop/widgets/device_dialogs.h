#pragma once

#include "peer.h"

#include <QPoint>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class Dialog;
class DeviceListModel;
class OverlayDialogManager;
class QWidget;

// The actions on one device of the list, each through the window's dialog
// manager: the details (closed only by "关闭"), the rename (opens with the
// note name the core keeps; not at all when that cannot be read) and the
// delete confirmation.
std::shared_ptr<Dialog> showDeviceDetails(OverlayDialogManager& dialogs, const Peer& peer);
QCoro::Task<> showRenameDialog(OverlayDialogManager& dialogs, std::shared_ptr<DeviceListModel> model, QString id);
std::shared_ptr<Dialog> showDeleteDialog(OverlayDialogManager& dialogs, std::shared_ptr<DeviceListModel> model, QString id);

// The row's menu, at a point of the context's window, opening below and to
// the right of it: "编辑设备", "设备详情" and "删除设备".
struct DeviceMenuActions {
    std::function<void()> rename;
    std::function<void()> details;
    std::function<void()> remove;
};
void showDeviceMenu(QWidget* context, QPoint windowPos, DeviceMenuActions actions);
