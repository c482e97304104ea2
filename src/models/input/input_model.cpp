#include "input_model.h"

#include "key_names.h"
#include "mouse_messages.h"
#include "pointer_event_to_core.h"
#include "stack_trace.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Stand-ins for ports a caller left out: no core to send to, no session to
// read, no timers: input then goes nowhere instead of crashing.
class NoCore : public InputCorePort {
public:
    void sessionGetKeyboardMode(QUuid, std::function<void(std::optional<QString>)>) override { }
    void sessionHandleUiKeyEvent(QUuid, const QString&, int, int, int, bool) override { }
    void sessionInputKey(QUuid, const QString&, bool, bool, bool, bool, bool, bool) override { }
    void sessionSendMouse(QUuid, const QString&) override { }
    void sessionSendPointer(QUuid, const QString&) override { }
    void sessionEnterOrLeave(QUuid, bool) override { }
};

class NoSession : public InputSessionPort {
public:
    bool isOpen() const override { return false; }
    QString peerId() const override { return {}; }
    QString peerPlatform() const override { return {}; }
    bool keyboardPerm() const override { return false; }
    InputCanvas canvas() const override { return {}; }
    void moveDesktopMouse(double, double) override { }
    bool isPeerControlProtected() const override { return false; }
    bool hasMouseControl() const override { return true; }
    void setHasMouseControl(bool) override { }
};

class NoTimers : public ModelTimers {
public:
    int start(int, bool, std::function<void()>) override { return 0; }
    void stop(int) override { }
    qint64 nowMs() override { return 0; }
};

// The logical ids whose release clears a modifier flag: left, right and
// either-side key of each pair.
constexpr quint64 placed = Q_UINT64_C(0x200000000);
bool isAltKey(quint64 id)
{
    return id == placed + 0x104 || id == placed + 0x105 || id == placed + 0x1f4;
}
bool isControlKey(quint64 id)
{
    return id == placed + 0x100 || id == placed + 0x101 || id == placed + 0x1f0;
}
bool isShiftKey(quint64 id)
{
    return id == placed + 0x102 || id == placed + 0x103 || id == placed + 0x1f2;
}
bool isMetaKey(quint64 id)
{
    return id == placed + 0x106 || id == placed + 0x107 || id == placed + 0x1f6;
}

// One trackpad step off a delta too small to be sent whole.
int smallStep(double delta)
{
    if (delta > 0.1)
        return 1;
    if (delta < -0.1)
        return -1;
    return 0;
}

