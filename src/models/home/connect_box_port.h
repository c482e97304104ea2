#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// What the connect box sets off in the window: the login dialog, a toast,
// and the shell's connect (file transfer or remote desktop).
class ConnectBoxPort {
public:
    virtual ~ConnectBoxPort() = default;
    virtual void showLogin() = 0;
    virtual void toast(const QString& text) = 0;
    virtual QCoro::Task<> connect(QString id, bool isFileTransfer) = 0;
};
