#include "image_paint.h"

#include "cpu_texture_renderer.h"
#include "cursor_paint.h"
#include "detached_task.h"
#include "ffi.h"
#include "image_painter.h"
#include "predefined_cursor.h"
#include "qt_custom_cursors.h"
#include "qt_model_timers.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

constexpr int wheelThrottleMs = 50;
constexpr int wheelSpeedUp = 5;

} // namespace

ImagePaint::ImagePaint(std::shared_ptr<FFI> ffi, Options options, QWidget* parent) :
    QWidget(parent), ffi_(ffi), options_(std::move(options)), hBar_(new QScrollBar(Qt::Horizontal, this)), vBar_(new QScrollBar(Qt::Vertical, this))
{
    if (!options_.zoomCursor)
        options_.zoomCursor = std::make_shared<rx::RxBool>(false);
    if (!options_.keyboardEnabled)
        options_.keyboardEnabled = std::make_shared<rx::RxBool>(true);
    if (!options_.remoteCursorMoved)
        options_.remoteCursorMoved = std::make_shared<rx::RxBool>(false);
    if (!options_.clock)
        options_.clock = std::make_shared<QtModelTimers>();
    keyboardSub_ = rx::Subscription<bool>(*options_.keyboardEnabled, [this](bool) { updateCursor(); });
    movedSub_ = rx::Subscription<bool>(*options_.remoteCursorMoved, [this](bool) {
        updateCursor();
        if (options_.showRemoteCursor)
            update();
    });
    zoomSub_ = rx::Subscription<bool>(*options_.zoomCursor, [this](bool) { updateCursor(); });
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Grey bars that are not permanently shown: only while the picture
    // overflows in scroll-bar mode.
    for (QScrollBar* bar : {hBar_, vBar_}) {
        bar->setStyleSheet(QStringLiteral("QScrollBar { background: transparent; } QScrollBar::handle { background: #9e9e9e; }"));
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            updateScrollPercent();
            update();
        });
    }
    connect(ffi->imageModel.get(), &ImageModel::changed, this, [this] { update(); });
    connect(ffi->canvasModel.get(), &CanvasModel::changed, this, &ImagePaint::onModelChanged);
    connect(ffi->cursorModel.get(), &CursorModel::changed, this, [this] {
        updateCursor();
        if (options_.showRemoteCursor)
            update();
    });
    if (options_.textures && options_.textureId) {
        // The texture may come after the view: each new one repaints it.
        auto follow = [this](int id) {
            if (CpuTextureSink* sink = options_.textures->sink(id))
                connect(
                    sink, &CpuTextureSink::frameWritten, this, [this] { update(); }, Qt::QueuedConnection);
            update();
        };
        textureListener_ = options_.textureId->listen(follow);
        follow(options_.textureId->value());
    }
}

ImagePaint::~ImagePaint()
{
    if (options_.textureId && textureListener_)
        options_.textureId->unlisten(textureListener_);
}

bool ImagePaint::scrollBarMode() const
{
    const auto ffi = ffi_.lock();
    return ffi && ffi->canvasModel->imageExceedsView() && ffi->canvasModel->scrollStyle() == ScrollStyle::scrollbar;
}

QSizeF ImagePaint::pictureSize() const
{
    const auto ffi = ffi_.lock();
    if (!ffi)
        return {};
    const CanvasModel& c = *ffi->canvasModel;
    return QSizeF(c.getDisplayWidth() * c.scale(), c.getDisplayHeight() * c.scale());
}

QPointF ImagePaint::scrollBarOrigin() const
{
    // Centred along a side the picture does not fill, scrolled along one it
    // overflows.
    const QSizeF picture = pictureSize();
    const double ox = picture.width() <= width() ? std::trunc((width() - picture.width()) / 2) : -hBar_->value();
    const double oy = picture.height() <= height() ? std::trunc((height() - picture.height()) / 2) : -vBar_->value();
    return QPointF(ox, oy);
}

