#pragma once

#include "held_keys_port.h"
#include "input_core_port.h"
#include "input_session_port.h"
#include "keyboard_grab_port.h"
#include "model_timers.h"
#include "modifier_keys.h"
#include "mouse_buttons.h"
#include "mouse_event.h"
#include "observable.h"
#include "pointer_event_to_core.h"
#include "pointer_input.h"
#include "raw_key_event.h"

#include <QPointF>
#include <QString>
#include <QUuid>

#include <QSet>

#include <memory>
#include <optional>
#include <vector>

// Keyboard, mouse, trackpad and touch input of one session, encoded for the
// core and sent without waiting for it.
//
// Keys: nothing goes out unless the window grabs the keyboard. The session's
// keyboard mode is asked of the core with every key and applies from the
// next press; a press of a key already held counts as its repeat, and a
// held key repeats and goes up in the encoding it went down in; "map"
// sends the platform's codes, anything else sends key names with the four
// modifier flags, and only while the peer grants the keyboard.
// The peer sees no release without its press: a key held as the view takes
// the keys goes to it only once pressed again, and what is held as the
// view loses them (another tab, a dialog, another window) is released to
// it then.
//
// Pointer: positions are in one frame throughout, the view's position in its
// window, from which the canvas's edges (border, tab bar) are taken off; a
// caller with positions local to the view gives a canvas with edges 0.
// Mapped points go out as mouse messages, touch and zoom as pointer
// messages. While the peer's own user moves the mouse, local input waits.
// A press, a release, a wheel turn, a trackpad scroll or zoom goes to the
// peer where the pointer is: none carries a position, and the toolkit
// moves nothing when what lies under a resting pointer changes (a dialog,
// a menu or the chat window closes), so one away from the last position
// sent is preceded by a move there.
class InputModel {
public:
    struct Ports {
        std::shared_ptr<InputCorePort> core;
        std::shared_ptr<InputSessionPort> session;
        std::shared_ptr<ModelTimers> timers;
        // Null: the keyboard is not grabbed and keys are swallowed.
        std::shared_ptr<KeyboardGrabPort> keyboardGrab;
        QUuid sessionId;
        // Null: no key is known to be held when the view takes the keys.
        std::shared_ptr<HeldKeysPort> heldKeys;
    };
    enum class KeyEventResult {
        handled,
        ignored
    };

    explicit InputModel(Ports ports);
    ~InputModel();
    InputModel(const InputModel&) = delete;
    InputModel& operator=(const InputModel&) = delete;

    // A key's id while it is held: its physical key where the platform names
    // it, else its meaning; 0 for a key that has neither.
    static quint64 heldKeyOf(const RawKeyEvent& event);

    // --- keyboard ---
    // Always handled: no key of the remote view reaches other handlers.
    KeyEventResult handleRawKeyEvent(const RawKeyEvent& event);
    void mapKeyboardMode(const RawKeyEvent& event);
    void legacyKeyboardMode(const RawKeyEvent& event);
    // The lock keys are those enabled when the event happened.
    void inputRawKey(const QString& name, int platformCode, int positionCode, bool down, int lockModes);
    void sendRawKey(const RawKeyEvent& event, std::optional<bool> down = std::nullopt, std::optional<bool> press = std::nullopt);
    // Without either flag: down false, press true.
    void inputKey(const QString& name, std::optional<bool> down = std::nullopt, std::optional<bool> press = std::nullopt);
    void resetModifiers();
    bool keyboardPerm() const;
    const QString& keyboardMode() const { return keyboardMode_; }
    const ModifierKeys& modifiers() const { return modifiers_; }

    // --- pointer events of the remote view ---
    void onPointDownImage(const PointerInput& event);
    void onPointUpImage(const PointerInput& event);
    void onPointMoveImage(const PointerInput& event);
    void onPointHoverImage(const PointerInput& event);
    // A wheel turn or a scroll without phases at `position`; delta > 0
    // scrolls down/right.
    void onPointerSignalImage(QPointF scrollDelta, QPointF position);
    void onPointerPanZoomStart(QPointF position);
    void onPointerPanZoomUpdate(const PanZoomInput& event);
    void onPointerPanZoomEnd(QPointF position);

