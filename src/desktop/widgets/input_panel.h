#pragma once

#include "account_context.h"

#include <QWidget>

class PhoneLoginModel;
class QLineEdit;
class QPushButton;

// The phone tab: the phone number with the send-code button, the SMS code,
// and "登录". The countdown ends with the panel.
class InputPanel : public QWidget {
    Q_OBJECT
public:
    explicit InputPanel(AccountContext context, QWidget* parent = nullptr);
    ~InputPanel() override;

    PhoneLoginModel* model() const { return model_; }

private:
    PhoneLoginModel* model_;
    QLineEdit* phone_;
    QLineEdit* code_;
    QPushButton* send_;
    int labelSub_ = 0;
};