bool ImagePaint::onPicture(QPointF local) const
{
    if (!scrollBarMode())
        return true;
    return QRectF(scrollBarOrigin(), pictureSize()).contains(local);
}

void ImagePaint::onModelChanged()
{
    layoutScrollBars();
    updateCursor();
    update();
}

void ImagePaint::layoutScrollBars()
{
    const bool on = scrollBarMode();
    const QSizeF picture = pictureSize();
    const int w = width();
    const int h = height();
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool scrollX = on && picture.width() > w;
    const bool scrollY = on && picture.height() > h;
    hBar_->setVisible(scrollX);
    vBar_->setVisible(scrollY);
    if (scrollX) {
        hBar_->setGeometry(0, h - thickness, w - (scrollY ? thickness : 0), thickness);
        hBar_->setPageStep(w);
        hBar_->setRange(0, int(picture.width()) - w);
    }
    if (scrollY) {
        vBar_->setGeometry(w - thickness, 0, thickness, h - (scrollX ? thickness : 0));
        vBar_->setPageStep(h);
        vBar_->setRange(0, int(picture.height()) - h);
    }
    updateScrollPercent();
}

void ImagePaint::updateScrollPercent()
{
    const auto ffi = ffi_.lock();
    if (!ffi)
        return;
    // The part scrolled past, of the whole extent.
    const QSizeF picture = pictureSize();
    const double fx = hBar_->isVisible() && picture.width() > 0 ? hBar_->value() / picture.width() : 0.0;
    const double fy = vBar_->isVisible() && picture.height() > 0 ? vBar_->value() / picture.height() : 0.0;
    ffi->canvasModel->setScrollPercent(fx, fy);
}

void ImagePaint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Window);
    // Only what the frame leaves uncovered is filled: at 4K the fill under
    // a frame that covers the widget costs nearly as much as the frame.
    auto fillAround = [&](const QRect& covered) {
        if (covered.contains(rect()))
            return;
        if (covered.isEmpty()) {
            painter.fillRect(rect(), background);
            return;
        }
        for (const QRect& r : QRegion(rect()).subtracted(QRegion(covered)))
            painter.fillRect(r, background);
    };
    const auto ffi = ffi_.lock();
    if (!ffi) {
        fillAround({});
        return;
    }
    const CanvasModel& c = *ffi->canvasModel;
    const double s = c.scale();
    if (s <= 0) {
        fillAround({});
        return;
    }

    auto draw = [&](const QImage& frame) {
        if (scrollBarMode()) {
            const QPointF origin = scrollBarOrigin();
            const double ox = origin.x();
            const double oy = origin.y();
            const ImagePainter p {&frame, 0, 0, s};
            fillAround(p.coveredRect().translated(int(ox), int(oy)));
            painter.translate(ox, oy);
            p.paint(painter);
            painter.translate(-ox, -oy);
        } else if (c.size().width() > 0 && c.size().height() > 0) {
            const ImagePainter p {&frame, c.x() / s, c.y() / s, s};
            fillAround(p.coveredRect());
            p.paint(painter);
        } else {
            fillAround({});
        }
    };
    bool drawn = false;
    if (ffi->useTextureRender() && options_.textures && options_.textureId) {
        if (CpuTextureSink* sink = options_.textures->sink(options_.textureId->value())) {
            sink->withFrame(draw);
            drawn = true;
        }
    } else if (ffi->imageModel->hasImage()) {
        draw(ffi->imageModel->image());
        drawn = true;
    }
    if (!drawn)
        fillAround({});
    if (options_.showRemoteCursor && options_.remoteCursorMoved->value())
        CursorPaint::paint(painter, *ffi, options_.zoomCursor->value());
}

void ImagePaint::resizeEvent(QResizeEvent*)
{
    layoutScrollBars();
    // The picture is fitted again on the next turn, once the layout holds.
    if (layoutQueued_)
        return;
    layoutQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        layoutQueued_ = false;
        if (const auto ffi = ffi_.lock())
            runDetached(ffi->canvasModel->updateViewStyle(), "updateViewStyle");
    });
}

