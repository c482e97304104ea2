/*
 * Builds a password field: a DialogTextField with a lock icon before it and an eye button after
 * it, masked at start. Clicking the eye flips visible_, and refresh() then sets both the field's
 * masking and the eye's icon, so the two always match. The other methods forward to the inner
 * field.
 */
#include "password_widget.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialog_port.h"
#include "dialog_text_field.h"

namespace {

const QColor kPrimary(0xFF0071FF);

// Each icon is drawn on a transparent 24×24 pixmap with a 1.8-wide pen in kPrimary; the draw
// callback may swap the pen, as the lock does for grey.
QIcon drawIcon(const std::function<void(QPainter&)>& draw)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kPrimary, 1.8));
    draw(p);
    return QIcon(pm);
}

QIcon lockIcon()
{
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(Qt::gray, 1.8));
        p.drawRoundedRect(QRectF(5, 10, 14, 10), 2, 2);
        QPainterPath arc;
        arc.moveTo(8, 10);
        arc.arcTo(QRectF(8, 4, 8, 10), 180, -180);
        p.drawPath(arc);
    });
}

QIcon eyeIcon(bool crossed)
{
    return drawIcon([crossed](QPainter& p) {
        QPainterPath eye;
        eye.moveTo(2, 12);
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        // The crossed eye shows while the text is masked, because refresh() passes !visible_.
        if (crossed)
            p.drawLine(QPointF(4, 20), QPointF(20, 4));
    });
}

} // namespace

PasswordWidget::PasswordWidget(const QString& errorText, QWidget* parent) :
    QWidget(parent)
{
    auto* prefix = new QLabel;
    prefix->setPixmap(lockIcon().pixmap(20, 20));
    eye_ = new QToolButton;
    eye_->setAutoRaise(true);
    // Tab reaches the button but a click does not focus it, so clicking leaves focus where it was.
    eye_->setFocusPolicy(Qt::TabFocus);
    connect(eye_, &QToolButton::clicked, this, &PasswordWidget::toggleVisible);

    DialogTextField::Options o;
    o.hintText = dialogTr(QStringLiteral("Enter your password"));
    o.prefixIcon = prefix;
    o.suffixIcon = eye_;
    o.obscureText = true;
    field_ = new DialogTextField(dialogTr(QStringLiteral("Password")), errorText, o);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(field_);
    setFocusProxy(field_);
    // Applies the initial masked state and crossed-eye icon.
    refresh();
}

QLineEdit* PasswordWidget::edit() const
{
    return field_->edit();
}

QString PasswordWidget::text() const
{
    return field_->text();
}

void PasswordWidget::setErrorText(const QString& errorText)
{
    field_->setErrorText(errorText);
}

void PasswordWidget::toggleVisible()
{
    visible_ = !visible_;
    refresh();
}

void PasswordWidget::refresh()
{
    field_->setObscureText(!visible_);
    eye_->setIcon(eyeIcon(!visible_));
}
