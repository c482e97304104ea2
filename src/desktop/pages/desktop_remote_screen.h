#pragma once

#include <QVariantMap>
#include <QWidget>

class ConnectionTabPage;

// Root view of a remote-desktop window: the tab page of its remote pages.
// Takes the keyboard for the sessions unless the core grabs it itself.
class DesktopRemoteScreen : public QWidget {
public:
    explicit DesktopRemoteScreen(QVariantMap arguments = {}, QWidget* parent = nullptr);
    const QVariantMap& arguments() const { return arguments_; }
    ConnectionTabPage* tabPage() const { return tabPage_; }

private:
    QVariantMap arguments_;
    ConnectionTabPage* tabPage_ = nullptr;
};