QString pointerKindName(PointerInput::Kind kind)
{
    switch (kind) {
    case PointerInput::Kind::mouse:
        return QStringLiteral("mouse");
    case PointerInput::Kind::touch:
        return QStringLiteral("touch");
    case PointerInput::Kind::stylus:
        return QStringLiteral("stylus");
    case PointerInput::Kind::trackpad:
        return QStringLiteral("trackpad");
    case PointerInput::Kind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

InputModel::InputModel(Ports ports) :
    ports_(std::move(ports))
{
    if (!ports_.core)
        ports_.core = std::make_shared<NoCore>();
    if (!ports_.session)
        ports_.session = std::make_shared<NoSession>();
    if (!ports_.timers)
        ports_.timers = std::make_shared<NoTimers>();
}

InputModel::~InputModel()
{
    cancelFlingTimer();
}

bool InputModel::open() const
{
    return ports_.session->isOpen();
}

bool InputModel::keyboardPerm() const
{
    return ports_.session->keyboardPerm();
}

QString InputModel::peerPlatform() const
{
    return ports_.session->peerPlatform();
}

bool InputModel::isPeer(const char* platform) const
{
    return peerPlatform() == QLatin1String(platform);
}

// --- keyboard ---

InputModel::KeyEventResult InputModel::handleRawKeyEvent(const RawKeyEvent& event)
{
    // The release half of a platform's auto-repeat is no key event: the key
    // is still held.
    if (!ports_.keyboardGrab || !ports_.keyboardGrab->grabKeyboard() || !open() || event.kind == RawKeyEvent::Kind::other)
        return KeyEventResult::handled;
    const RawKeyEvent* keyEvent = &event;
    RawKeyEvent asRepeat;
    if (const quint64 key = heldKeyOf(event)) {
        const bool held = isHeld(key);
        if (staleKeys_.contains(key) || (event.kind == RawKeyEvent::Kind::up && !held)) {
            // Pressed before the view had the keys (with the click on a tab,
            // or held across it): the peer never saw it go down. Its release
            // still clears the flag it stands for.
            if (event.kind == RawKeyEvent::Kind::up) {
                staleKeys_.remove(key);
                updateModifiers(event);
            }
            return KeyEventResult::handled;
        }
        if (event.kind == RawKeyEvent::Kind::down && held) {
            asRepeat = event;
            asRepeat.kind = RawKeyEvent::Kind::repeat;
            keyEvent = &asRepeat;
        } else if (event.kind == RawKeyEvent::Kind::down) {
            heldKeys_.push_back(HeldKey {key, event, keyboardMode_ == QLatin1String("map")});
        }
        if (held) {
            // A held key's repeats and release go in the encoding of its
            // press, whatever mode the core named since: a peer that keeps
            // the two apart would see it held for ever otherwise.
            const auto it = std::find_if(heldKeys_.begin(), heldKeys_.end(), [key](const HeldKey& h) { return h.key == key; });
            const bool map = it->map;
            if (event.kind == RawKeyEvent::Kind::up)
                heldKeys_.erase(it);
            return handleKeyEvent(*keyEvent, map);
        }
    }
    return handleKeyEvent(*keyEvent, keyboardMode_ == QLatin1String("map"));
}

quint64 InputModel::heldKeyOf(const RawKeyEvent& event)
{
    // The physical key where the platform names it, else its meaning.
    if (event.nativeScanCode != 0)
        return quint64(event.nativeScanCode) | (Q_UINT64_C(1) << 63);
    return event.logicalId;
}

bool InputModel::isHeld(quint64 key) const
{
    return std::any_of(heldKeys_.begin(), heldKeys_.end(), [key](const HeldKey& h) { return h.key == key; });
}

InputModel::KeyEventResult InputModel::handleKeyEvent(const RawKeyEvent& event, bool map)
{
    // The answer lands after this event was sent: it applies from the next.
    const std::weak_ptr<int> alive = alive_;
    ports_.core->sessionGetKeyboardMode(ports_.sessionId, [this, alive](std::optional<QString> mode) {
        if (alive.lock())
            keyboardMode_ = mode.value_or(QStringLiteral("null"));
    });
    sendKeyEvent(event, map);
    return KeyEventResult::handled;
}

void InputModel::updateModifiers(const RawKeyEvent& event)
{
    if (event.kind == RawKeyEvent::Kind::down) {
        // Only the first newly held modifier counts for this event.
        if (event.altPressed && !modifiers_.alt)
            modifiers_.alt = true;
        else if (event.controlPressed && !modifiers_.ctrl)
            modifiers_.ctrl = true;
        else if (event.shiftPressed && !modifiers_.shift)
            modifiers_.shift = true;
        else if (event.metaPressed && !modifiers_.command)
            modifiers_.command = true;
    } else if (event.kind == RawKeyEvent::Kind::up) {
        if (isAltKey(event.logicalId))
            modifiers_.alt = false;
        else if (isControlKey(event.logicalId))
            modifiers_.ctrl = false;
        else if (isShiftKey(event.logicalId))
            modifiers_.shift = false;
        else if (isMetaKey(event.logicalId))
            modifiers_.command = false;
    }
}

void InputModel::sendKeyEvent(const RawKeyEvent& event, bool map)
{
    updateModifiers(event);
    if (map)
        mapKeyboardMode(event);
    else
        legacyKeyboardMode(event);
}

void InputModel::releaseHeldKeys()
{
    const std::vector<HeldKey> held = std::move(heldKeys_);
    heldKeys_.clear();
    if (!ports_.keyboardGrab || !ports_.keyboardGrab->grabKeyboard() || !open())
        return;
    // The last pressed first: a chord's key goes up before its modifiers.
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        RawKeyEvent release = it->press;
        release.kind = RawKeyEvent::Kind::up;
        sendKeyEvent(release, it->map);
    }
}

void InputModel::mapKeyboardMode(const RawKeyEvent& event)
{
    const KeyCodes::PlatformKeyCodes codes = KeyCodes::platformKeyCodes(event.platform, event.nativeVirtualKey, event.nativeScanCode);
    const bool down = event.kind == RawKeyEvent::Kind::down || event.kind == RawKeyEvent::Kind::repeat;
    inputRawKey(event.character, codes.platformCode, codes.positionCode, down,
                KeyCodes::lockModes(event.capsLock, event.numLock, event.scrollLock));
}

void InputModel::inputRawKey(const QString& name, int platformCode, int positionCode, bool down, int lockModes)
{
    // Sent whatever the keyboard permission: the peer applies its own.
    ports_.core->sessionHandleUiKeyEvent(ports_.sessionId, name, platformCode, positionCode, lockModes, down);
}

void InputModel::legacyKeyboardMode(const RawKeyEvent& event)
{
    switch (event.kind) {
    case RawKeyEvent::Kind::repeat:
        sendRawKey(event, std::nullopt, true);
        break;
    case RawKeyEvent::Kind::down:
        sendRawKey(event, true);
        break;
    case RawKeyEvent::Kind::up:
        sendRawKey(event);
        break;
    case RawKeyEvent::Kind::other:
        break;
    }
}

void InputModel::sendRawKey(const RawKeyEvent& event, std::optional<bool> down, std::optional<bool> press)
{
    const QString name = KeyNames::legacyKeyName(event.usage, event.logicalId, event.label);
    // A key no table knows and that has no label cannot be named to the peer.
    if (name.isEmpty())
        return;
    inputKey(name, down, press.value_or(false));
}

void InputModel::inputKey(const QString& name, std::optional<bool> down, std::optional<bool> press)
{
    if (!keyboardPerm() || !open())
        return;
    const bool neither = !down && !press;
    ports_.core->sessionInputKey(ports_.sessionId, name, down.value_or(false), press.value_or(neither), modifiers_.alt,
                                 modifiers_.ctrl, modifiers_.shift, modifiers_.command);
}

void InputModel::resetModifiers()
{
    modifiers_ = {};
}

// --- pointer events ---

void InputModel::onPointDownImage(const PointerInput& event)
{
    qDebug().noquote() << QStringLiteral("onPointDownImage ") + pointerKindName(event.kind);
    stopFling_ = true;
    // A press of the mouse says as much as a hover that a mouse drives the
    // pointer: the pointer may rest where a dialog, a menu or the chat
    // window was, and its first click comes before any move over the
    // picture. Another pointer's press hands the pointer over to it.
    const bool mouse = event.kind == PointerInput::Kind::mouse;
    isPhysicalMouse.set(mouse);
    if (mouse)
        handleMouse(getMouseEvent(event.buttons, QStringLiteral("mousedown")), event.position);
}

void InputModel::onPointUpImage(const PointerInput& event)
{
    if (event.kind != PointerInput::Kind::mouse)
        return;
    if (isPhysicalMouse.value())
        handleMouse(getMouseEvent(event.buttons, QStringLiteral("mouseup")), event.position);
}

void InputModel::onPointMoveImage(const PointerInput& event)
{
    if (event.kind != PointerInput::Kind::mouse)
        return;
    if (isPhysicalMouse.value())
        handleMouse(getMouseEvent(event.buttons, QStringLiteral("mousemove")), event.position);
}

void InputModel::onPointHoverImage(const PointerInput& event)
{
    stopFling_ = true;
    if (event.kind != PointerInput::Kind::mouse)
        return;
    if (!isPhysicalMouse.value())
        isPhysicalMouse.set(true);
    handleMouse(getMouseEvent(event.buttons, QStringLiteral("mousemove")), event.position);
}

void InputModel::onPointerSignalImage(QPointF scrollDelta, QPointF position)
{
    if (!open())
        return;
    moveToPointer(position);
    sendMouseText(MouseMessages::wheel(MouseMessages::wheelStep(scrollDelta.x()), MouseMessages::wheelStep(scrollDelta.y())));
}

void InputModel::onPointerPanZoomStart(QPointF position)
{
    lastScale_ = 1.0;
    stopFling_ = true;
    if (isPeer("Android"))
        handlePointerEvent(QStringLiteral("pan_start"), position);
}

void InputModel::onPointerPanZoomUpdate(const PanZoomInput& event)
{
    if (!open())
        return;
    const bool android = isPeer("Android");
    if (!android) {
        const int d = int(std::trunc((event.scale - lastScale_) * 1000));
        lastScale_ = event.scale;
        if (d != 0) {
            moveToPointer(event.position);
            sendPointerText(PointerEventToCore(QStringLiteral("touch"), QStringLiteral("scale"), d).toJson());
            return;
        }
    }
    trackpadLastDelta_ = event.panDelta;
    int x = 0;
    int y = 0;
    const double px = event.panDelta.x();
    const double py = event.panDelta.y();
    if (isPeer("Linux")) {
        // The peer scrolls in whole lines: what does not make one waits.
        trackpadScrollUnsent_ += event.panDelta * 0.06;
        x = int(std::trunc(trackpadScrollUnsent_.x()));
        y = int(std::trunc(trackpadScrollUnsent_.y()));
        trackpadScrollUnsent_ -= QPointF(x, y);
    } else {
        x = int(std::trunc(px));
        y = int(std::trunc(py));
        if (x == 0 && y == 0) {
            if (std::abs(px) > std::abs(py))
                x = smallStep(px);
            else
                y = smallStep(py);
        }
    }
    if (x == 0 && y == 0)
        return;
    if (android) {
        handlePointerEvent(QStringLiteral("pan_update"), QPointF(x, y));
    } else {
        moveToPointer(event.position);
        sendMouseText(MouseMessages::trackpad(x, y));
    }
}

void InputModel::onPointerPanZoomEnd(QPointF position)
{
    if (isPeer("Android")) {
        handlePointerEvent(QStringLiteral("pan_end"), position);
        return;
    }
    if (open()) {
        moveToPointer(position);
        sendPointerText(PointerEventToCore(QStringLiteral("touch"), QStringLiteral("scale"), 0).toJson());
    }
    waitLastFlingDone();
    stopFling_ = false;
    const double dx = trackpadLastDelta_.x();
    const double dy = trackpadLastDelta_.y();
    if (std::abs(dx) > 2 || std::abs(dy) > 2) {
        flingActive_ = true;
        scheduleFling(dx, dy);
    }
    trackpadLastDelta_ = QPointF();
}

// --- fling ---

void InputModel::scheduleFling(double x, double y)
{
    if ((x == 0 && y == 0) || stopFling_) {
        flingActive_ = false;
        return;
    }
    cancelFlingTimer();
    flingTimer_ = ports_.timers->start(30, false, [this, x, y] {
        flingTimer_ = 0;
        flingStep(x, y);
    });
}

void InputModel::flingStep(double x, double y)
{
    if (stopFling_ || !open()) {
        flingActive_ = false;
        return;
    }
    x *= 0.97;
    y *= 0.97;
    const bool linux = isPeer("Linux");
    const int dx = int(std::trunc(linux ? 0.06 * x : x));
    const int dy = int(std::trunc(linux ? 0.06 * y : y));
    if (dx != 0 || dy != 0) {
        sendMouseText(MouseMessages::trackpad(dx, dy));
        scheduleFling(x, y);
    } else {
        flingActive_ = false;
    }
}

void InputModel::cancelFlingTimer()
{
    if (flingTimer_ != 0) {
        ports_.timers->stop(flingTimer_);
        flingTimer_ = 0;
    }
}

void InputModel::waitLastFlingDone()
{
    // A pending step would only find stopFling set; cancelling it ends the
    // fling at once, without holding up the UI loop.
    if (flingActive_)
        stopFling_ = true;
    cancelFlingTimer();
    flingActive_ = false;
}

// --- mapping ---

void InputModel::handleMouse(const MouseEvent& event, QPointF position, bool onExit)
{
    if (!open())
        return;
    const double x = position.x();
    const double y = std::max(0.0, position.y());
    if (checkPeerControlProtected(x, y))
        return;
    QString type;
    bool isMove = false;
    if (event.type == QLatin1String("mousedown")) {
        type = QStringLiteral("down");
    } else if (event.type == QLatin1String("mouseup")) {
        type = QStringLiteral("up");
    } else if (event.type == QLatin1String("mousemove")) {
        isMove = true;
    } else {
        return;
    }
    const std::optional<QPoint> point = handlePointerDevicePos(QStringLiteral("mouse"), x, y, isMove, type, event.buttons, onExit);
    if (!point)
        return;
    if (isMove) {
        lastSentPos_ = *point;
    } else {
        // A press or a release says nothing of where it is, and no move
        // may have come before it (the pointer rested where a dialog, a
        // menu or another window was): the peer's pointer goes there
        // first, with the buttons held before this event.
        const bool down = type == QLatin1String("down");
        moveToPoint(*point, down ? lastButtons_ & ~event.buttons : lastButtons_ | event.buttons);
    }
    const int px = isMove ? point->x() : 0;
    const int py = isMove ? point->y() : 0;
    sendMouseText(MouseMessages::buttonOrMove(event.buttons, type, px, py, modifiers_));
}

std::optional<QPoint> InputModel::handlePointerDevicePos(const QString& kind, double x, double y, bool isMove, const QString& type,
                                                         int buttons, bool onExit)
{
    const InputCanvas c = ports_.session->canvas();
    x -= c.leftToEdge;
    y -= c.topToEdge;
    if (isMove)
        ports_.session->moveDesktopMouse(x, y);
    // The canvas may have panned: read it again.
    const InputCanvas canvas = isMove ? ports_.session->canvas() : c;
    const Display& d = canvas.display;
    const double s = canvas.scale;
    const double vw = canvas.size.width();
    const double vh = canvas.size.height();
    double rx = 0;
    double ry = 0;
    if (canvas.scrollStyle == ScrollStyle::scrollbar) {
        const double iw = d.width * s;
        const double ih = d.height * s;
        rx = x + iw * canvas.scrollX - (vw > iw ? (vw - iw) / 2 : 0);
        ry = y + ih * canvas.scrollY - (vh > ih ? (vh - ih) / 2 : 0);
    } else {
        rx = x - canvas.x;
        ry = y - canvas.y;
    }
    rx /= s;
    ry /= s;
    if (s > 0 && s < 1) {
        // The last remote row and column stay reachable in a shrunk picture.
        if (vw - x < 3)
            rx += 1 / s - 1;
        if (vh - y < 3)
            ry += 1 / s - 1;
    }
    rx += d.x;
    ry += d.y;
    if (onExit) {
        const double left = rx - d.x;
        const double right = (d.x + d.width - 1) - rx;
        const double top = ry - d.y;
        const double bottom = (d.y + d.height - 1) - ry;
        if (left < right && left < top && left < bottom)
            rx = d.x;
        else if (right < left && right < top && right < bottom)
            rx = d.x + d.width - 1;
        else if (top < left && top < right && top < bottom)
            ry = d.y;
        else if (bottom < left && bottom < right && bottom < top)
            ry = d.y + d.height - 1;
    }
    if (!std::isfinite(rx) || !std::isfinite(ry)) {
        qWarning().noquote() << QStringLiteral("canvasModel.scale value ") + QString::number(s) + QStringLiteral(", ")
                + QStringLiteral("position is not a finite number\n") + currentStackTrace();
        return std::nullopt;
    }
    int ix = int(std::round(rx));
    int iy = int(std::round(ry));
    const int minX = d.x;
    const int maxX = d.x + d.width - 1;
    const int minY = d.y;
    const int maxY = d.y + d.height - 1;
    if (ix < minX && ix >= minX - 5)
        ix = minX;
    if (ix > maxX && ix <= maxX + 5)
        ix = maxX;
    if (iy < minY && iy >= minY - 5)
        iy = minY;
    if (iy > maxY && iy <= maxY + 5)
        iy = maxY;
    if (kind == QLatin1String("touch"))
        return QPoint(ix, iy);
    if (ix >= minX && ix <= maxX && iy >= minY && iy <= maxY)
        return QPoint(ix, iy);
    // A left release outside still reaches the peer, or its button would
    // stay down there.
    if (buttons == 1 && type == QLatin1String("up"))
        return QPoint(ix, iy);
    return std::nullopt;
}

bool InputModel::checkPeerControlProtected(double x, double y)
{
    seenMousePos_ = true;
    if (ports_.session->isPeerControlProtected()) {
        lastMousePos_ = QPointF(x, y);
        return true;
    }
    if (!ports_.session->hasMouseControl()) {
        if (std::abs(x - lastMousePos_.x()) <= 12 && std::abs(y - lastMousePos_.y()) <= 12) {
            lastMousePos_ = QPointF(x, y);
            return true;
        }
        ports_.session->setHasMouseControl(true);
    }
    lastMousePos_ = QPointF(x, y);
    return false;
}

void InputModel::handlePointerEvent(const QString& type, QPointF position)
{
    if (!open())
        return;
    if (checkPeerControlProtected(position.x(), position.y()))
        return;
    QPoint value;
    if (type == QLatin1String("pan_update")) {
        value = QPoint(int(std::trunc(position.x())), int(std::trunc(position.y())));
    } else {
        const bool isMove = type == QLatin1String("pan_start") || type == QLatin1String("pan_end");
        const std::optional<QPoint> point = handlePointerDevicePos(QStringLiteral("touch"), position.x(), position.y(), isMove, type);
        if (!point)
            return;
        value = *point;
    }
    // A pan update carries a delta: where the peer's pointer went is not known.
    if (type == QLatin1String("pan_update"))
        lastSentPos_.reset();
    else
        lastSentPos_ = value;
    sendPointerText(PointerEventToCore(QStringLiteral("touch"), type, value).toJson(modifiers_));
}

MouseEvent InputModel::getMouseEvent(int eventButtons, const QString& type)
{
    MouseEvent event {lastButtons_, type};
    if (type == QLatin1String("mousemove")) {
        const int change = eventButtons - lastButtons_;
        if (change != 0)
            event = {std::abs(change), change < 0 ? QStringLiteral("mouseup") : QStringLiteral("mousedown")};
    } else if ((type == QLatin1String("mousedown") || type == QLatin1String("mouseup")) && eventButtons != 0) {
        event.buttons = eventButtons;
    }
    lastButtons_ = eventButtons;
    return event;
}

// --- sends ---

void InputModel::moveToPointer(QPointF position)
{
    const double x = position.x();
    const double y = std::max(0.0, position.y());
    // The message itself is not held back; only the move is, like any.
    if (checkPeerControlProtected(x, y))
        return;
    if (const std::optional<QPoint> point = handlePointerDevicePos(QStringLiteral("mouse"), x, y, false, QString(), lastButtons_))
        moveToPoint(*point, lastButtons_);
}

void InputModel::moveToPoint(QPoint point, int buttons)
{
    if (lastSentPos_ == point)
        return;
    const Display& d = ports_.session->canvas().display;
    if (point.x() < d.x || point.x() > d.x + d.width - 1 || point.y() < d.y || point.y() > d.y + d.height - 1)
        return;
    sendMouseText(MouseMessages::buttonOrMove(buttons, QString(), point.x(), point.y(), modifiers_));
    lastSentPos_ = point;
}

void InputModel::sendMouseText(const QString& msg)
{
    ports_.core->sessionSendMouse(ports_.sessionId, msg);
}

void InputModel::sendPointerText(const QString& msg)
{
    ports_.core->sessionSendPointer(ports_.sessionId, msg);
}

void InputModel::sendPointer(const PointerEventToCore& event)
{
    if (open())
        sendPointerText(event.toJson());
}

void InputModel::sendMouse(const QString& type, MouseButtons button)
{
    if (!keyboardPerm() || !open())
        return;
    sendMouseText(MouseMessages::buttonByName(type, button, modifiers_));
}

void InputModel::tap(MouseButtons button)
{
    sendMouse(QStringLiteral("down"), button);
    sendMouse(QStringLiteral("up"), button);
}

void InputModel::tapDown(MouseButtons button)
{
    sendMouse(QStringLiteral("down"), button);
}

void InputModel::tapUp(MouseButtons button)
{
    sendMouse(QStringLiteral("up"), button);
}

void InputModel::moveMouse(double x, double y)
{
    if (!keyboardPerm() || !open())
        return;
    lastSentPos_ = QPoint(int(qint64(x)), int(qint64(y)));
    sendMouseText(MouseMessages::cursorMove(x, y, modifiers_));
}

void InputModel::scroll(int y)
{
    if (!open())
        return;
    sendMouseText(MouseMessages::scrollStep(ports_.session->peerId(), y, modifiers_));
}

void InputModel::refreshMousePos()
{
    // Before the pointer was ever over the view there is no position to
    // refresh: a made-up one would move the peer's mouse to the corner and
    // pan the picture there.
    if (!seenMousePos_)
        return;
    handleMouse(MouseEvent {0, QStringLiteral("mousemove")}, lastMousePos_);
}

void InputModel::tryMoveEdgeOnExit(QPointF position, bool covered)
{
    if (covered)
        return;
    handleMouse(MouseEvent {0, QStringLiteral("mousemove")}, position, true);
}

void InputModel::enterOrLeave(bool enter)
{
    if (enter) {
        // Keys held already are another view's, or were pressed with what
        // gave this view the keys; this peer gets them once pressed again.
        staleKeys_.clear();
        if (ports_.heldKeys)
            staleKeys_ = ports_.heldKeys->heldKeys();
        for (const HeldKey& h : heldKeys_)
            staleKeys_.remove(h.key);
    } else {
        // Their releases go elsewhere now: the peer is told here, before it
        // is left.
        releaseHeldKeys();
        resetModifiers();
        staleKeys_.clear();
    }
    cancelFlingTimer();
    if (open())
        ports_.core->sessionEnterOrLeave(ports_.sessionId, enter);
}
