#pragma once

#include "translate.h"

#include <QWidget>

#include <functional>

class MyDevicePanelModel;
class OverlayDialogManager;
class QLabel;
class QLineEdit;

// This device's ID with its copy button, and the password with its copy
// box, eye and edit menu. Made once; a change of its model updates the
// values it shows.
class MyDevicePanel : public QWidget {
    Q_OBJECT
public:
    MyDevicePanel(MyDevicePanelModel* model, OverlayDialogManager* dialogs, Translate translate,
                  QWidget* parent = nullptr);

    void refresh();
    void openSetPassword();

private:
    void openPasswordMenu();

    MyDevicePanelModel* model_;
    OverlayDialogManager* dialogs_;
    Translate translate_;
    QLabel* id_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* plain_ = nullptr;
    QLabel* eye_[2] = {nullptr, nullptr};
    QWidget* edit_ = nullptr;
};