void ImagePaint::wheelEvent(QWheelEvent* event)
{
    // Over the picture the wheel is the peer's; over the bands beside it it
    // scrolls the picture, one turn per 50 ms, five times as far, eased out.
    if (!scrollBarMode() || onPicture(event->position())) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint delta = event->angleDelta();
    QScrollBar* bar = (delta.x() != 0 && hBar_->isVisible()) || !vBar_->isVisible() ? hBar_ : vBar_;
    if (!bar->isVisible())
        return;
    // A turn within 50 ms of the last scroll is dropped, amount and all:
    // kept, it would come on top of a later turn, long after the user
    // turned the wheel.
    const qint64 now = options_.clock->nowMs();
    // A clock set back counts as the throttle's time gone by.
    if (lastWheelMs_ && now >= *lastWheelMs_ && now - *lastWheelMs_ < wheelThrottleMs)
        return;
    // High-resolution wheels and touchpads turn by parts of a notch (120):
    // what is left below a pixel adds up with the next turns instead of
    // each rounding to nothing.
    const int turn = delta.x() != 0 ? delta.x() : delta.y();
    double& pending = bar == hBar_ ? wheelPending_.rx() : wheelPending_.ry();
    pending += -turn * double(bar->singleStep() * 3 * wheelSpeedUp) / 120.0;
    const int step = int(std::trunc(pending));
    if (step == 0)
        return;
    pending -= step;
    lastWheelMs_ = now;
    if (!wheelAnimation_)
        wheelAnimation_ = new QPropertyAnimation(this);
    // From where the last turn's scroll is going, when it is still under
    // way: each turn moves the bar by its own amount.
    const bool underWay = wheelAnimation_->state() == QAbstractAnimation::Running && wheelAnimation_->targetObject() == bar;
    const int from = underWay ? wheelAnimation_->endValue().toInt() : bar->value();
    wheelAnimation_->stop();
    wheelAnimation_->setTargetObject(bar);
    wheelAnimation_->setPropertyName("value");
    wheelAnimation_->setDuration(wheelThrottleMs);
    wheelAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    wheelAnimation_->setStartValue(bar->value());
    wheelAnimation_->setEndValue(qBound(bar->minimum(), from + step, bar->maximum()));
    wheelAnimation_->start();
}

void ImagePaint::enterEvent(QEvent*)
{
    cursorOverImage.set(true);
    updateCursor();
}

void ImagePaint::leaveEvent(QEvent*)
{
    cursorOverImage.set(false);
    updateCursor();
}

void ImagePaint::updateCursor()
{
    const auto ffi = ffi_.lock();
    if (!ffi || !cursorOverImage()) {
        unsetCursor();
        return;
    }
    if (ffi->canvasModel->cursorEmbedded()) {
        setCursor(Qt::BlankCursor);
        return;
    }
    const CanvasModel& c = *ffi->canvasModel;
    const double scale = options_.zoomCursor->value() && c.currentViewStyle().style == QLatin1String("adaptive")
        ? c.scale() * c.devicePixelRatio()
        : 1.0;
    CursorData* data = nullptr;
    if (options_.keyboardEnabled->value()) {
        if (options_.remoteCursorMoved->value()) {
            lastRemoteCursorMoved_ = true;
            setCursor(Qt::BlankCursor);
            return;
        }
        lastRemoteCursorMoved_ = false;
        data = ffi->cursorModel->currentDataPtr();
        if (!data && PredefinedCursor::preDefaultCursor().data)
            data = &*PredefinedCursor::preDefaultCursor().data;
    } else if (PredefinedCursor::preForbiddenCursor().data) {
        data = &*PredefinedCursor::preForbiddenCursor().data;
    }
    if (!data || !options_.cursors) {
        unsetCursor();
        return;
    }
    const QString key = ffi->cursorModel->registerCursor(*data, scale);
    if (const auto cursor = options_.cursors->cursor(key))
        setCursor(*cursor);
    else
        unsetCursor();
}
