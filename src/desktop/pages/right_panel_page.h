#pragma once

#include "remote_panel_model.h"

#include <QWidget>

#include <memory>

class MyDevicePanelModel;
struct HomeServices;

// The page of the first side-list entry: this device's panel above the
// connect box. The typed ID lives as long as the page.
class RightPanelPage : public QWidget {
    Q_OBJECT
public:
    explicit RightPanelPage(const HomeServices& services, QWidget* parent = nullptr);
    ~RightPanelPage() override;

    RemotePanelModel& remote() { return *remote_; }
    MyDevicePanelModel* device() const { return device_; }

private:
    std::shared_ptr<RemotePanelModel> remote_;
    MyDevicePanelModel* device_;
};
