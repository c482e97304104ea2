#pragma once

#include "connect_state_sign_model.h"

#include <QPointer>
#include <QWidget>

class QLabel;

// The server-connection light near the bottom of the home page's left
// column: a round dot in the state's colour and its text on one line. It
// owns its model and tells it the main window's events.
class ConnectStateSign : public QWidget {
    Q_OBJECT
public:
    explicit ConnectStateSign(ConnectStateSignModel::Services services, QWidget* parent = nullptr);
    ~ConnectStateSign() override;

    ConnectStateSignModel* model() const { return model_; }
    QString text() const { return shown_.text; }
    QRgb colour() const { return shown_.colour; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    ConnectStateSignModel* model_;
    QWidget* dot_;
    QLabel* label_;
    ConnectStateSignModel::Display shown_ {};
    QPointer<QWidget> watched_;
};
