/*
 * Draws and handles one pressable menu entry. The constructor fixes the height at 20 and, given a
 * box width, the width. A subscription to the enabled flag calls rebuild(), which swaps the
 * content for one built in the matching style and toggles mouse transparency. Hover and press only
 * set flags, which paintEvent turns into a faint shade; a left release inside after a press runs
 * onPressed.
 */
#include "menu_entry_button_view.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

MenuEntryButtonView::MenuEntryButtonView(MenuEntryButton::ChildBuilder childBuilder, std::shared_ptr<rx::RxBool> enabled,
                                         QMargins padding, std::optional<double> boxWidth, MenuTextStyle enabledStyle,
                                         MenuTextStyle disabledStyle, std::function<void(QWidget*)> onPressed, QWidget* parent) :
    QWidget(parent),
    childBuilder_(std::move(childBuilder)),
    enabled_(std::move(enabled)),
    enabledStyle_(std::move(enabledStyle)),
    disabledStyle_(std::move(disabledStyle)),
    onPressed_(std::move(onPressed))
{
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(padding);
    layout_->setSpacing(0);
    setFixedHeight(20);
    if (boxWidth)
        setFixedWidth(std::max(0, int(std::lround(*boxWidth))));
    setSizePolicy(boxWidth ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (enabled_)
        subscription_ = rx::Subscription<bool>(*enabled_, [this](bool) { rebuild(); });
    rebuild();
}

void MenuEntryButtonView::rebuild()
{
    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    const bool on = active();
    // A disabled entry is no button: its presses reach the row, which
    // closes the menu without running anything.
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    content_ = childBuilder_ ? childBuilder_(on ? enabledStyle_ : disabledStyle_) : nullptr;
    if (content_) {
        // The content never takes mouse events, so presses land on this view.
        content_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout_->addWidget(content_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (!on)
        hover_ = false;
    update();
}

void MenuEntryButtonView::paintEvent(QPaintEvent*)
{
    if (!hover_ && !pressed_)
        return;
    QPainter p(this);
    QColor shade = palette().color(QPalette::WindowText);
    // The shade is the text colour at 12% alpha while pressed and 6% while only hovered.
    shade.setAlphaF(pressed_ ? 0.12 : 0.06);
    p.fillRect(rect(), shade);
}

void MenuEntryButtonView::enterEvent(QEvent*)
{
    hover_ = active();
    update();
}

void MenuEntryButtonView::leaveEvent(QEvent*)
{
    hover_ = false;
    update();
}

void MenuEntryButtonView::mousePressEvent(QMouseEvent* e)
{
    if (!active() || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    pressed_ = true;
    e->accept();
    update();
}

void MenuEntryButtonView::mouseReleaseEvent(QMouseEvent* e)
{
    const bool tap = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->pos());
    pressed_ = false;
    update();
    // The enabled flag is checked again, since it may have changed between press and release.
    if (!tap || !active()) {
        e->ignore();
        return;
    }
    e->accept();
    if (onPressed_) {
        // A copy is called, so the handler stays alive even if running it leads to this view being
        // deleted.
        const auto handler = onPressed_;
        handler(this);
    }
}
