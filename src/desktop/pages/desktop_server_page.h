#pragma once

#include <QVariantMap>
#include <QWidget>

#include <memory>

class ConnectionManagerState;
class FFI;
class ServerWindowPort;

// Root view of the connection-manager instance: binds the instance's window
// to the global server and chat models, takes the core's events of the
// incoming clients and shows their tabs. `window` is the connection
// manager's window the server model moves and titles.
class DesktopServerPage : public QWidget {
    Q_OBJECT
public:
    explicit DesktopServerPage(std::shared_ptr<ServerWindowPort> window, QVariantMap arguments = {}, QWidget* parent = nullptr);
    const QVariantMap& arguments() const { return arguments_; }
    ConnectionManagerState* state() const { return state_; }
    // The window's close request: it closes once every client is
    // disconnected.
    void onWindowCloseRequest();
    // The user's close from outside the window (a window manager's): what
    // the window's own close button does, the question before several
    // tabs close included.
    void onWindowCloseButton();

private:
    QVariantMap arguments_;
    std::shared_ptr<FFI> ffi_;
    ConnectionManagerState* state_ = nullptr;
};
