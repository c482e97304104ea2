#pragma once

#include <QVariantMap>
#include <QWidget>

// Root view of a remote-desktop window. It shows an empty page for now: the tab page with the remote view comes with the remote-session work.
class DesktopRemoteScreen : public QWidget {
public:
    explicit DesktopRemoteScreen(QVariantMap arguments = {}, QWidget* parent = nullptr);
    const QVariantMap& arguments() const { return arguments_; }

private:
    QVariantMap arguments_;
};
