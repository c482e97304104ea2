#pragma once

#include <QString>

#include <cstdint>

#include "desktop_tab_controller.h"

// Taps on the tab bar: two closer than the system's double-click time are a
// double click. The first tap is never one.
class BarTapTracker {
public:
    BarTapTracker(int64_t nowMs, int doubleClickTimeMs) :
        lastClickTime_(nowMs - doubleClickTimeMs - 1000) { }
    // Records the tap; true when it completes a double click.
    bool tap(int64_t nowMs, int doubleClickTimeMs)
    {
        const bool isDouble = nowMs - lastClickTime_ < doubleClickTimeMs;
        lastClickTime_ = nowMs;
        return isDouble;
    }

private:
    int64_t lastClickTime_;
};

// The bar belongs to the process's own window for these kinds.
bool isMainWindowTabType(DesktopTabType type);
// The single tab of the main or installer window is not shown.
bool isHideSingleItem(DesktopTabType type, int tabCount);
// The strip shows no tab at all.
bool stripShowsNoTab(DesktopTabType type, int tabCount);
// The divider right of a tab is hidden next to the selected tab.
bool tabDividerHidden(int index, int selected);

// Closing a window with several tabs asks first, unless the user turned the
// question off ("enable-confirm-closing-tabs" is "N").
bool closeNeedsConfirm(int tabCount, const QString& confirmOption);

// Whether the main page blocks pointer input driven by a remote peer:
// always in view-only access, never for another access mode, and with no
// access mode unless remote changes of the configuration are allowed.
bool remoteBlockApplies(const QString& accessMode, const QString& allowRemoteConfigModification);
