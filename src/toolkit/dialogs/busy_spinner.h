/*
 * A fixed-size spinner whose timer runs only while it is shown, so a hidden one costs no repaints.
 */
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A circular progress indicator that turns while shown.
class BusySpinner : public QWidget {
public:
    explicit BusySpinner(QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }

private:
    QColor color_;
    QTimer timer_;
    // Kept in 0..359 by the modulo in the timer's slot.
    int angle_ = 0;
};
