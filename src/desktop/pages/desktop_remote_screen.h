#pragma once

#include <QVariantMap>
#include <QWidget>

#include <memory>

class ConnectionTabPage;
class RemoteCorePort;

// Root view of a remote-desktop window: the tab page of its remote pages.
// Takes the keyboard for the sessions unless the core grabs it itself;
// `core` (may be null: no core) goes on to the tab page.
class DesktopRemoteScreen : public QWidget {
public:
    DesktopRemoteScreen(QVariantMap arguments, std::shared_ptr<RemoteCorePort> core, QWidget* parent = nullptr);
    const QVariantMap& arguments() const { return arguments_; }
    ConnectionTabPage* tabPage() const { return tabPage_; }

private:
    QVariantMap arguments_;
    ConnectionTabPage* tabPage_ = nullptr;
};
