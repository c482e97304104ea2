#pragma once

#include <QVariantMap>
#include <QWidget>

class PortForwardTabPage;

// Root view of a port-forward or RDP window: the tab page of its forwards.
// The pages reach the window's global FFI themselves.
class DesktopPortForwardScreen : public QWidget {
public:
    explicit DesktopPortForwardScreen(QVariantMap arguments = {}, QWidget* parent = nullptr);
    const QVariantMap& arguments() const { return arguments_; }
    PortForwardTabPage* tabPage() const { return tabPage_; }

private:
    QVariantMap arguments_;
    PortForwardTabPage* tabPage_ = nullptr;
};
