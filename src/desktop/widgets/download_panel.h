#pragma once

#include <QWidget>

// The body of the download panel: a progress bar that stays empty and the
// percentage "0.0%" beside it. The download itself is the updater's.
class DownloadPanel : public QWidget {
    Q_OBJECT
public:
    explicit DownloadPanel(QWidget* parent = nullptr);
};
