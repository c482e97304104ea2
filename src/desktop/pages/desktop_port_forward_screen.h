#pragma once

#include <QVariantMap>
#include <QWidget>

// Root view of a port-forward or RDP window. An empty page for now: the port mappings come with the port-forward work.
class DesktopPortForwardScreen : public QWidget {
public:
    explicit DesktopPortForwardScreen(QVariantMap arguments = {}, QWidget* parent = nullptr);
    const QVariantMap& arguments() const { return arguments_; }

private:
    QVariantMap arguments_;
};
