#include "file_transfer_log_page.h"

#include "cm_file_model.h"
#include "formatting.h"
#include "plain_text.h"
#include "translation_and_options.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* picture(const char* path, int size)
{
    auto* l = new QLabel;
    l->setPixmap(QPixmap(QString::fromLatin1(path)).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return l;
}

QWidget* row(const JobProgress& job)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(8, 6, 8, 0);
    col->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(picture(job.isRemote ? ":/assets/file_trans_left.png" : ":/assets/file_trans_right.png", 32));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* name = new QLabel;
    name->setTextFormat(Qt::PlainText);
    name->setText(name->fontMetrics().elidedText(job.fileName, Qt::ElideRight, 300));
    name->setToolTip(PlainText::toolTip(job.fileName));
    text->addWidget(name);
    auto* details = new QHBoxLayout;
    details->setSpacing(6);
    const bool running = job.state == JobState::inProgress;
    if (!running)
        details->addWidget(picture(":/assets/local_pc.png", 14));
    auto* total = new QLabel(translate(QStringLiteral("Total")) + QLatin1Char(' ') + readableFileSize(double(job.totalSize)));
    total->setStyleSheet(QStringLiteral("color: grey; font-size: 12px;"));
    details->addWidget(total);
    if (running) {
        auto* speed = new QLabel(translate(QStringLiteral("Speed")) + QLatin1Char(' ') + readableFileSize(job.speed) + QStringLiteral("/s"));
        speed->setStyleSheet(QStringLiteral("color: #4C83F3; font-size: 12px;"));
        details->addWidget(speed);
    }
    details->addStretch(1);
    text->addLayout(details);
    line->addLayout(text, 1);
    col->addLayout(line);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    col->addWidget(divider);
    return w;
}

} // namespace

FileTransferLogPage::FileTransferLogPage(CmFileModel* model, QWidget* parent) :
    QWidget(parent),
    model_(model)
{
    setObjectName(QStringLiteral("FileTransferLogPage"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    if (model_)
        connect(model_, &CmFileModel::currentJobTableChanged, this, &FileTransferLogPage::rebuild);
    rebuild();
}

void FileTransferLogPage::rebuild()
{
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool empty = !model_ || model_->currentJobTable().empty();
    if (empty) {
        auto* card = new QWidget;
        auto* col = new QVBoxLayout(card);
        col->addStretch(1);
        auto* pic = picture(":/assets/file_trans_double.png", 96);
        pic->setAlignment(Qt::AlignCenter);
        col->addWidget(pic);
        auto* none = new QLabel(QStringLiteral("当前无传输任务"));
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none);
        col->addStretch(1);
        layout_->addWidget(card);
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (const JobProgress& job : model_->currentJobTable())
        col->addWidget(row(job));
    col->addStretch(1);
    scroll->setWidget(list);
    layout_->addWidget(scroll);
}
