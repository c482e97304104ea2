#pragma once

#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

// An empty box until an asynchronous value is there, then the builder's
// view of it; a failure is printed and the box stays empty.
class FutureView : public QWidget {
public:
    using Builder = std::function<QWidget*(const QVariant&)>;
    FutureView(QCoro::Task<QVariant> value, Builder builder, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

private:
    QWidget* content_ = nullptr;
};
