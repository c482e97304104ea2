/*
 * Builds the QR-code login panel: a framed 230 px square holding a network image, with an icon and
 * a hint line centred beneath it in a column. The model is created in the initializer list, so the
 * constructor can subscribe to its item before starting it. Each item's url, or an empty url when
 * it has none, goes to the image, and the destructor drops that subscription.
 */
#include "we_chat_code_panel.h"

#include "asset_pixmap.h"
#include "network_image.h"
#include "qr_login_model.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

WeChatCodePanel::WeChatCodePanel(AccountContext context, QWidget* parent) :
    QWidget(parent), model_(new QrLoginModel(std::move(context), this))
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 20, 0, 0);
    col->setSpacing(14);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("qrFrame"));
    frame->setFixedSize(230, 230);
    frame->setStyleSheet(QStringLiteral("#qrFrame { border: 6px solid #EEEEEE; border-radius: 10px; background: white; }"));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(8, 8, 8, 8);
    // 202 is 230 less the 6 px border and the 8 px margin on each side, so the image fills the
    // inside of the frame.
    image_ = new NetworkImage(QSize(202, 202), false, frame);
    image_->setObjectName(QStringLiteral("qrImage"));
    inner->addWidget(image_, 0, Qt::AlignCenter);
    col->addWidget(frame, 0, Qt::AlignHCenter);

    auto* hint = new QWidget(this);
    auto* row = new QHBoxLayout(hint);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(hint);
    icon->setPixmap(assetPixmap(QStringLiteral("wechat.png"), 20));
    row->addWidget(icon);
    row->addWidget(new QLabel(QStringLiteral("打开微信扫一扫，关注公众号登录"), hint));
    col->addWidget(hint, 0, Qt::AlignHCenter);
    col->addStretch();

    // The subscription is made before start(), so an item that the model publishes while starting
    // also reaches the image; the token is kept for the destructor.
    itemSub_ = model_->item.listen([this](const WxQRCodeItem& item) { image_->setUrl(QUrl(item.url.value_or(QString()))); });
    model_->start();
}

WeChatCodePanel::~WeChatCodePanel()
{
    // The model is a child of this widget, so it is deleted only after this body has run;
    // unsubscribing here keeps the lambda, which captures this, from running on a panel that is
    // half destroyed.
    model_->item.unlisten(itemSub_);
}
