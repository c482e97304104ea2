#pragma once

#include <QPointer>
#include <QWidget>

class CmFileModel;
class QVBoxLayout;

// The transfers of the selected client, as the connection manager's side
// page shows them; rebuilt whenever the log changes.
class FileTransferLogPage : public QWidget {
    Q_OBJECT
public:
    explicit FileTransferLogPage(CmFileModel* model, QWidget* parent = nullptr);

private:
    void rebuild();

    QPointer<CmFileModel> model_;
    QVBoxLayout* layout_ = nullptr;
};
