#pragma once

#include "observable.h"

#include <QWidget>

// A red circle with the unread count in white; shows nothing below 1.
class UnreadBadge : public QWidget {
public:
    UnreadBadge(rx::RxInt* count, int size, int fontSize, QWidget* parent = nullptr);
    int shownCount() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(int count);

    rx::Subscription<int> sub_;
    int shown_ = 0;
    int size_;
    int fontSize_;
};
