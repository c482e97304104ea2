/*
 * Decides which context-menu entries a remote tab offers, when a press opens that menu, and the
 * text sent when a tab moves to a new window.
 */
#include "remote_tab_menu.h"

std::vector<RemoteTabMenu::Item> RemoteTabMenu::items(const Context& c)
{
    // The toolbar toggle is always first, and the divider, fingerprint copy and close are always
    // last; only the entries between depend on the context.
    std::vector<Item> out {Item::toggleToolbar};
    if (c.tabCount > 1)
        out.push_back(Item::moveToNewWindow);
    const QString& p = c.platform;
    // Restart needs a permission that is not refused and exactly one of these three platform
    // names.
    if (c.permissions.value(QStringLiteral("restart"), true)
        && (p == QLatin1String("Linux") || p == QLatin1String("Windows") || p == QLatin1String("Mac OS")))
        out.push_back(Item::restartRemoteDevice);
    // Lock and Ctrl+Alt+Del need keyboard permission and a controlling session; Ctrl+Alt+Del also
    // needs a Linux peer or SAS enabled.
    if (c.permissions.value(QStringLiteral("keyboard"), true) && !c.viewOnly) {
        out.push_back(Item::insertLock);
        if (p == QLatin1String("Linux") || c.sasEnabled)
            out.push_back(Item::insertCtrlAltDel);
    }
    out.push_back(Item::divider);
    out.push_back(Item::copyFingerprint);
    out.push_back(Item::close);
    return out;
}

bool RemoteTabMenu::opensOnPress(bool isMouse, int buttons, bool peerInfoReceived)
{
    // The comparison is exact, so the secondary button pressed with the primary (bits 3) opens
    // nothing.
    return isMouse && buttons == 2 && peerInfoReceived;
}

QString RemoteTabMenu::moveTabArgument(int windowId, const QString& peerId, const QString& sessionId)
{
    // Window 3, peer "123" and session "abc" give "3,123,abc".
    return QString::number(windowId) + QLatin1Char(',') + peerId + QLatin1Char(',') + sessionId;
}
