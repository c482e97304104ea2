#pragma once

#include "input_model.h"
#include "key_codes.h"

#include "fake_timers.h"

#include <QStringList>

// A core that writes every input call into one list:
//   "mode?", "uikey <name> <platform> <position> <locks> <down>",
//   "key <name> <down> <press> <alt> <ctrl> <shift> <command>",
//   "mouse <text>", "pointer <text>", "enter <0|1>".
// The keyboard-mode answer is held until the test gives it.
class RecordingInputCore : public InputCorePort {
public:
    void sessionGetKeyboardMode(QUuid, std::function<void(std::optional<QString>)> answer) override
    {
        calls << QStringLiteral("mode?");
        pendingModes.push_back(std::move(answer));
    }
    void sessionHandleUiKeyEvent(QUuid, const QString& name, int platformCode, int positionCode, int lockModes, bool down) override
    {
        calls << QStringLiteral("uikey %1 %2 %3 %4 %5").arg(name).arg(platformCode).arg(positionCode).arg(lockModes).arg(int(down));
    }
    void sessionInputKey(QUuid, const QString& name, bool down, bool press, bool alt, bool ctrl, bool shift, bool command) override
    {
        calls << QStringLiteral("key %1 %2 %3 %4 %5 %6 %7")
                     .arg(name)
                     .arg(int(down))
                     .arg(int(press))
                     .arg(int(alt))
                     .arg(int(ctrl))
                     .arg(int(shift))
                     .arg(int(command));
    }
    void sessionSendMouse(QUuid, const QString& msg) override { calls << QStringLiteral("mouse ") + msg; }
    void sessionSendPointer(QUuid, const QString& msg) override { calls << QStringLiteral("pointer ") + msg; }
    void sessionEnterOrLeave(QUuid, bool enter) override { calls << QStringLiteral("enter %1").arg(int(enter)); }

    // Answers every query made so far.
    void answerModes(std::optional<QString> mode)
    {
        auto pending = std::move(pendingModes);
        pendingModes.clear();
        for (auto& answer : pending)
            answer(mode);
    }
    // The calls other than mode queries, and forgets them all.
    QStringList take()
    {
        QStringList sent;
        for (const QString& c : calls)
            if (c != QLatin1String("mode?"))
                sent << c;
        calls.clear();
        return sent;
    }

    QStringList calls;
    std::vector<std::function<void(std::optional<QString>)>> pendingModes;
};

// The session as a set of fields; the peer-control guard runs on the fake
// timers' clock.
class FakeInputSession : public InputSessionPort {
public:
    explicit FakeInputSession(std::shared_ptr<FakeTimers> clock) :
        clock_(std::move(clock)) { }
    bool isOpen() const override { return open; }
    QString peerId() const override { return id; }
    QString peerPlatform() const override { return platform; }
    bool keyboardPerm() const override { return keyboard; }
    InputCanvas canvas() const override { return canvasState; }
    void moveDesktopMouse(double x, double y) override { desktopMoves << QPointF(x, y); }
    bool isPeerControlProtected() const override { return clock_->nowMs() - peerMovedAt < 1000; }
    bool hasMouseControl() const override { return mouseControl; }
    void setHasMouseControl(bool on) override { mouseControl = on; }

    // What the cursor model does when a peer cursor position arrives.
    void peerMoved()
    {
        peerMovedAt = clock_->nowMs();
        mouseControl = false;
    }

    bool open = true;
    QString id = QStringLiteral("123456789");
    QString platform = QStringLiteral("Windows");
    bool keyboard = true;
    InputCanvas canvasState;
    QList<QPointF> desktopMoves;
    qint64 peerMovedAt = -100000;
    bool mouseControl = true;

private:
    std::shared_ptr<FakeTimers> clock_;
};

class FixedGrab : public KeyboardGrabPort {
public:
    bool grabKeyboard() const override { return on; }
    bool on = true;
};

// The keys the window holds, as the test sets them.
class FakeHeldKeys : public HeldKeysPort {
public:
    QSet<quint64> heldKeys() const override { return keys; }
    QSet<quint64> keys;
};

// One model over the fakes: a 1920 x 1080 display shown at scale 1 in a
// view of the same size, no edges.
struct InputFixture {
    InputFixture()
    {
        session->canvasState.size = QSizeF(1920, 1080);
        session->canvasState.display = Display {0, 0, 1920, 1080, false};
        model = std::make_unique<InputModel>(InputModel::Ports {core, session, timers, grab, QUuid::createUuid(), held});
    }
    std::shared_ptr<RecordingInputCore> core = std::make_shared<RecordingInputCore>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<FakeInputSession> session = std::make_shared<FakeInputSession>(timers);
    std::shared_ptr<FixedGrab> grab = std::make_shared<FixedGrab>();
    std::shared_ptr<FakeHeldKeys> held = std::make_shared<FakeHeldKeys>();
    std::unique_ptr<InputModel> model;
};

// A key event as the Linux platform gives it: evdev code, the Qt key for
// its logical id and label, and the modifiers held after the event.
inline RawKeyEvent linuxKey(RawKeyEvent::Kind kind, quint32 evdev, int qtKey, Qt::KeyboardModifiers held = {},
                            const QString& character = {})
{
    RawKeyEvent e;
    e.kind = kind;
    e.usage = KeyCodes::hidUsageFromEvdev(evdev);
    e.logicalId = KeyCodes::logicalKeyId(qtKey, held, e.usage);
    e.label = qtKey >= Qt::Key_Space && qtKey <= 0xff ? QString(QChar(qtKey)) : QString();
    e.character = character;
    e.platform = KeyCodes::KeyPlatform::Linux;
    e.nativeScanCode = evdev + 8;
    e.nativeVirtualKey = quint32(qtKey);
    e.altPressed = held.testFlag(Qt::AltModifier);
    e.controlPressed = held.testFlag(Qt::ControlModifier);
    e.shiftPressed = held.testFlag(Qt::ShiftModifier);
    e.metaPressed = held.testFlag(Qt::MetaModifier);
    return e;
}
