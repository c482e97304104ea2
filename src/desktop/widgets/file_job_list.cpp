#include "file_job_list.h"

#include "formatting.h"
#include "images.h"
#include "plain_text.h"
#include "toast.h"
#include "translation_and_options.h"
#include "job_controller.h"
#include "job_row.h"
#include "detached_task.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QIcon standard(QStyle::StandardPixmap p)
{
    return QApplication::style()->standardIcon(p);
}

QToolButton* iconButton(QStyle::StandardPixmap p, const QString& tip)
{
    auto* b = new QToolButton;
    b->setIcon(standard(p));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFixedSize(24, 24);
    return b;
}

} // namespace

FileJobList::FileJobList(JobController& jobs, QWidget* parent) :
    QWidget(parent),
    jobs_(jobs)
{
    setObjectName(QStringLiteral("FileJobList"));
    setFixedHeight(180);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    empty_ = new QWidget;
    auto* el = new QVBoxLayout(empty_);
    el->addStretch();
    auto* pic = new QLabel;
    pic->setPixmap(standard(QStyle::SP_FileDialogDetailedView).pixmap(48, 48));
    pic->setAlignment(Qt::AlignCenter);
    el->addWidget(pic);
    auto* none = new QLabel(QStringLiteral("当前无传输任务"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: grey;"));
    el->addWidget(none);
    el->addStretch();
    stack->addWidget(empty_);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    list_ = scroll;
    auto* inner = new QWidget;
    rows_ = new QVBoxLayout(inner);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scroll->setWidget(inner);
    stack->addWidget(scroll);

    sub_ = rx::Subscription<std::vector<JobProgress>>(jobs_.jobTable, [this](const auto& table) { rebuild(table); });
    rebuild(jobs_.jobTable.value());
}

void FileJobList::rebuild(const std::vector<JobProgress>& jobs)
{
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    empty_->setVisible(jobs.empty());
    list_->setVisible(!jobs.empty());
    for (size_t i = 0; i < jobs.size(); ++i)
        rows_->addWidget(row(jobs[i], int(i)));
    rows_->addStretch();
}

QWidget* FileJobList::row(const JobProgress& job, int index)
{
    const JobRow r = JobRow::of(
        job, [](const QString& k) { return translate(k); }, [](double v) { return readableFileSize(v); });
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("jobRow"));
    w->setProperty("jobId", job.id);
    auto* outer = new QVBoxLayout(w);
    outer->setContentsMargins(8, 4, 8, 0);
    outer->setSpacing(4);
    auto* h = new QHBoxLayout;
    auto* dir = new QLabel;
    dir->setPixmap(standard(job.isRemote ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight).pixmap(20, 20));
    dir->setToolTip(job.isRemote ? translate(QStringLiteral("Receive")) : translate(QStringLiteral("Send")));
    h->addWidget(dir);

    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    auto* name = new QLabel;
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("jobName"));
    name->setText(name->fontMetrics().elidedText(job.fileName, Qt::ElideRight, 360));
    name->setToolTip(PlainText::toolTip(job.path));
    col->addWidget(name);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    if (r.showComputer) {
        auto* pc = new QLabel;
        pc->setPixmap(standard(QStyle::SP_ComputerIcon).pixmap(14, 14));
        line->addWidget(pc);
    }
    auto* total = new QLabel(r.totalText);
    total->setObjectName(QStringLiteral("jobTotal"));
    line->addWidget(total);
    if (!r.speedText.isEmpty()) {
        auto* speed = new QLabel(r.speedText);
        speed->setObjectName(QStringLiteral("jobSpeed"));
        line->addWidget(speed);
    }
    if (!r.stateText.isEmpty()) {
        auto* state = new QLabel(r.stateText);
        state->setTextFormat(Qt::PlainText);
        state->setObjectName(QStringLiteral("jobState"));
        state->setToolTip(PlainText::toolTip(job.err));
        if (r.stateIsError)
            state->setStyleSheet(QStringLiteral("color: #d33;"));
        line->addWidget(state);
    }
    line->addStretch();
    col->addLayout(line);
    h->addLayout(col, 1);

    if (r.showResume) {
        auto* resume = iconButton(QStyle::SP_BrowserReload, translate(QStringLiteral("Resume")));
        resume->setObjectName(QStringLiteral("jobResume"));
        const int id = job.id;
        connect(resume, &QToolButton::clicked, this, [this, id] { jobs_.resumeJob(id); });
        h->addWidget(resume);
    }
    auto* cancel = iconButton(QStyle::SP_DialogCloseButton, translate(QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("jobCancel"));
    const int id = job.id;
    connect(cancel, &QToolButton::clicked, this, [this, id, index] {
        // The row goes at once; the core is asked to stop the job whatever
        // its state.
        jobs_.removeAt(index);
        runDetached(jobs_.cancelJob(id), QStringLiteral("cancelJob"));
    });
    h->addWidget(cancel);
    outer->addLayout(h);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #e5e5e5;"));
    outer->addWidget(divider);
    return w;
}
