#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// What the device list sets off in the window: toasts, the clipboard, the
// login dialog and the shell's connect, and whether the maker account is
// signed in. Bound at the root; tests record it.
class DeviceListUiPort {
public:
    virtual ~DeviceListUiPort() = default;
    virtual bool signedIn() = 0;
    virtual void showLogin() = 0;
    virtual QCoro::Task<> connect(QString id, bool isFileTransfer) = 0;
    virtual void toast(const QString& text) = 0;
    virtual void copyText(const QString& text) = 0;
};
