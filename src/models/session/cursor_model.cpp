/*
 * Turns the core's cursor events into the peer's cursor state. cursor_data pictures are checked
 * and cached by id, cursor_id switches to a cached one, and cursor_position moves the remote
 * cursor. Local pointer moves are mapped to remote coordinates through the FFI's canvas scale and
 * offset and handed to its input model. Pictures become platform cursors through the port once per
 * key, and clear() deletes every registered key.
 */
#include "cursor_model.h"

#include "custom_cursor_port.h"
#include "event_values.h"
#include "ffi.h"
#include "peer_state.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <climits>

namespace {

// The picture of a "cursor_data" event, or the reason it is refused.
struct CursorPicture {
    int id = 0;
    double hotX = 0;
    double hotY = 0;
    int width = 0;
    int height = 0;
    QByteArray rgba;
};

// Colors come as a list or as JSON text of an array. Anything else gives an empty list, which the
// count check refuses.
QVariantList colorList(const QVariant& colors)
{
    if (colors.userType() == QMetaType::QVariantList)
        return colors.toList();
    if (colors.userType() == QMetaType::QString) {
        const QJsonDocument doc = QJsonDocument::fromJson(colors.toString().toUtf8());
        if (doc.isArray())
            return doc.array().toVariantList();
    }
    return {};
}

std::optional<CursorPicture> readPicture(const EventMap& event, QString* why)
{
    CursorPicture c;
    const auto id = eventValues::integer(event.value(QStringLiteral("id")));
    const auto hotX = eventValues::real(event.value(QStringLiteral("hotx")));
    const auto hotY = eventValues::real(event.value(QStringLiteral("hoty")));
    const auto w = eventValues::integer(event.value(QStringLiteral("width")));
    const auto h = eventValues::integer(event.value(QStringLiteral("height")));
    // The id is narrowed to int, so values outside its range are refused.
    if (!id || *id < INT_MIN || *id > INT_MAX) {
        *why = QStringLiteral("id is not an integer");
        return std::nullopt;
    }
    if (!hotX || !hotY) {
        *why = QStringLiteral("hot spot is not a number");
        return std::nullopt;
    }
    // With sides of at most 1024, the byte count below stays at or under 4194304.
    if (!w || !h || *w < 1 || *h < 1 || *w > CursorModel::maximumSize || *h > CursorModel::maximumSize) {
        *why = QStringLiteral("size is not between 1 and %1").arg(CursorModel::maximumSize);
        return std::nullopt;
    }
    c.id = int(*id);
    c.hotX = *hotX;
    c.hotY = *hotY;
    c.width = int(*w);
    c.height = int(*h);
    const QVariantList colors = colorList(event.value(QStringLiteral("colors")));
    // Four values per pixel, in RGBA order: a 2 x 3 picture needs 24.
    const qsizetype expected = qsizetype(c.width) * c.height * 4;
    if (colors.size() != expected) {
        *why = QStringLiteral("%1 colors for %2x%3").arg(colors.size()).arg(c.width).arg(c.height);
        return std::nullopt;
    }
    c.rgba.resize(expected);
    for (qsizetype i = 0; i < expected; ++i) {
        const auto v = eventValues::integer(colors.at(i));
        if (!v || *v < 0 || *v > 255) {
            *why = QStringLiteral("color %1 is not a byte").arg(i);
            return std::nullopt;
        }
        c.rgba[int(i)] = char(*v);
    }
    return c;
}

} // namespace

CursorModel::CursorModel(std::weak_ptr<FFI> parent, std::weak_ptr<CustomCursorPort> cursors) :
    parent_(std::move(parent)), cursors_(std::move(cursors))
{
    clock_.start();
    // As if the peer last moved its mouse long before the session.
    lastPeerMouseTime_ = -3000 * 1000;
}

QCoro::Task<> CursorModel::updateCursorData(EventMap event)
{
    QString why;
    const auto picture = readPicture(event, &why);
    if (!picture) {
        qDebug().noquote() << "cursor_data dropped:" << why;
        co_return;
    }
    // The QImage wraps the event's bytes without copying; copy() gives it its own buffer before
    // picture goes away.
    const QImage rgba = QImage(reinterpret_cast<const uchar*>(picture->rgba.constData()), picture->width, picture->height,
                               picture->width * 4, QImage::Format_RGBA8888)
                            .copy();
    image_ = rgba;
    // Stored at scale 1; a later picture with the same id replaces both cache entries.
    currentData_.emplace(id_, picture->id, rgba, 1.0, CursorData::bgraOf(rgba), picture->hotX, picture->hotY, picture->width,
                         picture->height);
    dataCache_.insert(picture->id, *currentData_);
    imageCache_.insert(picture->id, CachedImage {rgba, picture->hotX, picture->hotY});
    hotX_ = picture->hotX;
    hotY_ = picture->hotY;
    emit changed();
}

