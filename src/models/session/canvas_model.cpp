/*
 * Places a session's picture in its view and pans it. The room is the bound view port minus its
 * tab bar and borders, the display size comes from the FFI's active display, and the scale comes
 * from the core's view style. centre() turns these into the offset x_, y_. moveDesktopMouse needs
 * size_, which updateViewStyle fills; until then it does nothing.
 */
#include "canvas_model.h"

#include "ffi.h"
#include "peer_state.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

CanvasModel::CanvasModel(std::weak_ptr<FFI> parent, QUuid sessionId, std::shared_ptr<SessionCorePort> core) :
    sessionId_(sessionId), parent_(std::move(parent)), core_(std::move(core))
{
}

int CanvasModel::getDisplayWidth() const
{
    const auto p = parent_.lock();
    return p ? p->ffiModel->activeDisplay.width : 1080;
}

int CanvasModel::getDisplayHeight() const
{
    const auto p = parent_.lock();
    return p ? p->ffiModel->activeDisplay.height : 720;
}

bool CanvasModel::cursorEmbedded() const
{
    const auto p = parent_.lock();
    return p ? p->ffiModel->activeDisplay.cursorEmbedded : false;
}

double CanvasModel::leftToEdge() const
{
    return view_ ? view_->windowBorderWidth() : 0.0;
}

double CanvasModel::rightToEdge() const
{
    return leftToEdge();
}

double CanvasModel::bottomToEdge() const
{
    return leftToEdge();
}

double CanvasModel::topToEdge() const
{
    // The tab bar sits above the picture, so the top edge adds it to the border; the other three
    // edges are the border alone.
    return view_ ? view_->tabBarHeight() + view_->windowBorderWidth() : 0.0;
}

QSizeF CanvasModel::viewSize() const
{
    if (!view_)
        return QSizeF(0, 0);
    // Example: a 1000 x 800 view with border 2 and tab bar 30 leaves 996 x 766.
    const QSizeF window = view_->windowSize();
    const double w = window.width() - leftToEdge() - rightToEdge();
    const double h = window.height() - topToEdge() - bottomToEdge();
    return QSizeF(w < 0 ? 0 : w, h < 0 ? 0 : h);
}

void CanvasModel::centre()
{
    // Centres the scaled display in the room; the offset is negative on an axis where the picture
    // is larger. Example: room 1920 x 1080, display 2560 x 1440 at scale 0.5 gives x 320, y 180.
    x_ = (size_.width() - getDisplayWidth() * scale_) / 2;
    y_ = (size_.height() - getDisplayHeight() * scale_) / 2;
}

QCoro::Task<> CanvasModel::updateViewStyle()
{
    // This model belongs to the FFI: after a wait it is only touched when
    // the FFI still exists.
    const std::weak_ptr<FFI> weak = parent_;
    const QUuid sessionId = sessionId_;
    std::optional<QString> style;
    try {
        style = co_await core_->sessionGetViewStyle(sessionId);
    } catch (const std::exception& e) {
        qDebug() << "sessionGetViewStyle:" << e.what();
        co_return;
    }
    const auto p = weak.lock();
    if (!p || !style)
        co_return;

    size_ = viewSize();
    const ViewStyle next {*style, size_.width(), size_.height(), getDisplayWidth(), getDisplayHeight()};
    // The comparison includes the room and display size, so a resized window or display rescales
    // even under the same style name.
    if (next == currentViewStyle_)
        co_return;
    if (next.style != currentViewStyle_.style)
        resetScroll();
    currentViewStyle_ = next;
    scale_ = next.scale();
    devicePixelRatio_ = view_ ? view_->devicePixelRatio() : 1.0;
    if (next.style == QLatin1String("original"))
        scale_ = 1.0 / devicePixelRatio_;
    centre();
    imageExceedsView.set(x_ < 0 || y_ < 0);
    emit changed();
    p->inputModel->refreshMousePos();
}

