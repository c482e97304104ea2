/*
 * Builds the phone login form: a framed row with the phone field and send-code button, a framed
 * row with the code field, and a login button, all stacked in a centred column. The panel creates
 * a PhoneLoginModel as its own child. The send button's text follows the model's sendLabel through
 * a listener that the destructor removes. Clicks pass the fields' current text to the model's
 * sendCode and login.
 */
#include "input_panel.h"

#include "phone_login_model.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the frame and, through the out parameter, the horizontal layout placed on it, so the
// caller fills the row. The fixed 342x52 matches the login button, so all three lines line up
// under the centred alignment.
QFrame* framedRow(QWidget* parent, QHBoxLayout** row)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("inputRow"));
    frame->setFixedSize(342, 52);
    frame->setStyleSheet(QStringLiteral("#inputRow { border: 1px solid #DDDDDD; border-radius: 4px; background: white; }"));
    *row = new QHBoxLayout(frame);
    (*row)->setContentsMargins(12, 0, 12, 0);
    return frame;
}

QLineEdit* plainField(const QString& hint, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setPlaceholderText(hint);
    f->setFrame(false);
    f->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; font-size: 11pt; }"));
    return f;
}

} // namespace

InputPanel::InputPanel(AccountContext context, QWidget* parent) :
    QWidget(parent), model_(new PhoneLoginModel(std::move(context), this))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 30, 0, 0);
    col->setSpacing(16);

    // One variable serves both rows: each framedRow call overwrites it with the new frame's
    // layout, so the code field lands in the code row.
    QHBoxLayout* row = nullptr;
    auto* phoneRow = framedRow(this, &row);
    phone_ = plainField(QStringLiteral("输入手机号"), phoneRow);
    phone_->setObjectName(QStringLiteral("phoneField"));
    // Stretch 1 gives the field whatever width is left beside the fixed 70 px send button inside
    // the 12 px margins.
    row->addWidget(phone_, 1);
    send_ = new QPushButton(model_->sendLabel(), phoneRow);
    send_->setObjectName(QStringLiteral("sendCodeButton"));
    send_->setFixedSize(70, 20);
    send_->setFlat(true);
    send_->setCursor(Qt::PointingHandCursor);
    send_->setStyleSheet(QStringLiteral("QPushButton { color: #0070FF; border: none; background: transparent; padding: 0; font-size: 12px; }"));
    row->addWidget(send_);
    col->addWidget(phoneRow, 0, Qt::AlignHCenter);

    auto* codeRow = framedRow(this, &row);
    code_ = plainField(QStringLiteral("输入验证码"), codeRow);
    code_->setObjectName(QStringLiteral("codeField"));
    row->addWidget(code_, 1);
    col->addWidget(codeRow, 0, Qt::AlignHCenter);

    auto* login = new QPushButton(QStringLiteral("登录"), this);
    login->setObjectName(QStringLiteral("loginButton"));
    login->setFixedSize(342, 52);
    login->setCursor(Qt::PointingHandCursor);
    login->setStyleSheet(QStringLiteral("QPushButton { background: #0070FF; color: white; font-size: 16px; border: none; border-radius: 4px; }"));
    col->addWidget(login, 0, Qt::AlignHCenter);
    col->addStretch();

    // labelSub_ keeps the listener's id so the destructor can remove this lambda, which captures
    // this.
    labelSub_ = model_->sendLabel.listen([this](const QString& label) { send_->setText(label); });
    QObject::connect(send_, &QPushButton::clicked, this, [this] { model_->sendCode(phone_->text()); });
    QObject::connect(login, &QPushButton::clicked, this, [this] { model_->login(phone_->text(), code_->text()); });
}

InputPanel::~InputPanel()
{
    // Runs while send_ still exists. The model is a child of the panel and is deleted only after
    // this body, so a label change in between would otherwise reach a button being torn down.
    model_->sendLabel.unlisten(labelSub_);
}
