#pragma once

#include <QMap>
#include <QString>

#include <vector>

// The entries of a remote-desktop tab's context menu and when they show.
class RemoteTabMenu {
public:
    enum class Item {
        toggleToolbar, // "Hide Toolbar" / "Show Toolbar"
        moveToNewWindow,
        restartRemoteDevice,
        insertLock,
        insertCtrlAltDel,
        divider,
        copyFingerprint,
        close,
    };

    struct Context {
        int tabCount = 1;
        QMap<QString, bool> permissions; // absent: allowed
        QString platform;
        bool viewOnly = false;
        bool sasEnabled = false;
    };

    static std::vector<Item> items(const Context& c);
    // A press opens the menu only with a mouse, the secondary button alone
    // (button bits 2), once the peer's information is in.
    static bool opensOnPress(bool isMouse, int buttons, bool peerInfoReceived);
    // The text sent with "move_tab_to_new_window".
    static QString moveTabArgument(int windowId, const QString& peerId, const QString& sessionId);
};