QCoro::Task<> CanvasModel::updateScrollStyle()
{
    const std::weak_ptr<FFI> weak = parent_;
    std::optional<QString> style;
    try {
        style = co_await core_->sessionGetScrollStyle(sessionId_);
    } catch (const std::exception& e) {
        qDebug() << "sessionGetScrollStyle:" << e.what();
    }
    // A failed query leaves style empty, which falls to scrollauto below.
    if (!weak.lock())
        co_return;
    if (style == QStringLiteral("scrollbar")) {
        scrollStyle_ = ScrollStyle::scrollbar;
        resetScroll();
    } else {
        scrollStyle_ = ScrollStyle::scrollauto;
    }
    emit changed();
}

void CanvasModel::resetOffset()
{
    centre();
    emit changed();
}

void CanvasModel::clear()
{
    x_ = 0;
    y_ = 0;
    scale_ = 1;
}

void CanvasModel::setScrollPercent(double x, double y)
{
    scrollX_ = x;
    scrollY_ = y;
}

void CanvasModel::resetScroll()
{
    scrollX_ = 0;
    scrollY_ = 0;
}

void CanvasModel::moveDesktopMouse(double x, double y)
{
    // Without room (no view style applied yet) there is nothing to pan against.
    if (size_.width() == 0 || size_.height() == 0)
        return;
    const double dw = getDisplayWidth() * scale_;
    const double dh = getDisplayHeight() * scale_;
    // A pointer past the view (over the tab bar, or left fast) pans no
    // further than the picture's edge: never a band of nothing beside it.
    x = qBound(0.0, x, size_.width());
    y = qBound(0.0, y, size_.height());
    double dx = 0;
    double dy = 0;
    // Pans only on an axis where the picture is larger than the room, so the pointer's fraction of
    // the room maps to the same fraction of the picture. Example: room 1000, picture 2000, x_ 0,
    // pointer at 500: dx = 500 - 1000 - 0 = -500; at 1000 the right edges meet.
    if (dw > size_.width())
        dx = x - dw * (x / size_.width()) - x_;
    if (dh > size_.height())
        dy = y - dh * (y / size_.height()) - y_;
    // A non-finite offset would spread into x_ and y_, so the move is logged and dropped.
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        qDebug().nospace() << "moveDesktopMouse: offset is not a number: x " << x << ", y " << y << ", canvas " << x_ << ","
                           << y_ << ", scale " << scale_ << ", display " << getDisplayWidth() << "x" << getDisplayHeight()
                           << ", view " << size_;
        return;
    }
    // Truncated toward zero, so a move under one pixel changes nothing and emits nothing.
    const qint64 ix = qint64(std::trunc(dx));
    const qint64 iy = qint64(std::trunc(dy));
    x_ += ix;
    y_ += iy;
    if (ix != 0 || iy != 0)
        emit changed();

    const auto p = parent_.lock();
    // When the FFI's model reports keyboard(), a local pan marks the remote cursor state kept
    // under id_ as not moved.
    if (p && p->ffiModel->keyboard()) {
        if (auto moved = RemoteCursorMovedState::find(id_))
            moved->set(false);
    }
}

QCoro::Task<> setCanvasConfig(SessionCorePort& core, QUuid sessionId, double xCursor, double yCursor, double xCanvas, double yCanvas, double scale,
                              int currentDisplay)
{
    // Sent as one compact JSON object through the core's UI option call and awaited.
    const QJsonObject record {{QStringLiteral("xCursor"), xCursor}, {QStringLiteral("yCursor"), yCursor}, {QStringLiteral("xCanvas"), xCanvas}, {QStringLiteral("yCanvas"), yCanvas}, {QStringLiteral("scale"), scale}, {QStringLiteral("currentDisplay"), currentDisplay}};
    co_await core.sessionSetUiOption(
        sessionId, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}