QCoro::Task<> CursorModel::updateCursorId(EventMap event)
{
    const auto id = eventValues::integer(event.value(QStringLiteral("id")));
    if (!id) {
        qDebug() << "cursor_id dropped: id is not an integer";
        co_return;
    }
    const int key = int(*id);
    // An id without cached data clears currentData_. One without a cached image keeps the old
    // picture and emits nothing.
    if (dataCache_.contains(key))
        currentData_ = dataCache_.value(key);
    else
        currentData_.reset();
    const auto it = imageCache_.constFind(key);
    if (it == imageCache_.constEnd()) {
        qDebug().noquote() << QStringLiteral("WARNING: updateCursorId %1, cache is %2. without notifyListeners()")
                                  .arg(key)
                                  .arg(currentData_ ? QStringLiteral("not null") : QStringLiteral("null"));
        co_return;
    }
    image_ = it->image;
    hotX_ = it->hotX;
    hotY_ = it->hotY;
    emit changed();
}

QCoro::Task<> CursorModel::updateCursorPosition(EventMap event, QString peerId)
{
    const auto x = eventValues::real(event.value(QStringLiteral("x")));
    const auto y = eventValues::real(event.value(QStringLiteral("y")));
    if (!x || !y) {
        qDebug() << "cursor_position dropped: the position is not a number";
        co_return;
    }
    // The first position starts a 2 s window in which positions do not count as the peer's mouse.
    // After it, each position takes control from the local user and stamps the time that keeps
    // isPeerControlProtected true for 1000 ms.
    if (!isConnIn2Secs()) {
        hasMouseControl_ = false;
        lastPeerMouseTime_ = clock_.elapsed();
    }
    x_ = *x;
    y_ = *y;
    if (auto moved = RemoteCursorMovedState::find(peerId))
        moved->set(true);
    emit changed();
}

bool CursorModel::isConnIn2Secs()
{
    if (!firstPositionTime_) {
        firstPositionTime_ = clock_.elapsed();
        return true;
    }
    return clock_.elapsed() - *firstPositionTime_ < 2000;
}

bool CursorModel::isPeerControlProtected() const
{
    return clock_.elapsed() - lastPeerMouseTime_ < 1000;
}

void CursorModel::setClockForTest(qint64 sinceFirstPositionMs, qint64 sincePeerMouseMs)
{
    // Moves both stamps back by the given amounts on the running clock.
    firstPositionTime_ = clock_.elapsed() - sinceFirstPositionMs;
    lastPeerMouseTime_ = clock_.elapsed() - sincePeerMouseMs;
}

double CursorModel::canvasScale() const
{
    const auto p = parent_.lock();
    return p ? p->canvasModel->scale() : 1.0;
}

void CursorModel::updateDisplayOrigin(double x, double y)
{
    displayOriginX_ = x;
    displayOriginY_ = y;
    // The cursor is set one pixel inside the new origin, the remote mouse goes to the origin, and
    // the canvas is centred again.
    x_ = x + 1;
    y_ = y + 1;
    if (const auto p = parent_.lock()) {
        p->inputModel->moveMouse(x, y);
        p->canvasModel->resetOffset();
    }
    emit changed();
}

void CursorModel::moveLocal(double x, double y)
{
    const auto p = parent_.lock();
    const double s = p ? p->canvasModel->scale() : 1.0;
    const double cx = p ? p->canvasModel->x() : 0.0;
    const double cy = p ? p->canvasModel->y() : 0.0;
    // Maps a view point to a remote point. Example: canvas x 320, scale 0.5, origin 0: view x 420
    // gives (420 - 320) / 0.5 = 200.
    x_ = (x - cx) / s + displayOriginX_;
    y_ = (y - cy) / s + displayOriginY_;
    emit changed();
}

void CursorModel::move(double x, double y)
{
    moveLocal(x, y);
    if (const auto p = parent_.lock())
        p->inputModel->moveMouse(x_, y_);
}

void CursorModel::updatePan(double dx, double dy)
{
    const double s = canvasScale();
    // View pixels are divided by the scale: a pan of 10 at scale 0.5 moves 20 remote pixels.
    x_ += dx / s;
    y_ += dy / s;
    if (const auto p = parent_.lock())
        p->inputModel->moveMouse(x_, y_);
    emit changed();
}

QString CursorModel::registerCursor(CursorData& data, double s)
{
    // updateGetKey rescales data first, so the size and hot spot passed below are at the effective
    // scale.
    const QString key = data.updateGetKey(s);
    if (!registeredKeys_.contains(key)) {
        qDebug().noquote() << "Register custom cursor with key" << key;
        if (const auto port = cursors_.lock())
            port->registerCursor(key, data.data, int(data.width * data.scale), int(data.height * data.scale), data.hotX, data.hotY);
        // Recorded even without a port, so the key is not tried again.
        addKey(key);
    }
    return key;
}

void CursorModel::clear()
{
    // Back to the off-screen x the model starts with.
    x_ = -10000;
    image_ = QImage();
    imageCache_.clear();
    const auto port = cursors_.lock();
    for (const QString& key : std::as_const(registeredKeys_)) {
        qDebug().noquote() << "deleting cursor with key" << key;
        if (port)
            port->deleteCursor(key);
    }
    // A key left here would never be registered again for the next session
    // of this peer, though its cursor is gone.
    registeredKeys_.clear();
    currentData_.reset();
    dataCache_.clear();
}
