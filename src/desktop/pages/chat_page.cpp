/*
 * Builds one chat page: a white chat area holding an optional name header over the chat view, then
 * a fixed grey footer with the support line. With a height above 0 the area gets a fixed height
 * and a trailing stretch absorbs the rest; otherwise the area takes all free space. The header
 * exists only for a model that is not the connection manager's, and refreshHeader, rerun on every
 * change of the model, shows it with the current user's first name or hides it.
 */
#include "chat_page.h"

#include "chat_model.h"
#include "chat_view.h"
#include "cm_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Height kept free below the chat area, more than the footer's own 24 pixels: a height of 600
// leaves an area of 538, and any height under 62 clamps the area to 0.
constexpr int kFooterBand = 62;
constexpr int kFooterHeight = 24;
const QColor kBlue = QColor::fromRgba(0xFF4C83F3);

QLabel* footerText(const QString& text, const char* color)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(color)));
    return l;
}

} // namespace

ChatPage::ChatPage(double height, ChatModel* chatModel, QWidget* parent) :
    QWidget(parent),
    model_(chatModel)
{
    setObjectName(QStringLiteral("ChatPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    area_ = new QWidget;
    area_->setObjectName(QStringLiteral("chatArea"));
    area_->setAutoFillBackground(true);
    QPalette pal = area_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    area_->setPalette(pal);
    if (height > 0)
        area_->setFixedHeight(std::max(0, int(height) - kFooterBand));
    auto* areaCol = new QVBoxLayout(area_);
    areaCol->setContentsMargins(0, 0, 0, 0);
    areaCol->setSpacing(0);

    // The connection manager shows whose chat it is in its tabs already.
    if (chatModel && !chatModel->isConnManager) {
        header_ = new QWidget;
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(5);
        auto* icon = new QLabel;
        icon->setPixmap(cmIcon(CmIcon::person, kBlue, 16));
        headerName_ = new QLabel;
        headerName_->setTextFormat(Qt::PlainText);
        headerName_->setStyleSheet(QStringLiteral("color: #4C83F3;"));
        row->addWidget(icon);
        row->addWidget(headerName_, 1);
        areaCol->addWidget(header_);
    }
    view_ = new ChatView(chatModel);
    areaCol->addWidget(view_, 1);
    // Stretch only without a fixed height, so the area then fills the page.
    col->addWidget(area_, height > 0 ? 0 : 1);

    footer_ = new QWidget;
    footer_->setObjectName(QStringLiteral("chatFooter"));
    footer_->setFixedHeight(kFooterHeight);
    footer_->setAutoFillBackground(true);
    QPalette fp = footer_->palette();
    fp.setColor(QPalette::Window, QColor::fromRgba(0xFFF5F5F5));
    footer_->setPalette(fp);
    auto* frow = new QHBoxLayout(footer_);
    frow->setContentsMargins(0, 0, 0, 0);
    frow->setSpacing(0);
    frow->addStretch(1);
    frow->addWidget(footerText(QStringLiteral("本产品由"), "#999999"));
    frow->addWidget(footerText(QStringLiteral("Vantiro"), "#4C83F3"));
    frow->addWidget(footerText(QStringLiteral("提供技术支持"), "#999999"));
    frow->addStretch(1);
    col->addWidget(footer_);
    // With a fixed area, this takes the height left under the footer.
    if (height > 0)
        col->addStretch(1);

    if (chatModel)
        connect(chatModel, &ChatModel::changed, this, &ChatPage::refreshHeader);
    refreshHeader();
}

// Does nothing when no header was built; model_ reads as null once the model is deleted, which
// hides the header.
void ChatPage::refreshHeader()
{
    if (!header_)
        return;
    const auto user = model_ ? model_->currentUser() : std::nullopt;
    header_->setVisible(bool(user));
    if (user)
        headerName_->setText(user->firstName);
}
