#pragma once

#include "server_window_port.h"

// The connection-manager instance's own window, through the shell's window
// management.
class CmWindowPort : public ServerWindowPort {
public:
    QCoro::Task<> showCmWindow() override;
    QCoro::Task<> hideCmWindow() override;
    QCoro::Task<> windowOnTop(std::optional<int> windowId) override;
    void minimize() override;
    void close() override;
    void showAtTopRight(QSize size) override;
    void setTitle(const QString& title) override;
};
