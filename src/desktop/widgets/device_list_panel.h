#pragma once

#include "device_list_model.h"

#include <QWidget>

#include <memory>

class DeviceListItemModel;
class DeviceListView;
class OverlayDialogManager;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The home page's "设备列表": the search bar over either the no-results
// view or the list of recent devices beside the side panel of the selected
// one. Thin over its DeviceListModel: the rows are an item model under a
// list view, drawn as they come into view; the side panel is made once and
// shows the selected record's values, changing only those that differ.
class DeviceListPanel : public QWidget {
    Q_OBJECT
public:
    DeviceListPanel(DeviceListModel::Services services, std::shared_ptr<OverlayDialogManager> dialogs, QWidget* parent = nullptr);
    ~DeviceListPanel() override;

    // Leaves the screen: the recent list stops taking events at once, so
    // that the next panel can take them although this one is deleted later.
    void dispose();

    DeviceListModel& model() const { return *model_; }
    DeviceListItemModel* rows() const { return rows_; }
    DeviceListView* view() const { return view_; }

    // Opens what the row menu and the side panel offer.
    void openRename(const QString& id);
    void openDetails(const Peer& peer);
    void openDelete(const QString& id);
    void openSetPassword();

private:
    void refresh();
    void openMenu(int row, QPoint windowPos);
    QWidget* buildSidePanel();

    std::shared_ptr<DeviceListModel> model_;
    std::shared_ptr<OverlayDialogManager> dialogs_;
    DeviceListItemModel* rows_ = nullptr;
    DeviceListView* view_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* hostname_ = nullptr;
    QLabel* alias_ = nullptr;
    QLabel* id_ = nullptr;
    QWidget* passwordLine_ = nullptr;
    QLineEdit* passwordField_ = nullptr;
    int changesSub_ = 0;
};
