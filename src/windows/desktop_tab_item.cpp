#include "desktop_tab_item.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QToolButton>

#include "dialog_port.h"
#include "plain_text.h"

namespace {

// The icon's shape in one colour of the tab-bar theme.
QPixmap tinted(const QIcon& icon, int size, const QColor& color)
{
    QPixmap pixmap = icon.pixmap(size, size);
    QPainter p(&pixmap);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), color);
    return pixmap;
}

// The close button's cross in one colour. Every tab draws it when it is
// made and again whenever it is selected or left, so it is kept.
QIcon closeIcon(const QColor& color)
{
    const QString key = QStringLiteral("tabCloseIcon:%1").arg(color.rgba());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = tinted(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton), 18, color);
        QPixmapCache::insert(key, pixmap);
    }
    return QIcon(pixmap);
}

} // namespace

QIcon tabIcon(const QString& name, bool selected)
{
    QStyle* s = QApplication::style();
    QIcon icon;
    if (name.startsWith(QLatin1String("home")))
        icon = s->standardIcon(QStyle::SP_DirHomeIcon);
    else if (name.startsWith(QLatin1String("desktop_windows")))
        icon = s->standardIcon(QStyle::SP_ComputerIcon);
    else if (name.startsWith(QLatin1String("file_copy")))
        icon = s->standardIcon(QStyle::SP_FileIcon);
    else if (name.startsWith(QLatin1String("forward")))
        icon = s->standardIcon(QStyle::SP_ArrowForward);
    else
        icon = s->standardIcon(QStyle::SP_FileIcon);
    if (selected)
        return icon;
    // Unselected tabs show the icon dimmed, as an outlined variant would.
    return QIcon(icon.pixmap(18, 18, QIcon::Disabled));
}

DesktopTabItem::DesktopTabItem(Config config, QWidget* parent) :
    QWidget(parent), c_(std::move(config))
{
    setFixedHeight(28);
    setAttribute(Qt::WA_Hover);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 0, 0, 0);
    outer->setSpacing(0);

    // Made inside the tab: shown while it had no parent, it would be a
    // window of its own until a layout took it.
    auto* iconView = new QLabel(this);
    iconView_ = iconView;
    const bool showIcon = !c_.selectedIcon.isEmpty() && !c_.unselectedIcon.isEmpty();
    iconView->setContentsMargins(0, 0, 5, 0);
    iconView->setVisible(showIcon);

    labelView_ = new QLabel;
    labelView_->setObjectName(QStringLiteral("tabLabel"));
    labelView_->setTextFormat(Qt::PlainText); // labels are peer names and aliases
    labelView_->setAlignment(Qt::AlignCenter);
    labelView_->setMaximumWidth(int(c_.maxLabelWidth));
    applySelection();

    if (c_.tabBuilder) {
        content_ = c_.tabBuilder(c_.key, iconView, labelView_);
        outer->addWidget(content_);
    } else {
        outer->addWidget(iconView);
        outer->addWidget(labelView_);
    }

    outer->addSpacing(10);
    if (c_.closable) {
        // Only a closable tab has the button: a strip of many tabs that
        // cannot be closed (the connection manager's clients) makes none.
        close_ = new QToolButton;
        close_->setObjectName(QStringLiteral("tabCloseButton"));
        close_->setAutoRaise(true);
        close_->setFixedSize(18, 18);
        close_->setIcon(closeIcon(isSelected() ? c_.theme.selectedIconColor : c_.theme.unSelectedIconColor));
        close_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 9px; } QToolButton:hover { background: %1; }")
                                  .arg(c_.theme.closeHoverColor.name(QColor::HexArgb)));
        outer->addWidget(close_);
        QObject::connect(close_, &QToolButton::clicked, this, [this] {
            if (c_.onClose)
                c_.onClose();
        });
    }
    outer->addSpacing(5);

    divider_ = new QWidget;
    divider_->setFixedWidth(1);
    // Filled from the palette: a style sheet of its own per tab costs a
    // style of its own per tab.
    divider_->setAutoFillBackground(true);
    QPalette dividerPalette = divider_->palette();
    dividerPalette.setColor(QPalette::Window, c_.theme.dividerColor);
    divider_->setPalette(dividerPalette);
    divider_->setContentsMargins(0, 10, 0, 10);
    auto* dividerBox = new QVBoxLayout;
    dividerBox->setContentsMargins(0, 10, 0, 10);
    dividerBox->addWidget(divider_);
    outer->addLayout(dividerBox);
    divider_->setVisible(!c_.dividerHidden);

    if (c_.label)
        labelSub_ = rx::Subscription<QString>(*c_.label, [this](const QString&) { refresh(); });
    refresh();
}

void DesktopTabItem::applySelection()
{
    const bool selected = isSelected();
    if (!c_.selectedIcon.isEmpty() && !c_.unselectedIcon.isEmpty())
        iconView_->setPixmap(tinted(tabIcon(selected ? c_.selectedIcon : c_.unselectedIcon, selected), 18,
                                    selected ? c_.theme.selectedTabIconColor : c_.theme.unSelectedTabIconColor));
    QPalette pal = labelView_->palette();
    pal.setColor(QPalette::WindowText, selected ? c_.theme.selectedTextColor : c_.theme.unSelectedTextColor);
    labelView_->setPalette(pal);
    if (close_)
        close_->setIcon(closeIcon(selected ? c_.theme.selectedIconColor : c_.theme.unSelectedIconColor));
}

void DesktopTabItem::setPlacement(int index, int selected, bool dividerHidden)
{
    const bool wasSelected = isSelected();
    c_.index = index;
    c_.selected = selected;
    divider_->setVisible(!dividerHidden);
    if (wasSelected != isSelected()) {
        applySelection();
        update();
    }
}

QString DesktopTabItem::labelText() const
{
    return labelView_->toolTip().isEmpty() ? labelView_->text() : labelView_->toolTip();
}

bool DesktopTabItem::closeButtonShown() const
{
    return hover_ && c_.closable;
}

void DesktopTabItem::refresh()
{
    const QString text = dialogTr(c_.label ? c_.label->value() : QString());
    const QFontMetrics fm(labelView_->font());
    const QString shown = fm.elidedText(text, Qt::ElideRight, int(c_.maxLabelWidth));
    labelView_->setText(shown);
    labelView_->setToolTip(shown == text ? QString() : PlainText::toolTip(text));
    if (close_)
        close_->setVisible(closeButtonShown());
    update();
}

void DesktopTabItem::setLabel(const QString& label)
{
    if (c_.label && c_.label->value() == label)
        return;
    // A label of its own: one handed in may be shared with other views.
    labelSub_.reset();
    c_.label = std::make_shared<rx::Observable<QString>>(label);
    refresh();
}

void DesktopTabItem::enterEvent(QEvent*)
{
    hover_ = true;
    refresh();
}

void DesktopTabItem::leaveEvent(QEvent*)
{
    hover_ = false;
    refresh();
}

void DesktopTabItem::mousePressEvent(QMouseEvent* e)
{
    e->accept();
}

void DesktopTabItem::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && c_.onTap)
        c_.onTap();
}

void DesktopTabItem::paintEvent(QPaintEvent*)
{
    if (!isSelected())
        return;
    QPainter p(this);
    p.fillRect(rect(), c_.selectedBackground);
    if (c_.selectedBorder)
        p.fillRect(QRect(0, height() - 2, width(), 2), *c_.selectedBorder);
}
