#pragma once

#include <QWidget>

#include <functional>

class MyDevicePanelModel;
class OverlayDialogManager;
class QHBoxLayout;

// This device's ID with its copy button, and the password with its copy
// box, eye and edit menu. Redrawn whenever its model changes.
class MyDevicePanel : public QWidget {
    Q_OBJECT
public:
    MyDevicePanel(MyDevicePanelModel* model, OverlayDialogManager* dialogs, std::function<QString(const QString&)> translate,
                  QWidget* parent = nullptr);

    void rebuild();
    void openSetPassword();

private:
    MyDevicePanelModel* model_;
    OverlayDialogManager* dialogs_;
    std::function<QString(const QString&)> translate_;
    QHBoxLayout* row_;
};
