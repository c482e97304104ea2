#include "asset_pixmap.h"

#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kBlue(0xFF0070FF);
const QColor kGrey(0xFF8A8A8A);

void drawEye(QPainter& p, int s, const QColor& c, bool crossed)
{
    p.setPen(QPen(c, s / 10.0 + 0.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath eye;
    eye.moveTo(1, s / 2.0);
    eye.quadTo(s / 2.0, -s / 6.0, s - 1, s / 2.0);
    eye.quadTo(s / 2.0, s + s / 6.0, 1, s / 2.0);
    p.drawPath(eye);
    p.setBrush(c);
    p.drawEllipse(QPointF(s / 2.0, s / 2.0), s / 7.0, s / 7.0);
    if (crossed)
        p.drawLine(QPointF(2, s - 2), QPointF(s - 2, 2));
}

} // namespace

QPixmap assetPixmap(const QString& name, int size)
{
    const QString file = QStringLiteral(":/assets/") + name;
    if (QFile::exists(file))
        return QIcon(file).pixmap(size, size);
    const QString svg = QStringLiteral(":/assets/") + QString(name).replace(QStringLiteral(".png"), QStringLiteral(".svg"));
    if (QFile::exists(svg))
        return QIcon(svg).pixmap(size, size);

    const int s = size;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const bool hot = name.contains(QLatin1String("selected")) || name.contains(QLatin1String("hightlight"))
        || name.endsWith(QLatin1String("close1.png")) || name.contains(QLatin1String("check_high"));
    const QColor c = hot ? kBlue : kGrey;
    const qreal w = std::max(1.0, s / 10.0);
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    if (name.startsWith(QLatin1String("home_copy"))) {
        p.drawRoundedRect(QRectF(s * 0.15, s * 0.3, s * 0.5, s * 0.55), 2, 2);
        p.drawRoundedRect(QRectF(s * 0.35, s * 0.1, s * 0.5, s * 0.55), 2, 2);
    } else if (name.startsWith(QLatin1String("home_not_vision"))) {
        drawEye(p, s, c, true);
    } else if (name.startsWith(QLatin1String("home_vision"))) {
        drawEye(p, s, c, false);
    } else if (name.startsWith(QLatin1String("home_edit"))) {
        p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.8, s * 0.2));
        p.drawLine(QPointF(s * 0.15, s * 0.9), QPointF(s * 0.85, s * 0.9));
    } else if (name.startsWith(QLatin1String("file_trans_close")) || name.startsWith(QLatin1String("login_close"))) {
        p.drawLine(QPointF(s * 0.3, s * 0.3), QPointF(s * 0.7, s * 0.7));
        p.drawLine(QPointF(s * 0.7, s * 0.3), QPointF(s * 0.3, s * 0.7));
    } else if (name.startsWith(QLatin1String("check_selected"))) {
        p.setBrush(kBlue);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(1, 1, s - 2, s - 2), 3, 3);
        p.setPen(QPen(Qt::white, w * 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.25, s * 0.5), QPointF(s * 0.45, s * 0.7));
        p.drawLine(QPointF(s * 0.45, s * 0.7), QPointF(s * 0.78, s * 0.3));
    } else if (name.startsWith(QLatin1String("check_"))) {
        p.drawRoundedRect(QRectF(1, 1, s - 2, s - 2), 3, 3);
    } else if (name.startsWith(QLatin1String("home_1"))) { // a screen
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.15, s * 0.8, s * 0.55), 2, 2);
        p.drawLine(QPointF(s * 0.35, s * 0.88), QPointF(s * 0.65, s * 0.88));
    } else if (name.startsWith(QLatin1String("home_2"))) { // a list
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(s * 0.15, s * (0.25 + 0.25 * i)), QPointF(s * 0.85, s * (0.25 + 0.25 * i)));
    } else if (name.startsWith(QLatin1String("home_3"))) { // a gear
        p.drawEllipse(QPointF(s / 2.0, s / 2.0), s * 0.3, s * 0.3);
        p.drawEllipse(QPointF(s / 2.0, s / 2.0), s * 0.1, s * 0.1);
    } else if (name.startsWith(QLatin1String("home_left"))) { // a chevron
        p.drawLine(QPointF(s * 0.4, s * 0.25), QPointF(s * 0.65, s * 0.5));
        p.drawLine(QPointF(s * 0.65, s * 0.5), QPointF(s * 0.4, s * 0.75));
    } else if (name.startsWith(QLatin1String("wechat"))) {
        p.setBrush(QColor(0xFF07C160));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0, s * 0.1, s * 0.7, s * 0.6));
        p.drawEllipse(QRectF(s * 0.35, s * 0.35, s * 0.65, s * 0.55));
    } else if (name.startsWith(QLatin1String("alert_icon"))) {
        p.setBrush(QColor(0xFFFF9800));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0, 0, s, s));
        p.setPen(QPen(Qt::white, w * 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s / 2.0, s * 0.25), QPointF(s / 2.0, s * 0.55));
        p.drawPoint(QPointF(s / 2.0, s * 0.75));
    } else if (name.startsWith(QLatin1String("home_page_icon"))) {
        p.end();
        return QIcon(QStringLiteral(":/assets/app_icon.svg")).pixmap(size, size);
    } else {
        p.drawEllipse(QRectF(w, w, s - 2 * w, s - 2 * w));
    }
    return pm;
}
