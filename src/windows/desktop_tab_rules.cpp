/*
 * Pure predicates over the tab kind, the tab count and option strings, used to decide how the
 * strip and window behave; none keeps state, so each answer depends only on its arguments.
 */
#include "desktop_tab_rules.h"

bool isMainWindowTabType(DesktopTabType type)
{
    return type == DesktopTabType::main || type == DesktopTabType::cm || type == DesktopTabType::install;
}

bool isHideSingleItem(DesktopTabType type, int tabCount)
{
    return tabCount == 1 && (type == DesktopTabType::main || type == DesktopTabType::install);
}

bool stripShowsNoTab(DesktopTabType type, int tabCount)
{
    return type == DesktopTabType::install || (type == DesktopTabType::main && tabCount == 1);
}

bool tabDividerHidden(int index, int selected)
{
    // With selected 2, tabs 1 and 2 hide their divider, so the lines on both sides of the selected
    // tab disappear.
    return index == selected || index + 1 == selected;
}

bool closeNeedsConfirm(int tabCount, const QString& confirmOption)
{
    return tabCount >= 2 && confirmOption != QLatin1String("N");
}

bool remoteBlockApplies(const QString& accessMode, const QString& allowRemoteConfigModification)
{
    if (accessMode == QLatin1String("view"))
        return true;
    if (!accessMode.isEmpty())
        return false;
    // An "allow-" option is on only when it is "Y".
    return allowRemoteConfigModification != QLatin1String("Y");
}
