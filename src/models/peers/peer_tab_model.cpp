/*
 * Holds the fixed tab titles, parses the remembered tab index, and tracks the Shift key.
 */
#include "peer_tab_model.h"

PeerTabModel::PeerTabModel(const QString& storedTabIndex) :
    tabTitles_ {QStringLiteral("Recent Sessions"), QStringLiteral("Favorites"), QStringLiteral("Discovered"),
                QStringLiteral("Address Book")},
    tabIndex_(tabIndexFrom(storedTabIndex))
{
}

int PeerTabModel::tabIndexFrom(const QString& stored)
{
    constexpr int kTabCount = 4;
    bool ok = false;
    const int index = stored.toInt(&ok, 10);
    // For example, "2" gives 2, while "4", "-1", "abc" or an empty text give 0.
    return ok && index >= 0 && index < kTabCount ? index : 0;
}

void PeerTabModel::setShiftDown(bool value)
{
    // A repeated report of the same key state changes nothing and notifies nobody.
    if (value == shiftHeld_)
        return;
    shiftHeld_ = value;
    if (multiSelecting_)
        changes.setAndNotify(changes.value() + 1);
}
