#pragma once

#include "action_icon.h"

// "New Connection": brings the main window to the front. Session windows
// place it as their tab bar's tail.
class AddButton : public ActionIcon {
    Q_OBJECT
public:
    explicit AddButton(QWidget* parent = nullptr);
};
