/*
 * Builds the connect box against a RemotePanelModel: an ID line edit in a bordered frame with a
 * clear button, the connect button, and two mode choices, each a check icon plus a flat text
 * button. The field and the model's idField text are kept in step in both directions, and the
 * model subscription is removed in the destructor. A mode is chosen through model_->setMode
 * followed by refreshMode. refreshMode repaints the check icons from the model's mode and the
 * hover flags that the event filter keeps.
 */
#include "remote_panel.h"

#include "asset_pixmap.h"
#include "remote_panel_model.h"
#include "state_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// A centred label showing an asset pixmap at the given size; it supplies the clear button's normal
// and hover faces.
QLabel* picture(const QString& name, int size)
{
    auto* l = new QLabel;
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(assetPixmap(name, size));
    return l;
}

// Runs the model's connect coroutine and logs any std::exception instead of letting it escape. The
// caller throws the returned task away, so a failure shows up only in the debug log.
QCoro::Task<> connectDetached(RemotePanelModel* model)
{
    try {
        co_await model->connectPressed();
    } catch (const std::exception& e) {
        qDebug() << "connect failed:" << e.what();
    }
}

} // namespace

RemotePanel::RemotePanel(RemotePanelModel* model, QWidget* parent) :
    QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("RemotePanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* fieldBox = new QWidget(this);
    fieldBox->setObjectName(QStringLiteral("idFieldBox"));
    fieldBox->setFixedHeight(40);
    fieldBox->setStyleSheet(QStringLiteral("#idFieldBox { border: 1px solid #DDDDDD; border-radius: 4px; background: white; }"));
    auto* fieldRow = new QHBoxLayout(fieldBox);
    fieldRow->setContentsMargins(10, 0, 8, 0);
    // The field starts with whatever ID the model already holds.
    field_ = new QLineEdit(model_->idField.text(), fieldBox);
    field_->setObjectName(QStringLiteral("idField"));
    field_->setPlaceholderText(QStringLiteral("请输入小伙伴识别码"));
    field_->setFrame(false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; font-size: 12pt; }"));
    fieldRow->addWidget(field_, 1);
    // The click lambda captures only the model pointer, not the panel.
    auto* clear = new StateButton(
        24, 24, [m = model_] { m->clear(); }, QString(), picture(QStringLiteral("file_trans_close.png"), 16),
        picture(QStringLiteral("file_trans_close1.png"), 16));
    clear->setObjectName(QStringLiteral("clearButton"));
    fieldRow->addWidget(clear);
    row->addWidget(fieldBox, 1);

    // Makes one face of the connect button: the same text on a given background. The two calls
    // give the normal look (#0070FF) and the hover look (#1A80FF).
    auto makeConnect = [](const QString& bg) {
        auto* l = new QLabel(QStringLiteral("连接"));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 4px; font-size: 12pt;").arg(bg));
        return l;
    };
    auto* connect = new StateButton(
        152, 40, [m = model_] { connectDetached(m); }, QString(), makeConnect(QStringLiteral("#0070FF")),
        makeConnect(QStringLiteral("#1A80FF")));
    connect->setObjectName(QStringLiteral("connectButton"));
    row->addWidget(connect);
    col->addLayout(row);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(4);
    const QString labels[2] = {QStringLiteral("远程桌面"), QStringLiteral("文件传输")};
    // i is the mode index passed to setMode: 0 for 远程桌面 and 1 for 文件传输. The check label and the
    // text button of each pair both select it.
    for (int i = 0; i < 2; ++i) {
        checks_[i] = new QLabel(this);
        checks_[i]->setFixedSize(15, 16);
        checks_[i]->setCursor(Qt::PointingHandCursor);
        checks_[i]->setObjectName(i == 0 ? QStringLiteral("remoteCheck") : QStringLiteral("fileCheck"));
        // The check is a plain label, so the panel's eventFilter supplies its hover and click
        // behaviour.
        checks_[i]->installEventFilter(this);
        modes->addWidget(checks_[i]);
        auto* label = new QPushButton(labels[i], this);
        label->setObjectName(i == 0 ? QStringLiteral("remoteMode") : QStringLiteral("fileMode"));
        label->setFixedSize(50, 30);
        label->setFlat(true);
        label->setCursor(Qt::PointingHandCursor);
        label->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; font-size: 12px; }"));
        QObject::connect(label, &QPushButton::clicked, this, [this, i] {
            model_->setMode(i);
            refreshMode();
        });
        modes->addWidget(label);
        modes->addSpacing(12);
    }
    modes->addStretch();
    col->addLayout(modes);

    // The field and the model's text stay one: typing sets it, the clear
    // button and the shell's connect (which shows the peer ID) set the field.
    QObject::connect(field_, &QLineEdit::textEdited, this, [this](const QString& t) { model_->idField.setText(t); });
    // The listener id is kept in textSub_ for the destructor. The equality test skips setText when
    // the field already shows the text, because setText would reset the cursor and undo history
    // while the user types. textEdited fires only on user edits, not on setText, so the two
    // directions never feed each other in a loop.
    textSub_ = model_->idField.text.listen([this](const QString& t) {
        if (field_->text() != t)
            field_->setText(t);
    });
    // Paints both check icons once for the model's starting mode.
    refreshMode();
}

RemotePanel::~RemotePanel()
{
    // Unsubscribes so that the model's text listener no longer calls into this panel once it is
    // destroyed.
    model_->idField.text.unlisten(textSub_);
}

void RemotePanel::refreshMode()
{
    for (int i = 0; i < 2; ++i) {
        // The selected icon wins over hover. For example, with mode 1 and the pointer over the
        // first check, check 0 shows check_high.png and check 1 shows check_selected.png.
        const bool chosen = model_->mode() == i;
        const QString name = chosen ? QStringLiteral("check_selected.png")
                                    : (checkHover_[i] ? QStringLiteral("check_high.png") : QStringLiteral("check_nomal.png"));
        checks_[i]->setPixmap(assetPixmap(name, 15));
    }
}

bool RemotePanel::eventFilter(QObject* watched, QEvent* event)
{
    for (int i = 0; i < 2; ++i) {
        if (watched != checks_[i])
            continue;
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            // Enter sets the hover flag and Leave clears it, and the icons are repainted at once.
            checkHover_[i] = event->type() == QEvent::Enter;
            refreshMode();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            model_->setMode(i);
            refreshMode();
            // The release is consumed after selecting the mode, so the label does nothing further
            // with it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
