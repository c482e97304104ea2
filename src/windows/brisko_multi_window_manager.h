#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "window_services.h"

// What a session request or a call completes with; callers read nothing of
// it beyond the answer of the window that was called, when there was one.
struct MultiWindowCallResult {
    QVariant answer;
};

// Decides where a new session goes (a tab of an open window, a hidden window
// reused, or a new window), keeps the registry of active and reusable
// windows, calls other windows and closes the session windows. Only the
// main instance creates session windows; the others use it to call the main
// window and to close windows.
class BriskoMultiWindowManager {
public:
    // The peer's tab label (alias, else the id); the UI binds the alias
    // lookup, the default is the id itself.
    using LabelOf = std::function<QString(const QString& peerId)>;

    explicit BriskoMultiWindowManager(WindowServices services, LabelOf labelOf = {});

    std::set<int> activeWindows; // shown; 0 is the main window
    std::set<int> inactiveWindows; // hidden session windows that may be reused
    QList<int> remoteDesktopWindows;
    QList<int> fileTransferWindows;
    QList<int> portForwardWindows;

    QCoro::Task<MultiWindowCallResult> newRemoteDesktop(QString remoteId, std::optional<bool> forceRelay,
                                                        std::optional<QString> password = std::nullopt,
                                                        std::optional<QString> switchUuid = std::nullopt);
    QCoro::Task<MultiWindowCallResult> newFileTransfer(QString remoteId, std::optional<bool> forceRelay,
                                                       std::optional<QString> password = std::nullopt);
    QCoro::Task<MultiWindowCallResult> newPortForward(QString remoteId, bool isRDP, std::optional<bool> forceRelay,
                                                      std::optional<QString> password = std::nullopt);

    QCoro::Task<MultiWindowCallResult> newSession(WindowType type, QString methodName, QString remoteId,
                                                  QList<int>* windows, std::optional<bool> forceRelay,
                                                  std::optional<QString> password,
                                                  std::optional<bool> isRDP = std::nullopt,
                                                  std::optional<QString> switchUuid = std::nullopt);
    QCoro::Task<int> newSessionWindow(WindowType type, QString remoteId, QString sessionArgs, QList<int>* windows);

    QCoro::Task<MultiWindowCallResult> call(WindowType type, QString methodName, QVariant arguments);

    QCoro::Task<> registerActiveWindow(int windowId);
    QCoro::Task<> unregisterActiveWindow(int windowId);

    QCoro::Task<> closeAllSubWindows();
    QCoro::Task<> closeWindows(WindowType type);
    void clearWindowType(WindowType type);

    // The session-arguments JSON, keys in the order the windows expect.
    static QString sessionArgs(WindowType type, const QString& remoteId, std::optional<QString> password,
                               std::optional<bool> forceRelay, std::optional<QString> switchUuid,
                               std::optional<bool> isRDP);

    // Whether sessions of the type open as tabs of one window.
    bool opensInTabs(WindowType type) const;

    // The peer's label, " - " and the title of the window kind (of this
    // instance when none is given).
    QString getWindowNameWithId(const QString& peerId, std::optional<WindowType> overrideType = std::nullopt) const;

    // Spaces removed, relay marker stripped by the core; the main instance
    // opens the session, the others ask the main window to.
    QCoro::Task<> connect(QString id, bool isFileTransfer = false, bool isTcpTunneling = false, bool isRDP = false);
    QCoro::Task<> connectMainDesktop(QString id, std::optional<bool> forceRelay, bool isFileTransfer,
                                     bool isTcpTunneling, bool isRDP);
    // None: this instance's own main window.
    QCoro::Task<> windowOnTop(std::optional<int> windowId);

    QList<int>* windowsOf(WindowType type);
    const WindowServices& services() const { return s_; }

    // Drops a window that has gone (a call to it failed) from every list.
    void forgetWindow(int windowId);

private:
    std::optional<WindowType> knownTypeOf(int windowId) const;
    // A call to a session window; none when the window has gone, which is
    // then forgotten.
    QCoro::Task<std::optional<QVariant>> callWindow(int windowId, QString method, QVariant arguments);

    WindowServices s_;
    LabelOf labelOf_;
    // The kind of each window that closeWindows asked to close (ids are
    // never reused), so that a window whose close failed is not taken for
    // another kind once its kind's list is emptied.
    std::map<int, WindowType> askedToClose_;
};
