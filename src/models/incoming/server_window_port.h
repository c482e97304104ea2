#pragma once

#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The connection-manager window as the server and chat models move it.
// Bound by the connection-manager page; a model without one leaves the
// window alone.
class ServerWindowPort {
public:
    virtual ~ServerWindowPort() = default;
    // Both act only when the window is not already in that state.
    virtual QCoro::Task<> showCmWindow() = 0;
    virtual QCoro::Task<> hideCmWindow() = 0;
    // None: this instance's own window; otherwise that session window.
    virtual QCoro::Task<> windowOnTop(std::optional<int> windowId) = 0;
    virtual void minimize() = 0;
    // A close request: the page's close handling decides when it happens.
    virtual void close() = 0;
    // Shows the window and gives it that size at the screen's top right.
    virtual void showAtTopRight(QSize size) = 0;
    virtual void setTitle(const QString& title) = 0;
};
