#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

// One shown dialog: its result (an invalid QVariant when it closed without
// one) and the overlay entry that shows it.
class Dialog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes the result once (later calls are ignored), then removes the
    // overlay entry.
    void complete(const QVariant& result = {});
    bool isCompleted() const { return completed_; }
    QVariant result() const { return result_; }

    void setEntry(QWidget* entry) { entry_ = entry; }
    QWidget* entry() const { return entry_; }

signals:
    void completed(const QVariant& result);

private:
    bool completed_ = false;
    QVariant result_;
    QPointer<QWidget> entry_;
};
