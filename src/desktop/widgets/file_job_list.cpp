/*
 * Builds the transfer list panel: a stacked widget with two pages, a "no jobs" note and a
 * QListView over JobListModel whose rows JobRowDelegate draws. The delegate's cancel and resume
 * clicks go straight to the model's row slots. Every insert, removal or reset in the model chooses
 * again which page shows.
 */
#include "file_job_list.h"

#include "formatting.h"
#include "job_controller.h"
#include "job_list_model.h"
#include "job_row_delegate.h"
#include "translation_and_options.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

FileJobList::FileJobList(JobController& jobs, QWidget* parent) :
    QWidget(parent)
{
    setObjectName(QStringLiteral("FileJobList"));
    // Fixed height, so the panel does not grow with the number of jobs; the list scrolls instead.
    setFixedHeight(180);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget;
    col->addWidget(stack_);

    empty_ = new QWidget;
    empty_->setObjectName(QStringLiteral("noJobs"));
    auto* el = new QVBoxLayout(empty_);
    el->addStretch();
    auto* pic = new QLabel;
    pic->setPixmap(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
    pic->setAlignment(Qt::AlignCenter);
    el->addWidget(pic);
    auto* none = new QLabel(QStringLiteral("当前无传输任务"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: grey;"));
    el->addWidget(none);
    el->addStretch();
    stack_->addWidget(empty_);

    // The model gets translation and file-size formatting as callbacks for the text of its rows.
    model_ = new JobListModel(jobs, {[](const QString& k) { return translate(k); }, [](double v) { return readableFileSize(v); }}, this);
    delegate_ = new JobRowDelegate(this);
    view_ = new QListView;
    view_->setObjectName(QStringLiteral("jobListView"));
    view_->setFrameShape(QFrame::NoFrame);
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    // Every row is as high as the first.
    view_->setUniformItemSizes(true);
    // Qt's selection and editing are turned off, so rows react only through the delegate's
    // buttons.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Gives the view mouse moves with no button held, which hover effects over the rows need.
    view_->setMouseTracking(true);
    stack_->addWidget(view_);

    connect(delegate_, &JobRowDelegate::cancelClicked, model_, &JobListModel::cancelRow);
    connect(delegate_, &JobRowDelegate::resumeClicked, model_, &JobListModel::resumeRow);
    // The count can reach zero by removal and leave zero by insertion, so both signals are
    // watched.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model_, signal, this, &FileJobList::showEmptyNote);
    connect(model_, &QAbstractItemModel::modelReset, this, &FileJobList::showEmptyNote);
    // Chooses the page for the rows the model already holds.
    showEmptyNote();
}

FileJobList::~FileJobList() = default;

bool FileJobList::showsEmptyNote() const
{
    return stack_->currentWidget() == empty_;
}

void FileJobList::showEmptyNote()
{
    // The cast gives both arms of the conditional one type.
    stack_->setCurrentWidget(model_->rowCount() == 0 ? empty_ : static_cast<QWidget*>(view_));
}
