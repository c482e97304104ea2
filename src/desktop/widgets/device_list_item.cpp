/*
 * One selectable device row, 50 pixels high, with an image and an elided name; hover and selection
 * set its background through a style sheet rebuilt by refresh. A press records whether only the
 * secondary button was down. The release then either fires the click callback or, after such a
 * secondary press, stores the window position and passes it to the pop-up callback.
 */
#include "device_list_item.h"

#include "asset_pixmap.h"
#include "device_list_model.h"
#include "plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

DeviceListItem::DeviceListItem(const Peer& peer, bool selected, std::function<void()> onClick,
                               std::function<void(QPoint)> onPopUp, QWidget* parent) :
    QFrame(parent),
    peer_(peer), selected_(selected), onClick_(std::move(onClick)), onPopUp_(std::move(onPopUp))
{
    setObjectName(QStringLiteral("deviceRow"));
    setFixedHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("deviceIcon"));
    const QString image = DeviceListModel::imgName(peer);
    icon->setProperty("asset", image);
    // Only the part after the first '/' names the asset: "a/b.png" loads "b.png", and a name with
    // no '/' is used whole, since indexOf gives -1.
    icon->setPixmap(assetPixmap(image.mid(image.indexOf(QLatin1Char('/')) + 1), 28));
    icon->setFixedSize(28, 28);
    row->addWidget(icon);
    auto* name = new QLabel(this);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("deviceName"));
    const QString text = DeviceListModel::rowName(peer);
    name->setText(name->fontMetrics().elidedText(text, Qt::ElideRight, 270));
    // The tooltip is set only when the name was cut to fit 270 pixels.
    name->setToolTip(text != name->text() ? PlainText::toolTip(text) : QString());
    name->setMaximumWidth(270);
    row->addWidget(name);
    row->addStretch();
    refresh();
}

void DeviceListItem::refresh()
{
    // Hover lights the row more strongly than the selection does.
    const char* background = hovered_ ? "#DCE9FF" : (selected_ ? "#EEF4FF" : "transparent");
    setStyleSheet(QStringLiteral("#deviceRow { background: %1; }").arg(QLatin1String(background)));
}

void DeviceListItem::enterEvent(QEvent*)
{
    hovered_ = true;
    refresh();
}

void DeviceListItem::leaveEvent(QEvent*)
{
    hovered_ = false;
    refresh();
}

void DeviceListItem::mousePressEvent(QMouseEvent* e)
{
    // Only the secondary button alone opens the menu: with the primary one
    // held as well the press is neither a click nor a right click.
    secondaryButtonDown_ = e->source() == Qt::MouseEventNotSynthesized && e->buttons() == Qt::RightButton;
    e->accept();
}

void DeviceListItem::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs the primary button released with none still held and the pointer still inside
    // the row; dragging out of the row cancels it.
    if (e->button() == Qt::LeftButton && e->buttons() == Qt::NoButton && rect().contains(e->pos())) {
        if (onClick_)
            onClick_();
        return;
    }
    if (e->button() == Qt::RightButton && secondaryButtonDown_) {
        // Kept in window coordinates, the ones the menu is placed in.
        popUpPosition_ = mapTo(window(), e->pos());
        if (onPopUp_)
            onPopUp_(*popUpPosition_);
    }
}
