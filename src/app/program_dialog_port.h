#pragma once

#include "dialog_port.h"

// The dialogs' port as the program binds it: texts through the core,
// the instance context, the window's tabs and the instance's root view.
class ProgramDialogPort : public DialogPort {
public:
    QString translate(const QString& text) override;
    bool isPortForwardInstance() override;
    void closeConnection(const std::optional<QString>& id) override;
    QWidget* rootOverlay() override;
};
