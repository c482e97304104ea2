#pragma once

#include <QVariantMap>
#include <QWidget>

class FileManagerTabPage;

// Root view of a file-transfer window: the tab page of its file managers.
class DesktopFileTransferScreen : public QWidget {
public:
    explicit DesktopFileTransferScreen(QVariantMap arguments = {}, QWidget* parent = nullptr);
    const QVariantMap& arguments() const { return arguments_; }
    FileManagerTabPage* tabPage() const { return tabPage_; }

private:
    QVariantMap arguments_;
    FileManagerTabPage* tabPage_ = nullptr;
};
