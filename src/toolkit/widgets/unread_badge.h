#pragma once

#include "observable.h"

#include <QWidget>

// A red circle with the unread count in white; shows nothing below 1.
class UnreadBadge : public QWidget {
    // Its own meta-object, so that it can be found among a view's children
    // (findChild, qobject_cast) without taking any other widget for it.
    Q_OBJECT
public:
    UnreadBadge(rx::RxInt* count, int size, int fontSize, QWidget* parent = nullptr);
    int shownCount() const { return shown_; }
    // Shows another count; for a badge made without an observable count.
    void setCount(int count) { show(count); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(int count);

    rx::Subscription<int> sub_;
    int shown_ = 0;
    int size_;
    int fontSize_;
};
