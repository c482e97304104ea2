/*
 * Paints one keyboard layout picture in a rounded frame that is stroked only while chosen equals
 * this option. It repaints on every change of chosen.
 */
#include "kb_image.h"

#include "asset_picture.h"
#include "platform_images.h"
#include <QPainter>
#include <QPainterPath>

KBImage::KBImage(QString option, int width, rx::Observable<QString>& chosen, QWidget* parent) :
    QWidget(parent), option_(std::move(option)), chosen_(chosen)
{
    // Margins 10 left and right and 6 above and below, padding 4 and a 4 px
    // frame around the 140 px picture.
    ensureShellAssets();
    // Example: width 176 gives pictureWidth 176-36 = 140 and a size of 176x83, since 140*110/280 =
    // 55 and 55+28 = 83.
    const int pictureWidth = width - 20 - 8 - 8;
    setFixedSize(pictureWidth + 36, pictureWidth * 110 / 280 + 28);
    sub_ = rx::Subscription<QString>(chosen_, [this](const QString&) { update(); });
}

void KBImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset is 2 px beyond the margins, half the 4 px pen, so the stroke stays inside the
    // widget.
    const QRectF frame = QRectF(rect()).adjusted(10 + 2, 6 + 2, -10 - 2, -6 - 2);
    if (chosen_() == option_) {
        // 0x7DCAF702: alpha first.
        p.setPen(QPen(QColor::fromRgba(0x7DCAF702u), 4));
        p.drawRoundedRect(frame, 6, 6);
    }
    // "ISO" picks the ISO picture; every other option gets the other one.
    const QString file = QStringLiteral(":/assets/") + (option_ == QLatin1String("ISO") ? QStringLiteral("kb_layout_iso") : QStringLiteral("kb_layout_not_iso"))
        + QStringLiteral(".svg");
    const QRect target = frame.adjusted(2 + 4, 2 + 4, -2 - 4, -2 - 4).toRect();
    p.drawPixmap(target, assetPicture(file, target.size(), this));
}
