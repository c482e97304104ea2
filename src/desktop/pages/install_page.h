#pragma once

#include <QVariantMap>
#include <QWidget>

// Root view of the installer instance. An empty page for now: the install options come with the installer work.
class InstallPage : public QWidget {
public:
    explicit InstallPage(QVariantMap arguments = {}, QWidget* parent = nullptr);
    const QVariantMap& arguments() const { return arguments_; }

private:
    QVariantMap arguments_;
};
