/*
 * Stacks the underlying view at the bottom of the overlay and a transparent middle layer above it.
 * The middle layer is visible only while the shared state's middleBlocked value is true. While
 * visible, it swallows pointer presses, releases, double clicks and wheel events, and reports each
 * press to the state. A subscription keeps its visibility in step with the state, and resizes keep
 * both children filling the overlay.
 */
#include "blockable_overlay.h"

#include "blockable_overlay_state.h"

#include <QMouseEvent>

namespace {

// Transparent, yet it takes every press while shown.
class MiddleLayer : public QWidget {
public:
    // The state is held weakly, so a press after the state is gone is still swallowed but reported
    // to no one.
    MiddleLayer(std::weak_ptr<BlockableOverlayState> state, QWidget* parent) :
        QWidget(parent), state_(std::move(state))
    {
        setObjectName(QStringLiteral("middleLayer"));
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        e->accept();
        if (const auto s = state_.lock())
            s->middleBlockedClicked();
    }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

private:
    std::weak_ptr<BlockableOverlayState> state_;
};

} // namespace

BlockableOverlay::BlockableOverlay(QWidget* underlying, std::shared_ptr<BlockableOverlayState> state, QWidget* parent) :
    QWidget(parent), underlying_(underlying), state_(std::move(state))
{
    if (!state_)
        state_ = std::make_shared<BlockableOverlayState>();
    if (underlying_) {
        underlying_->setParent(this);
        underlying_->show();
    }
    // Created after the underlying view is reparented, so as the later sibling it stacks above
    // that view.
    middle_ = new MiddleLayer(state_, this);
    state_->attach(this);
    subscription_ = rx::Subscription<bool>(state_->middleBlocked, [this](bool blocked) { applyBlocked(blocked); });
    // Sets the starting visibility and geometry from the state's current value.
    applyBlocked(state_->middleBlocked());
}

BlockableOverlay::~BlockableOverlay() = default;

void BlockableOverlay::applyBlocked(bool blocked)
{
    // The geometry is set here too, so a layer shown before any resize still covers the whole
    // overlay.
    middle_->setGeometry(rect());
    middle_->setVisible(blocked);
}

void BlockableOverlay::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (underlying_)
        underlying_->setGeometry(rect());
    middle_->setGeometry(rect());
}
