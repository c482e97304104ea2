#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// What the server-connection light reaches outside itself: the core's
// connection status and service, the API-server user, the reconnect
// panel, the server set-up and the main window. Bound at the root; tests
// record it. The task-returning calls fail by throwing.
class ConnectStatePort {
public:
    virtual ~ConnectStatePort() = default;
    // The core's answer, JSON text with "status_num".
    virtual QCoro::Task<QString> mainGetConnectStatus() = 0;
    // Started and not waited for.
    virtual void stopService() = 0;
    virtual void refreshCurrentUser() = 0;
    virtual void setupNetwork() = 0;
    // "重试" and "退出" run the given calls.
    virtual void showReconnectPanel(std::function<void()> onRetry, std::function<void()> onQuit) = 0;
    // The option "stop-service" becomes "".
    virtual QCoro::Task<> allowService() = 0;
    virtual void dismissAllDialogs() = 0;
    // Ends the process at once with exit code 0.
    virtual void exitProgram() = 0;
    virtual void mainWindowClosing() = 0;
    // A full redraw of every page of the window.
    virtual void rebuildWindow() = 0;
};
