#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// What a session needs of the window shell around it: links, the window's
// role, the other windows. The window's composition root hands one to every
// session in its `SessionPorts`; tests hand in a recording fake. Without one
// the session goes on and says so on the debug output.
class SessionShellPort {
public:
    virtual ~SessionShellPort() = default;

    // The instance is the main window (role main).
    virtual bool isMainWindow() const = 0;
    // A link of the program's scheme; false when it was not handled.
    virtual bool handleUriLink(const QString& uri) = 0;
    // Closes every session window, then the main window.
    virtual QCoro::Task<> closeAllWindows() = 0;
    // Brings this window to the front.
    virtual void windowOnTop() = 0;
    // Closes the tab or window of the session with the peer `id`.
    virtual void closeConnection(const QString& id) = 0;
    // Asks the window `windowId` `method` with `argument`; none when it did
    // not answer.
    virtual QCoro::Task<std::optional<QString>> invokeWindowMethod(int windowId, QString method, QString argument) = 0;
    // The window's count of the peer's displays.
    virtual void setDisplaysCount(int count) { (void)count; }
    // Forgets the resolution choices remembered for the peer.
    virtual void resetLastResolutionGroupValues(const QString& peerId) { (void)peerId; }
};
