#pragma once

#include <QWidget>

// A thin line across the menu in a band of the given height.
class PopupMenuDivider : public QWidget {
    Q_OBJECT
public:
    explicit PopupMenuDivider(double height, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
};
