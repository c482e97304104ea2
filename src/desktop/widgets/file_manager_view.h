#pragma once

#include "file_directory.h"
#include "file_pane_model.h"
#include "observable.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FileController;
class OverlayDialogManager;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QTreeView;
class FileTableModel;
class QHBoxLayout;

// One pane of the file manager: the side's title, navigation and location
// bar, new folder and send, and the file table. The rules live in its
// FilePaneModel; this only shows them and passes input on.
class FileManagerView : public QWidget {
    Q_OBJECT
public:
    FileManagerView(std::unique_ptr<FilePaneModel> model, OverlayDialogManager* dialogs, QWidget* parent = nullptr);
    ~FileManagerView() override;

    FilePaneModel& model() { return *model_; }
    FileController& controller() { return model_->controller(); }
    QTreeView* table() const { return table_; }
    FileTableModel* tableModel() const { return tableModel_; }
    QPushButton* sendButton() const { return send_; }

    // The send button can send only into a folder of the other side.
    void watchOtherSide(FileController& other);

    // Files dropped on the pane, with this pane's side.
    std::function<void(const QStringList& paths, bool isLocal)> onDrop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QWidget* buildTitle();
    QWidget* buildNavigation();
    QWidget* buildActions();
    QWidget* buildTable();
    void rebuildCrumbs();
    void refreshSendButton();
    void refreshNote();
    void activateSelection();
    void refreshHeader();
    void applyLocationStatus();
    void showDrivesMenu();
    void newFolder();
    void open(const QString& path);

    std::unique_ptr<FilePaneModel> model_;
    OverlayDialogManager* dialogs_;
    QStackedWidget* location_ = nullptr;
    QScrollArea* crumbScroll_ = nullptr;
    QWidget* crumbBar_ = nullptr;
    QHBoxLayout* crumbRow_ = nullptr;
    QToolButton* crumbMenu_ = nullptr;
    // What the crumbs show (each crumb's path, text and kind); none before
    // the first.
    std::optional<QStringList> shownCrumbs_;
    QLineEdit* pathEdit_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QPushButton* send_ = nullptr;
    QTreeView* table_ = nullptr;
    // The table's viewport, kept for the event filter: while the table is
    // being destroyed its events still come, and the table can no longer be
    // asked for its viewport then.
    QWidget* tableViewport_ = nullptr;
    FileTableModel* tableModel_ = nullptr;
    QLabel* error_ = nullptr;
    bool applyingWidths_ = false;
    // The scroll position over a reset of the rows, kept when the same
    // folder is shown again (a new reading, a sort, a filter).
    QString pathBeforeReset_;
    int scrollBeforeReset_ = 0;

    rx::Subscription<FileDirectory> dirSub_;
    rx::Subscription<std::vector<EntryPtr>> selSub_;
    rx::Subscription<FileDirectory> otherSub_;
    rx::Subscription<QString> errorSub_;
    rx::Subscription<QString> noticeSub_;
    rx::Subscription<LocationStatus> statusSub_;
    rx::Subscription<int> nameSub_;
    rx::Subscription<int> modifiedSub_;
    rx::Subscription<SortBy> sortSub_;
};
