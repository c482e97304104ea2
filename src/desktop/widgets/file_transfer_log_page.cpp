/*
 * Shows a client's transfers as a stacked widget holding either an empty card or a list view over
 * TransferLogListModel, chosen by the model's row count. The constructor builds both pages and
 * connects row insertion and model reset to syncEmpty. It then calls syncEmpty once, so the first
 * page shown matches rows the model already has. The list subclass drops change notices that carry
 * nothing but the finished size, so those reports repaint nothing.
 */
#include "file_transfer_log_page.h"

#include "cm_file_model.h"
#include "transfer_log_delegate.h"
#include "transfer_log_list_model.h"

#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The list of jobs. Every report moves the finished size of every running
// job, which no row shows: a change of that alone repaints nothing.
class TransferLogList : public QListView {
public:
    using QListView::QListView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles) override
    {
        // Only a change whose role list is exactly the finished-size role is dropped. A change
        // that also names another role, or names no roles (which Qt takes to mean all of them),
        // still repaints.
        if (roles.size() == 1 && roles.front() == TransferLogListModel::FinishedSizeRole)
            return;
        QListView::dataChanged(topLeft, bottomRight, roles);
    }
};

} // namespace

FileTransferLogPage::FileTransferLogPage(CmFileModel* model, QWidget* parent) :
    QWidget(parent),
    model_(model)
{
    setObjectName(QStringLiteral("FileTransferLogPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget;
    layout->addWidget(stack_);

    empty_ = new QWidget;
    empty_->setObjectName(QStringLiteral("transferLogEmpty"));
    auto* col = new QVBoxLayout(empty_);
    col->addStretch(1);
    auto* pic = new QLabel;
    pic->setPixmap(QPixmap(QStringLiteral(":/assets/file_trans_double.png")).scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pic->setAlignment(Qt::AlignCenter);
    col->addWidget(pic);
    auto* none = new QLabel(QStringLiteral("当前无传输任务"));
    none->setAlignment(Qt::AlignCenter);
    col->addWidget(none);
    col->addStretch(1);
    stack_->addWidget(empty_);

    listModel_ = new TransferLogListModel(model, this);
    list_ = new TransferLogList;
    list_->setObjectName(QStringLiteral("transferLog"));
    list_->setModel(listModel_);
    list_->setItemDelegate(new TransferLogDelegate(list_));
    // Lets the view measure one row and use its size for all, since every row is drawn by the same
    // delegate.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stack_->addWidget(list_);

    connect(listModel_, &QAbstractItemModel::rowsInserted, this, &FileTransferLogPage::syncEmpty);
    connect(listModel_, &QAbstractItemModel::modelReset, this, &FileTransferLogPage::syncEmpty);
    syncEmpty();
}

bool FileTransferLogPage::showsEmptyCard() const
{
    return stack_->currentWidget() == empty_;
}

void FileTransferLogPage::syncEmpty()
{
    // The cast gives both branches of the conditional the common type QWidget*.
    stack_->setCurrentWidget(listModel_->rowCount() == 0 ? empty_ : static_cast<QWidget*>(list_));
}
