#pragma once

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DesktopTabController;

// A file-transfer window's answers to the other windows: a new peer's tab
// (or the peer's tab selected when it is there), the manager's clear and
// rebuild. The debug line names the method and the caller only: the
// arguments carry the session password.
class FileTransferWindowHandler {
public:
    // What the handler needs of the tab page that holds it; tests record.
    class Host {
    public:
        virtual ~Host() = default;
        // Adds the peer's tab, or selects it when it is there.
        virtual void addTab(const QString& id, std::optional<QString> password, std::optional<bool> forceRelay) = 0;
        virtual QCoro::Task<> windowOnTop(int windowId) = 0;
        // Rebuilds the window's view tree.
        virtual void rebuild() = 0;
    };

    FileTransferWindowHandler(int windowId, std::shared_ptr<DesktopTabController> controller, Host& host);

    // A call from another window. Arguments that name no peer fail the call
    // (std::invalid_argument), which goes back to the caller; nothing is
    // done then.
    QCoro::Task<QVariant> handle(QString method, QVariant arguments, int fromWindowId);

    std::function<void(const QString&)> log;

private:
    int windowId_;
    std::shared_ptr<DesktopTabController> controller_;
    Host& host_;
};
