#include "my_device_panel.h"
#include "detached_task.h"

#include "asset_pixmap.h"
#include "my_device_panel_model.h"
#include "overlay_dialog_manager.h"
#include "server_model.h"
#include "set_password_dialog.h"
#include "state_button.h"
#include "toast.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

QLabel* image(const QString& name, int size)
{
    auto* l = new QLabel;
    l->setAlignment(Qt::AlignCenter);
    if (!name.isEmpty())
        l->setPixmap(assetPixmap(name, size));
    return l;
}

QLabel* caption(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color: #666666;"));
    return l;
}

} // namespace

MyDevicePanel::MyDevicePanel(MyDevicePanelModel* model, OverlayDialogManager* dialogs,
                             Translate translate, QWidget* parent) :
    QWidget(parent),
    model_(model), dialogs_(dialogs), translate_(std::move(translate))
{
    setObjectName(QStringLiteral("MyDevicePanel"));
    setFixedHeight(70);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    // Left block: the ID and its copy button.
    auto* left = new QWidget;
    auto* lc = new QVBoxLayout(left);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->addWidget(caption(QStringLiteral("本设备识别码")));
    auto* idRow = new QHBoxLayout;
    id_ = new QLabel;
    id_->setTextFormat(Qt::PlainText);
    id_->setObjectName(QStringLiteral("myId"));
    QFont big = id_->font();
    big.setPointSizeF(16);
    big.setBold(true);
    id_->setFont(big);
    idRow->addWidget(id_);
    auto* copyId = new StateButton(
        20, 20, [m = model_] { QApplication::clipboard()->setText(m->copyText()); }, QStringLiteral("复制识别码"),
        image(QStringLiteral("home_copy.png"), 16), image(QStringLiteral("home_copy_hightlight.png"), 16));
    copyId->setObjectName(QStringLiteral("copyIdButton"));
    idRow->addWidget(copyId);
    idRow->addStretch();
    lc->addLayout(idRow);
    row->addWidget(left, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    row->addWidget(divider);

    // Right block: the password box, the eye and the edit menu.
    auto* right = new QWidget;
    auto* rc = new QVBoxLayout(right);
    rc->setContentsMargins(12, 0, 0, 0);
    rc->addWidget(caption(QStringLiteral("本设备验证码")));
    auto* pwRow = new QHBoxLayout;
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("passwordField"));
    field_->setReadOnly(true);
    field_->setFrame(false);
    field_->setAttribute(Qt::WA_TransparentForMouseEvents);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    // The permanent password is the user's own text.
    plain_ = new QLabel;
    plain_->setTextFormat(Qt::PlainText);
    auto* box = new StateButton(
        90, 40,
        [m = model_] {
            showToast(QStringLiteral("已复制到剪切板"));
            QApplication::clipboard()->setText(m->password());
        },
        QStringLiteral("点击复制连接密码"), field_, plain_);
    box->setObjectName(QStringLiteral("passwordBox"));
    pwRow->addWidget(box);
    eye_[0] = image(QString(), 16);
    eye_[1] = image(QString(), 16);
    auto* eyeButton = new StateButton(
        16, 16, [m = model_] { m->toggleHidden(); }, QString(), eye_[0], eye_[1]);
    eyeButton->setObjectName(QStringLiteral("eyeButton"));
    pwRow->addWidget(eyeButton);
    // The button is the panel's: its press comes only while the panel is.
    auto* edit = new StateButton(
        16, 16, [this] { openPasswordMenu(); }, QString(), image(QStringLiteral("home_edit.png"), 16),
        image(QStringLiteral("home_edit_selected.png"), 16));
    edit->setObjectName(QStringLiteral("editButton"));
    edit_ = edit;
    pwRow->addWidget(edit);
    pwRow->addStretch();
    rc->addLayout(pwRow);
    row->addWidget(right, 1);

    QObject::connect(model_, &MyDevicePanelModel::changed, this, &MyDevicePanel::refresh);
    refresh();
}

void MyDevicePanel::refresh()
{
    if (id_->text() != model_->idText())
        id_->setText(model_->idText());
    const bool hidden = model_->hidden();
    const QString password = model_->password();
    if (field_->text() != password)
        field_->setText(password);
    const auto echo = hidden ? QLineEdit::Password : QLineEdit::Normal;
    if (field_->echoMode() != echo)
        field_->setEchoMode(echo);
    // The box is 90 wide: a long password (or its wider dots) gets a
    // smaller font rather than being cut. A masked field draws the style's
    // own mask character, so that is what is measured.
    const QChar mask(field_->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field_));
    const QString shown = hidden ? QString(password.size(), mask) : password;
    QFont pwFont = id_->font();
    for (qreal pt = 13; pt >= 5; pt -= 0.5) {
        pwFont.setPointSizeF(pt);
        if (QFontMetrics(pwFont).horizontalAdvance(shown) <= 84)
            break;
    }
    if (field_->font() != pwFont)
        field_->setFont(pwFont);
    if (plain_->font() != pwFont)
        plain_->setFont(pwFont);
    if (plain_->text() != shown)
        plain_->setText(shown);
    const QString eye = hidden ? QStringLiteral("home_not_vision") : QStringLiteral("home_vision");
    if (eye_[0]->property("asset").toString() != eye) {
        eye_[0]->setProperty("asset", eye);
        eye_[0]->setPixmap(assetPixmap(eye + QStringLiteral(".png"), 16));
        eye_[1]->setPixmap(assetPixmap(eye + QStringLiteral("_selected.png"), 16));
    }
}

void MyDevicePanel::openPasswordMenu()
{
    // Only a chosen entry acts: a menu closed any other way (Escape, a
    // press beside it, the window losing the focus) changes nothing, or the
    // code just given to a peer would stop working. A press beside it only
    // closes it, and does not go on to what lies under it. No modal loop of
    // its own: the panel's events go on while it is open, and it goes with
    // the panel.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAttribute(Qt::WA_NoMouseReplay);
    menu->setObjectName(QStringLiteral("passwordMenu"));
    menu->setFixedWidth(132);
    menu->setStyleSheet(QStringLiteral("QMenu { background: white; } QMenu::item { padding: 7px 12px; font-size: 12px; color: black; }"
                                       " QMenu::item:selected { background: #E8F1FF; }"));
    menu->addAction(QStringLiteral("随机验证码"), this, [this] {
        runDetached(model_->switchPassword(QStringLiteral("use-temporary-password")), QStringLiteral("the password switch"));
    });
    menu->addAction(QStringLiteral("修改验证码"), this, &MyDevicePanel::openSetPassword);
    menu->popup(edit_->mapToGlobal(QPoint(0, edit_->height() + 8)));
}

void MyDevicePanel::openSetPassword()
{
    QPointer<MyDevicePanel> self(this);
    auto open = [](QPointer<MyDevicePanel> self) -> QCoro::Task<> {
        MyDevicePanelModel* model = self->model_;
        const auto current = co_await model->readPermanentPassword();
        if (!self || !current)
            co_return; // an unreadable password opens no dialog
        auto translate = self->translate_;
        QPointer<MyDevicePanelModel> m(model);
        showSetPasswordDialog(*self->dialogs_, *current, [m, translate](QString entry) -> QCoro::Task<std::optional<QString>> {
            if (!m)
                co_return std::nullopt;
            auto failure = co_await MyDevicePanelModel::storePermanentPassword(*m->server(), entry, translate);
            if (!failure && m)
                runDetached(m->switchPassword(QStringLiteral("use-permanent-password")), QStringLiteral("the password switch"));
            co_return failure;
        });
    };
    open(self);
}
