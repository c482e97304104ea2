#pragma once

#include <QListView>
#include <QPoint>

// The list half's rows over a DeviceListItemModel, drawn by a
// DeviceRowDelegate as they come into view. A primary click on a row
// reports its position; a right click (the secondary button alone)
// reports the row and where the pointer came up, in window coordinates,
// without selecting. The view never takes the keyboard focus, so typing
// goes on in the search field.
class DeviceListView : public QListView {
    Q_OBJECT
public:
    explicit DeviceListView(QWidget* parent = nullptr);

signals:
    void rowClicked(int row);
    void menuRequested(int row, QPoint windowPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    bool secondaryButtonDown_ = false;
    int pressedRow_ = -1;
};
