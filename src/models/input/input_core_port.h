#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The core's input operations as the input model uses them. None is waited
// for and no failure is reported back: input that did not reach the peer is
// not sent again, later input supersedes it.
class InputCorePort {
public:
    virtual ~InputCorePort() = default;
    // Calls `answer` on the UI loop with the core's answer (none when the
    // session has no mode); a failed query never calls it.
    virtual void sessionGetKeyboardMode(QUuid sessionId, std::function<void(std::optional<QString>)> answer) = 0;
    virtual void sessionHandleUiKeyEvent(QUuid sessionId, const QString& name, int platformCode, int positionCode, int lockModes,
                                         bool downOrUp)
        = 0;
    virtual void sessionInputKey(QUuid sessionId, const QString& name, bool down, bool press, bool alt, bool ctrl, bool shift,
                                 bool command)
        = 0;
    virtual void sessionSendMouse(QUuid sessionId, const QString& msg) = 0;
    virtual void sessionSendPointer(QUuid sessionId, const QString& msg) = 0;
    virtual void sessionEnterOrLeave(QUuid sessionId, bool enter) = 0;
};
