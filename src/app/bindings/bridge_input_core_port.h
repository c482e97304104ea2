/*
 * Declares the bridge-backed InputCorePort, where every method returns void: the only answer comes
 * back through the keyboard-mode callback, and failures surface as debug lines, not to the caller.
 */
#pragma once

#include "input_core_port.h"

// InputCorePort over the instance's bridge. Failures end as debug lines.
class BridgeInputCorePort : public InputCorePort {
public:
    // The callback receives exactly the optional the core returns.
    void sessionGetKeyboardMode(QUuid sessionId, std::function<void(std::optional<QString>)> answer) override;
    // One flag, downOrUp, carries the key's direction, beside the platform and position codes and
    // lock modes.
    void sessionHandleUiKeyEvent(QUuid sessionId, const QString& name, int platformCode, int positionCode, int lockModes,
                                 bool downOrUp) override;
    void sessionInputKey(QUuid sessionId, const QString& name, bool down, bool press, bool alt, bool ctrl, bool shift,
                         bool command) override;
    void sessionSendMouse(QUuid sessionId, const QString& msg) override;
    void sessionSendPointer(QUuid sessionId, const QString& msg) override;
    // The only method here that waits for the core before returning.
    void sessionEnterOrLeave(QUuid sessionId, bool enter) override;
};
