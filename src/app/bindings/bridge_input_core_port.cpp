/*
 * Sends keyboard, mouse and pointer input to the core without waiting: each method starts the
 * bridge's task under runDetached with a label naming the call, then returns. The keyboard-mode
 * query hands its answer to a callback once the core replies. sessionEnterOrLeave is the one call
 * made directly and synchronously, with std::exception failures logged and swallowed.
 */
#include "bridge_input_core_port.h"

#include "bridge_core_helpers.h"
#include "detached_task.h"
#include "platform_ffi.h"

#include <QDebug>

namespace {

// Coroutine behind sessionGetKeyboardMode; the callback moves into a const local of the frame, so
// it lives until the core replies and is then called once with the optional mode.
QCoro::Task<> askKeyboardMode(QUuid sessionId, std::function<void(std::optional<QString>)> answer)
{
    const auto callback = std::move(answer);
    // If this await throws, the callback is not called.
    std::optional<QString> mode = co_await coreBind().sessionGetKeyboardMode(sessionId);
    callback(std::move(mode));
}

} // namespace

void BridgeInputCorePort::sessionGetKeyboardMode(QUuid sessionId, std::function<void(std::optional<QString>)> answer)
{
    // The label names the call for runDetached; this method returns before the core answers.
    runDetached(askKeyboardMode(sessionId, std::move(answer)), QStringLiteral("sessionGetKeyboardMode"));
}

void BridgeInputCorePort::sessionHandleUiKeyEvent(QUuid sessionId, const QString& name, int platformCode, int positionCode,
                                                  int lockModes, bool downOrUp)
{
    // The bridge's task is created here and handed over at once; no result is read back.
    runDetached(coreBind().sessionHandleUiKeyEvent(sessionId, name, platformCode, positionCode, lockModes, downOrUp),
                QStringLiteral("sessionHandleUiKeyEvent"));
}

void BridgeInputCorePort::sessionInputKey(QUuid sessionId, const QString& name, bool down, bool press, bool alt, bool ctrl,
                                          bool shift, bool command)
{
    runDetached(coreBind().sessionInputKey(sessionId, name, down, press, alt, ctrl, shift, command),
                QStringLiteral("sessionInputKey"));
}

void BridgeInputCorePort::sessionSendMouse(QUuid sessionId, const QString& msg)
{
    runDetached(coreBind().sessionSendMouse(sessionId, msg), QStringLiteral("sessionSendMouse"));
}

void BridgeInputCorePort::sessionSendPointer(QUuid sessionId, const QString& msg)
{
    runDetached(coreBind().sessionSendPointer(sessionId, msg), QStringLiteral("sessionSendPointer"));
}

void BridgeInputCorePort::sessionEnterOrLeave(QUuid sessionId, bool enter)
{
    try {
        // Synchronous call: only std::exception-derived errors are caught, logged with the call's
        // name and dropped, so the caller never sees them.
        coreBind().sessionEnterOrLeave(sessionId, enter);
    } catch (const std::exception& e) {
        qDebug() << "sessionEnterOrLeave:" << e.what();
    }
}
