#pragma once

#include <QPointer>
#include <QWidget>

class CmFileModel;
class QListView;
class QStackedWidget;
class TransferLogListModel;

// The transfers of the selected client, as the connection manager's side
// page shows them: a list view over TransferLogListModel, or a card while
// the client has none. A report updates rows in place; the scroll position
// and the selection stay.
class FileTransferLogPage : public QWidget {
    Q_OBJECT
public:
    explicit FileTransferLogPage(CmFileModel* model, QWidget* parent = nullptr);

    QListView* list() const { return list_; }
    TransferLogListModel* listModel() const { return listModel_; }
    bool showsEmptyCard() const;

private:
    void syncEmpty();

    QPointer<CmFileModel> model_;
    TransferLogListModel* listModel_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* empty_ = nullptr;
    QListView* list_ = nullptr;
};
