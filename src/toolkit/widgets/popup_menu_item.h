#pragma once

#include <QMargins>
#include <QWidget>

// One row of a popup menu: its child, aligned to the start and centred
// vertically. A press that the child leaves to the row closes the menu
// without running anything.
class PopupMenuItem : public QWidget {
    Q_OBJECT
public:
    PopupMenuItem(QWidget* child, double height = 20, QMargins padding = {}, bool enabled = true, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    bool itemEnabled() const { return enabled_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QWidget* child_;
    bool enabled_;
    bool pressed_ = false;
};
