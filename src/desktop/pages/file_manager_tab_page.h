#pragma once

#include "file_transfer_window_handler.h"

#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class DesktopTab;
class DesktopTabController;

// The tabs of a file-transfer window, one file-manager page per peer, and
// the window's answers to calls from other windows.
class FileManagerTabPage : public QWidget, private FileTransferWindowHandler::Host {
    Q_OBJECT
public:
    explicit FileManagerTabPage(QVariantMap params, QWidget* parent = nullptr);
    ~FileManagerTabPage() override;

    int windowId() const { return windowId_; }
    DesktopTabController& tabController() { return *controller_; }
    // Adds the peer's tab, or selects it when it is there.
    void addTab(const QString& id, std::optional<QString> password, std::optional<bool> forceRelay) override;
    QCoro::Task<std::optional<bool>> handleWindowCloseButton();
    FileTransferWindowHandler& handler() { return *handler_; }

private:
    QCoro::Task<> windowOnTop(int windowId) override;
    void rebuild() override;
    void onRemoveId();

    QVariantMap params_;
    int windowId_ = 0;
    std::shared_ptr<DesktopTabController> controller_;
    DesktopTab* tab_ = nullptr;
    std::unique_ptr<FileTransferWindowHandler> handler_;
};
