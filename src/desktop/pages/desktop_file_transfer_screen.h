#pragma once

#include <QVariantMap>
#include <QWidget>

// Root view of a file-transfer window. An empty page for now: the file manager and its tabs come with the file-transfer work.
class DesktopFileTransferScreen : public QWidget {
public:
    explicit DesktopFileTransferScreen(QVariantMap arguments = {}, QWidget* parent = nullptr);
    const QVariantMap& arguments() const { return arguments_; }

private:
    QVariantMap arguments_;
};
