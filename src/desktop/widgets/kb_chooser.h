#pragma once

#include "observable.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class QRadioButton;

// One keyboard kind of the chooser: its picture over a radio button with
// its name; pressing either asks the callback, and only a choice it took
// moves the selection.
class KBChooser : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<QCoro::Task<bool>(QString option)>;
    KBChooser(QString option, int width, rx::Observable<QString>& chosen, Callback callback, QWidget* parent = nullptr);

    QRadioButton* radio() const { return radio_; }
    void choose();

private:
    QString option_;
    rx::Observable<QString>& chosen_;
    Callback callback_;
    QRadioButton* radio_ = nullptr;
    rx::Subscription<QString> sub_;
};
