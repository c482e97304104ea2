/*
 * Gives the pixmap for an asset name at a square size. It uses the resource under :/assets/ if it
 * exists, else its .svg twin, else a simple icon drawn here and chosen by a prefix of the name.
 * The drawn icons share one stroke whose width grows with the size and whose colour is blue for
 * names that mark an active state and grey otherwise. A few icons set their own fixed colours, and
 * a name that matches no prefix gets a plain circle.
 */
#include "asset_pixmap.h"

#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kBlue(0xFF0070FF);
const QColor kGrey(0xFF8A8A8A);

// Draws an eye as two quadratic curves joined at the left and right edges, with a filled pupil of
// radius s/7 at the centre; crossed adds a diagonal from bottom left to top right. For s = 20 the
// pen is 2.5 wide and the control points sit at y = -3.3 and 23.3.
void drawEye(QPainter& p, int s, const QColor& c, bool crossed)
{
    p.setPen(QPen(c, s / 10.0 + 0.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath eye;
    eye.moveTo(1, s / 2.0);
    eye.quadTo(s / 2.0, -s / 6.0, s - 1, s / 2.0);
    eye.quadTo(s / 2.0, s + s / 6.0, 1, s / 2.0);
    p.drawPath(eye);
    // The brush is set only after the outline, so the eye shape stays unfilled while the pupil is
    // filled.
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
    // Every .png in the name becomes .svg, so a.png is looked up as a.svg; a name without .png
    // checks the same missing file again and falls through to drawing.
    const QString svg = QStringLiteral(":/assets/") + QString(name).replace(QStringLiteral(".png"), QStringLiteral(".svg"));
    if (QFile::exists(svg))
        return QIcon(svg).pixmap(size, size);

    // From here the icon is drawn on a transparent square of the requested size, with
    // antialiasing.
    const int s = size;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Active names are those containing selected, hightlight or check_high, or ending in
    // close1.png.
    const bool hot = name.contains(QLatin1String("selected")) || name.contains(QLatin1String("hightlight"))
        || name.endsWith(QLatin1String("close1.png")) || name.contains(QLatin1String("check_high"));
    const QColor c = hot ? kBlue : kGrey;
    // The stroke is a tenth of the size but at least 1 wide: 24 gives 2.4 and 8 gives 1.
    const qreal w = std::max(1.0, s / 10.0);
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // Prefixes are tested in order and the first match wins, so check_selected has to come before
    // check_, which would otherwise catch it.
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
    } else if (name.startsWith(QLatin1String("device_pc")) || name.startsWith(QLatin1String("device_mac"))
               || name.startsWith(QLatin1String("device_unknown"))) {
        // A device: blue while online, grey ("_1") while not; a Windows
        // screen is square, a Mac's has a notch of a stand, an unknown one
        // a question mark.
        const bool online = !name.endsWith(QLatin1String("_1.png"));
        // Offline names end in _1.png, so device_pc_1.png is grey and device_pc.png is blue; the
        // active-state colour is not used for devices.
        const QColor body = online ? kBlue : QColor(0xFFBBBBBB);
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        // The screen, then the neck and base of the stand beneath it, all filled with the body
        // colour.
        p.drawRoundedRect(QRectF(s * 0.08, s * 0.14, s * 0.84, s * 0.56), s * 0.06, s * 0.06);
        p.drawRect(QRectF(s * 0.44, s * 0.7, s * 0.12, s * 0.12));
        p.drawRoundedRect(QRectF(s * 0.28, s * 0.8, s * 0.44, s * 0.07), 1, 1);
        p.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        if (name.startsWith(QLatin1String("device_pc"))) {
            p.drawLine(QPointF(s * 0.5, s * 0.24), QPointF(s * 0.5, s * 0.6));
            p.drawLine(QPointF(s * 0.26, s * 0.42), QPointF(s * 0.74, s * 0.42));
        } else if (name.startsWith(QLatin1String("device_mac"))) {
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(s * 0.5, s * 0.44), s * 0.1, s * 0.12);
        } else {
            QFont f = p.font();
            // The question mark is 40% of the size in pixels but at least 6: s = 30 gives 12, and
            // s = 10 gives 6.
            f.setPixelSize(std::max(6, int(s * 0.4)));
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(s * 0.08, s * 0.14, s * 0.84, s * 0.56), Qt::AlignCenter, QStringLiteral("?"));
        }
    } else if (name.startsWith(QLatin1String("device_info"))) { // an "i" in a circle
        p.drawEllipse(QRectF(w, w, s - 2 * w, s - 2 * w));
        p.drawLine(QPointF(s / 2.0, s * 0.45), QPointF(s / 2.0, s * 0.72));
        p.drawPoint(QPointF(s / 2.0, s * 0.3));
    } else if (name.startsWith(QLatin1String("device_menu"))) {
        // The connect buttons: a screen (remote control) or two files
        // (file transfer) on a blue tile.
        p.setPen(Qt::NoPen);
        // Only device_menu1 names get the blue tile and the screen; any other device_menu name
        // gets the other colour and the pair of files.
        p.setBrush(name.startsWith(QLatin1String("device_menu1")) ? kBlue : QColor(0xFF00B578));
        p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.22, s * 0.22);
        // The white stroke is s/16 wide but at least 1.5: 32 gives 2 and 16 gives 1.5.
        p.setPen(QPen(Qt::white, std::max(1.5, s / 16.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (name.startsWith(QLatin1String("device_menu1"))) {
            p.drawRoundedRect(QRectF(s * 0.22, s * 0.26, s * 0.56, s * 0.36), 2, 2);
            p.drawLine(QPointF(s * 0.38, s * 0.75), QPointF(s * 0.62, s * 0.75));
        } else {
            // The second rectangle is shifted 0.2 s right and 0.14 s down, so the two overlap.
            p.drawRect(QRectF(s * 0.24, s * 0.22, s * 0.32, s * 0.42));
            p.drawRect(QRectF(s * 0.44, s * 0.36, s * 0.32, s * 0.42));
        }
    } else if (name.startsWith(QLatin1String("searchIcon"))) { // a magnifier
        p.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.56, s * 0.56));
        p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s * 0.9, s * 0.9));
    } else if (name.startsWith(QLatin1String("searchEmpty"))) { // a large grey magnifier over a sheet
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFFF0F2F5));
        p.drawEllipse(QRectF(s * 0.05, s * 0.05, s * 0.9, s * 0.9));
        // The sheet and magnifier share one pen of s/24 but at least 2 wide; the white brush fills
        // the sheet, and the lens is drawn unfilled.
        p.setPen(QPen(QColor(0xFFC4CAD3), std::max(2.0, s / 24.0), Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(s * 0.3, s * 0.22, s * 0.34, s * 0.44), 3, 3);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.46, s * 0.46, s * 0.22, s * 0.22));
        p.drawLine(QPointF(s * 0.65, s * 0.65), QPointF(s * 0.76, s * 0.76));
    } else if (name.startsWith(QLatin1String("delete_red"))) { // a red waste bin
        // The bin sets its own stroke colour, so it is red even for names that count as active.
        p.setPen(QPen(QColor(0xFFFF4D4F), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(s * 0.15, s * 0.25), QPointF(s * 0.85, s * 0.25));
        p.drawLine(QPointF(s * 0.4, s * 0.12), QPointF(s * 0.6, s * 0.12));
        p.drawRoundedRect(QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.62), 2, 2);
        p.drawLine(QPointF(s * 0.42, s * 0.4), QPointF(s * 0.42, s * 0.75));
        p.drawLine(QPointF(s * 0.58, s * 0.4), QPointF(s * 0.58, s * 0.75));
    } else if (name.startsWith(QLatin1String("home_page_icon"))) {
        // The painter on pm is ended and pm is dropped; the resource app_icon.svg at the requested
        // size is returned instead.
        p.end();
        return QIcon(QStringLiteral(":/assets/app_icon.svg")).pixmap(size, size);
    } else {
        // The circle is inset by the stroke width, so the pen stays inside the square.
        p.drawEllipse(QRectF(w, w, s - 2 * w, s - 2 * w));
    }
    return pm;
}
