#pragma once

#include "observable.h"

#include <QWidget>

// The picture of one keyboard kind, framed while it is the chosen one.
class KBImage : public QWidget {
    Q_OBJECT
public:
    KBImage(QString option, int width, rx::Observable<QString>& chosen, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString option_;
    rx::Observable<QString>& chosen_;
    rx::Subscription<QString> sub_;
};
