#pragma once

#include "device_list_model.h"

#include <QWidget>

#include <memory>

class OverlayDialogManager;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QScrollArea;

// The home page's "设备列表": the search bar over either the no-results
// view or the list of recent devices beside the side panel of the selected
// one. Thin over its DeviceListModel; redrawn whenever the model changes.
class DeviceListPanel : public QWidget {
    Q_OBJECT
public:
    DeviceListPanel(DeviceListModel::Services services, std::shared_ptr<OverlayDialogManager> dialogs, QWidget* parent = nullptr);
    ~DeviceListPanel() override;

    // Leaves the screen: the recent list stops taking events at once, so
    // that the next panel can take them although this one is deleted later.
    void dispose();

    DeviceListModel& model() const { return *model_; }
    // Redraws now what is waiting for the next redraw.
    void redrawNow();

    // Opens what the row menu and the side panel offer.
    void openRename(const QString& id);
    void openDetails(const Peer& peer);
    void openDelete(const QString& id);
    void openSetPassword();

private:
    void scheduleRedraw();
    void redraw();
    QWidget* buildSidePanel();

    std::shared_ptr<DeviceListModel> model_;
    std::shared_ptr<OverlayDialogManager> dialogs_;
    QLineEdit* search_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* header_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* side_ = nullptr;
    bool redrawPending_ = false;
    int changesSub_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
