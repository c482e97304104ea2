#pragma once

#include "session_shell_port.h"
#include "uni_link_target.h"

#include <memory>

// What a session reaches of this window instance: its links, its role, the
// other windows through the multi-window manager and kit.
class WindowSessionShell : public SessionShellPort {
public:
    // `links`: where the links a session is handed go.
    WindowSessionShell(bool mainWindow, std::shared_ptr<UniLinkTarget> links) :
        mainWindow_(mainWindow), links_(std::move(links)) { }

    bool isMainWindow() const override { return mainWindow_; }
    bool handleUriLink(const QString& uri) override;
    QCoro::Task<> closeAllWindows() override;
    void windowOnTop() override;
    void closeConnection(const QString& id) override;
    QCoro::Task<std::optional<QString>> invokeWindowMethod(int windowId, QString method, QString argument) override;
    void setDisplaysCount(int count) override;
    void resetLastResolutionGroupValues(const QString& peerId) override;

private:
    bool mainWindow_;
    std::shared_ptr<UniLinkTarget> links_;
};
