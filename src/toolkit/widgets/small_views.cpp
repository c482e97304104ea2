/*
 * Factory functions that wrap the badge, remote-block and future views as plain new widgets; the
 * top-right badge composes a label and a badge in a fixed box.
 */
#include "small_views.h"

#include "future_view.h"
#include "remote_block.h"
#include "unread_badge.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

// A chat bubble drawn in the theme's icon grey, for the default badge icon.
QIcon chatBubbleIcon()
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF606060));
    QPainterPath path;
    path.addRoundedRect(QRectF(4, 6, 40, 28), 6, 6);
    // The tail is a triangle below the bubble's bottom edge at y 34; simplified merges it with the
    // body into one outline.
    path.moveTo(12, 34);
    path.lineTo(12, 44);
    path.lineTo(22, 34);
    p.drawPath(path.simplified());
    return QIcon(pm);
}

} // namespace

QWidget* unreadMessageCountBuilder(rx::Observable<int>* count, int size, int fontSize)
{
    return new UnreadBadge(count, size, fontSize);
}

QWidget* unreadTopRightBuilder(rx::Observable<int>* count, const QIcon& icon)
{
    auto* box = new QWidget;
    box->setFixedSize(30, 30);
    auto* picture = new QLabel(box);
    picture->setPixmap((icon.isNull() ? chatBubbleIcon() : icon).pixmap(24, 24));
    picture->setGeometry(0, 6, 24, 24);
    auto* badge = new UnreadBadge(count, 12, 8, box);
    // The 12-pixel badge lands at x 18 to 29 and y 0 to 11, overlapping the icon, which spans x 0
    // to 23 and y 6 to 29, by six pixels each way.
    badge->move(box->width() - 12, 0);
    return box;
}

QWidget* buildRemoteBlock(QWidget* child, std::shared_ptr<RemoteMouseTimePort> mouse,
                          std::function<QCoro::Task<bool>()> use)
{
    return new RemoteBlock(child, std::move(mouse), std::move(use));
}

QWidget* futureBuilder(QCoro::Task<QVariant> value, std::function<QWidget*(const QVariant&)> builder)
{
    return new FutureView(std::move(value), std::move(builder));
}
