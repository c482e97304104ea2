/*
 * Builds the content of the floating mobile action bar. The bar is a translucent rounded box that
 * reports each drag step to the Draggable's panUpdate, and it holds a row of four painted icon
 * buttons with a divider before the last. The constructor gives build a callback into panUpdate,
 * then installs the returned box with setContent. A button runs its Actions callback only when a
 * left press is released inside it. Because the button takes its own mouse events, a press that
 * starts on a button never reaches the box and so never drags the bar.
 */
#include "draggable_mobile_actions.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Chooses which shape paintEvent draws; build gives each of the four buttons one value.
enum class MobileGlyph { back,
                         home,
                         recent,
                         hide };

// A white icon button with a round splash of radius 20 while pressed or
// hovered.
class MobileActionButton : public QWidget {
public:
    // The fixed 40 by 40 size is exactly the splash's diameter. WA_Hover makes Qt repaint on enter
    // and leave, so the underMouse check in paintEvent shows or clears the lighter splash.
    MobileActionButton(MobileGlyph glyph, QString name, std::function<void()> onPressed) :
        glyph_(glyph), onPressed_(std::move(onPressed))
    {
        setObjectName(name);
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        // A held button gets alpha 70 and a merely hovered one 35, so pressing visibly darkens the
        // hover splash into a brighter one.
        if (pressed_ || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, pressed_ ? 70 : 35));
            p.drawEllipse(c, 20, 20);
        }
        QPen pen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Every glyph is drawn around the centre c and reaches about 7 px each way. For example,
        // back is a 14 px shaft from c.x-7 to c.x+7, with a head whose two tips sit at c.x-1, 6 px
        // above and below.
        switch (glyph_) {
        case MobileGlyph::back: {
            p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
            p.drawPolyline(QPolygonF({QPointF(c.x() - 1, c.y() - 6), QPointF(c.x() - 7, c.y()), QPointF(c.x() - 1, c.y() + 6)}));
            break;
        }
        // The second moveTo starts a new subpath, so the roof (up to c.y-8) and the 10 px wide
        // walls (c.y-3 to c.y+7) are stroked as separate lines that do not join.
        case MobileGlyph::home: {
            QPainterPath path;
            path.moveTo(c.x() - 7, c.y() - 1);
            path.lineTo(c.x(), c.y() - 8);
            path.lineTo(c.x() + 7, c.y() - 1);
            path.moveTo(c.x() - 5, c.y() - 3);
            path.lineTo(c.x() - 5, c.y() + 7);
            path.lineTo(c.x() + 5, c.y() + 7);
            path.lineTo(c.x() + 5, c.y() - 3);
            p.drawPath(path);
            break;
        }
        // Filled dots instead of strokes: the pen is turned off and three white dots of radius 2
        // are placed at x offsets -6, 0 and +6.
        case MobileGlyph::recent:
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            for (int i = -1; i <= 1; ++i)
                p.drawEllipse(QPointF(c.x() + 6 * i, c.y()), 2, 2);
            break;
        // A downward arrow: a 14 px shaft whose head tips meet at its bottom end, c.y+7.
        case MobileGlyph::hide:
            p.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() + 7));
            p.drawPolyline(QPolygonF({QPointF(c.x() - 6, c.y() + 1), QPointF(c.x(), c.y() + 7), QPointF(c.x() + 6, c.y() + 1)}));
            break;
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Only a left press arms the tap. Any other button clears it, so a right click never fires
        // the action.
        pressed_ = e->button() == Qt::LeftButton;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A tap needs an armed press and a release inside the widget's rect, so sliding off before
        // letting go cancels it. The splash is cleared and repainted before the callback runs.
        const bool tap = pressed_ && rect().contains(e->pos());
        pressed_ = false;
        update();
        if (tap && onPressed_)
            onPressed_();
    }

private:
    MobileGlyph glyph_;
    std::function<void()> onPressed_;
    bool pressed_ = false;
};

// The bar's face: a box of the accent at 40 % with rounded corners; a drag
// anywhere but on a button moves the bar.
class ActionsBox : public QWidget {
public:
    explicit ActionsBox(Draggable::PanUpdate onPanUpdate) :
        onPanUpdate_(std::move(onPanUpdate)) { }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is taken at full alpha and then set to 0.4, so the box is see-through.
        // Outside the 15 px rounded corners nothing is painted.
        QColor fill = QColor::fromRgba(0xFF0071FF);
        fill.setAlphaF(0.4);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 15, 15);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Global positions are used because the bar moves under the pointer while dragging. A
        // local position would move with the bar, and the measured step would fall toward zero.
        dragging_ = e->button() == Qt::LeftButton;
        last_ = e->globalPos();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!dragging_)
            return;
        // Each move reports only the step since the previous event: global x going from 100 to 104
        // sends (4, 0). A move with no change sends nothing.
        const QPoint delta = e->globalPos() - last_;
        last_ = e->globalPos();
        if (onPanUpdate_ && !delta.isNull())
            onPanUpdate_(QPointF(delta));
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

private:
    Draggable::PanUpdate onPanUpdate_;
    bool dragging_ = false;
    QPoint last_;
};

// The vertical line between the buttons and the hide button.
class ActionsDivider : public QWidget {
public:
    // Two pixels wide; its height comes from the row layout.
    ActionsDivider() { setFixedWidth(2); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor line(Qt::white);
        line.setAlphaF(0.6);
        // Leaves a 10 px gap at the top and bottom. The max(0, …) keeps the rect's height from
        // going negative when the divider is under 20 px tall.
        p.fillRect(QRect(0, 10, 2, std::max(0, height() - 20)), line);
    }
};

} // namespace

DraggableMobileActions::DraggableMobileActions(QPointF position, double width, double height, Actions actions, QWidget* parent) :
    Draggable(false, position, width, height, nullptr, nullptr, parent),
    actions_(std::move(actions))
{
    // Needed so the area outside the box's rounded corners shows what lies below the bar.
    setAttribute(Qt::WA_TranslucentBackground);
    // Box drags are forwarded to the inherited panUpdate; build gets the callback rather than the
    // Draggable itself.
    setContent(build([this](QPointF delta) { panUpdate(delta); }));
}

QWidget* DraggableMobileActions::build(PanUpdate onPanUpdate)
{
    auto* box = new ActionsBox(std::move(onPanUpdate));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Wraps each Actions callback so that an unset std::function does nothing. A button with no
    // action still shows and takes taps.
    const auto call = [](std::function<void()> f) {
        return [f] {
            if (f)
                f();
        };
    };
    // Space around: as much before the first and after the last as half
    // the space between two.
    row->addStretch(1);
    // Object names back, home, recent and hide identify each button.
    row->addWidget(new MobileActionButton(MobileGlyph::back, QStringLiteral("back"), call(actions_.onBackPressed)));
    row->addStretch(2);
    row->addWidget(new MobileActionButton(MobileGlyph::home, QStringLiteral("home"), call(actions_.onHomePressed)));
    row->addStretch(2);
    row->addWidget(new MobileActionButton(MobileGlyph::recent, QStringLiteral("recent"), call(actions_.onRecentPressed)));
    row->addStretch(2);
    // The divider gets the same 2-unit stretches on both sides as the buttons, so it sits evenly
    // between recent and hide.
    row->addWidget(new ActionsDivider);
    row->addStretch(2);
    row->addWidget(new MobileActionButton(MobileGlyph::hide, QStringLiteral("hide"), call(actions_.onHidePressed)));
    row->addStretch(1);
    return box;
}
