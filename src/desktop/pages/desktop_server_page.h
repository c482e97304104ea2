#pragma once

#include <QVariantMap>
#include <QWidget>

// Root view of the connection-manager instance. An empty page for now: the client list and its tabs come with the incoming-connections work.
class DesktopServerPage : public QWidget {
public:
    explicit DesktopServerPage(QVariantMap arguments = {}, QWidget* parent = nullptr);
    const QVariantMap& arguments() const { return arguments_; }

private:
    QVariantMap arguments_;
};
