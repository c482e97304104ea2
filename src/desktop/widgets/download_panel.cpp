/*
 * Lays out one row: a fixed 260×8 progress bar, ranged 0 to 100, set to 0 and showing no text,
 * beside a label with the percentage to one decimal. Nothing in this code changes either of them
 * afterwards, and both carry object names so they can be found and styled.
 */
#include "download_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

DownloadPanel::DownloadPanel(QWidget* parent) :
    QWidget(parent)
{
    setObjectName(QStringLiteral("DownloadPanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("downloadProgress"));
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedSize(260, 8);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: #E5E5E5; border: none; border-radius: 4px; }"
                                      "QProgressBar::chunk { background: #0070FF; border-radius: 4px; }"));
    row->addWidget(bar, 1, Qt::AlignVCenter);
    auto* percent = new QLabel(QString::number(0.0, 'f', 1) + QLatin1Char('%'), this);
    percent->setObjectName(QStringLiteral("downloadPercent"));
    row->addWidget(percent);
}