    // --- mapping ---
    void handleMouse(const MouseEvent& event, QPointF position, bool onExit = false);
    // A view position as a point of the remote display; none when it must
    // not be sent.
    std::optional<QPoint> handlePointerDevicePos(const QString& kind, double x, double y, bool isMove, const QString& type,
                                                 int buttons = 1, bool onExit = false);
    // True when the input must be dropped because the peer's user has the
    // mouse.
    bool checkPeerControlProtected(double x, double y);
    void handlePointerEvent(const QString& type, QPointF position);
    MouseEvent getMouseEvent(int eventButtons, const QString& type);
    QString peerPlatform() const;

    // --- sends other views use; stable ---
    void sendMouse(const QString& type, MouseButtons button);
    void tap(MouseButtons button);
    void tapDown(MouseButtons button = MouseButtons::left);
    void tapUp(MouseButtons button = MouseButtons::left);
    void moveMouse(double x, double y);
    void scroll(int y);
    // A touch or zoom message as it is, without modifier keys.
    void sendPointer(const PointerEventToCore& event);
    void refreshMousePos();
    // The pointer left the view at `position`: the peer's pointer goes to
    // the nearest edge of its display. Not when the view was `covered`: a
    // dialog of ours came up over the picture under a pointer that stays
    // where it was, so it left nothing, and the peer's pointer stays too.
    void tryMoveEdgeOnExit(QPointF position, bool covered = false);
    void enterOrLeave(bool enter);
    // Ends a running fling at once; never blocks.
    void waitLastFlingDone();

    // A mouse drives the pointer: set by its hover or press, cleared by the
    // press of another pointer; mouse moves and releases go out only while
    // it is set.
    rx::RxBool isPhysicalMouse {false};
    int lastButtons() const { return lastButtons_; }
    QPointF lastMousePos() const { return lastMousePos_; }
    bool flingActive() const { return flingActive_; }

private:
    bool open() const;
    // Asks the core for the mode of the next key and sends this one, in
    // the map encoding or the legacy one.
    KeyEventResult handleKeyEvent(const RawKeyEvent& event, bool map);
    // The flags and the encoding of one event.
    void sendKeyEvent(const RawKeyEvent& event, bool map);
    void updateModifiers(const RawKeyEvent& event);
    // Releases to the peer every key it saw go down and not up, the last
    // pressed first.
    void releaseHeldKeys();
    bool isHeld(quint64 key) const;
    // Before a message without a position: the peer's pointer goes to the
    // user's (a view position), with the buttons held, unless it is there
    // or the peer's user has the mouse.
    void moveToPointer(QPointF position);
    // The same for a point of the remote display; none is sent to a point
    // off the display (a left release outside it).
    void moveToPoint(QPoint point, int buttons);
    void sendMouseText(const QString& msg);
    void sendPointerText(const QString& msg);
    void scheduleFling(double x, double y);
    void flingStep(double x, double y);
    void cancelFlingTimer();
    bool isPeer(const char* platform) const;

    Ports ports_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The keys pressed and not yet released while the view had the focus,
    // in the order of their presses, each with its press and the encoding
    // it went in: a platform that repeats a held key as plain presses (X11
    // with detectable auto-repeat) still gives the peer one down, what is
    // held when the view loses the focus is released to the peer, and a
    // key goes up in the encoding it went down in.
    struct HeldKey {
        quint64 key;
        RawKeyEvent press;
        bool map;
    };
    std::vector<HeldKey> heldKeys_;
    // Keys held already when the view took the keys: their presses, repeats
    // and releases are not the peer's.
    QSet<quint64> staleKeys_;
    QString keyboardMode_ = QStringLiteral("legacy");
    ModifierKeys modifiers_;
    int lastButtons_ = 0;
    QPointF lastMousePos_;
    bool seenMousePos_ = false;
    // Where the peer's pointer was last sent; none when unknown.
    std::optional<QPoint> lastSentPos_;
    QPointF trackpadLastDelta_;
    QPointF trackpadScrollUnsent_;
    double lastScale_ = 1.0;
    bool stopFling_ = true;
    bool flingActive_ = false;
    int flingTimer_ = 0;
};
