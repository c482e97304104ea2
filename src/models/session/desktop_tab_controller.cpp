/*
 * Keeps a window's tab list and its selection in one observable state, and changes that state only
 * through state.update so listeners get whole changes. Tabs are found by key with a linear scan.
 * Every selection change goes through select, which writes the index at once and schedules the
 * page view and the tab strip to follow 100 ms later. add, replace, jumpTo and remove are built on
 * these, and jumpTo and remove call onSelected and onRemoved only after the state has changed.
 */
#include "desktop_tab_controller.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <exception>

// Gives the enum's qualified name; a value outside the listed ones yields an empty text.
QString desktopTabTypeName(DesktopTabType t)
{
    switch (t) {
    case DesktopTabType::main:
        return QStringLiteral("DesktopTabType.main");
    case DesktopTabType::cm:
        return QStringLiteral("DesktopTabType.cm");
    case DesktopTabType::remoteScreen:
        return QStringLiteral("DesktopTabType.remoteScreen");
    case DesktopTabType::fileTransfer:
        return QStringLiteral("DesktopTabType.fileTransfer");
    case DesktopTabType::portForward:
        return QStringLiteral("DesktopTabType.portForward");
    case DesktopTabType::install:
        return QStringLiteral("DesktopTabType.install");
    }
    return {};
}

DesktopTabController::DesktopTabController(DesktopTabType type) :
    tabType(type) { }

// Linear scan that answers the first tab with the key, or -1 when no tab has it; callers treat -1
// as absent.
int DesktopTabController::indexOf(const QString& key) const
{
    const auto& tabs = state.value().tabs;
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].key == key)
            return static_cast<int>(i);
    return -1;
}

// The selection can point past the list after clear or after a jumpTo beyond the end, so it is
// checked before use.
std::optional<QString> DesktopTabController::selectedKey() const
{
    const DesktopTabState& s = state.value();
    if (s.selected < 0 || s.selected >= static_cast<int>(s.tabs.size()))
        return std::nullopt;
    return s.tabs[static_cast<size_t>(s.selected)].key;
}

// Null for an unknown key.
QWidget* DesktopTabController::widget(const QString& key) const
{
    const int i = indexOf(key);
    return i < 0 ? nullptr : state.value().tabs[static_cast<size_t>(i)].page;
}

void DesktopTabController::add(const TabInfo& tab, bool selectIt)
{
    // index is captured by reference: for a new key it becomes the last position, and for a
    // present key it stays the existing tab's, so select gets the right tab either way; with three
    // tabs, a new key is pushed at 3 and 3 is selected.
    int index = indexOf(tab.key);
    try {
        // The new tab and its selection are one change: listeners never
        // see the tab unselected, and hear of the arrival once.
        state.update([&](DesktopTabState& s) {
            if (index < 0) {
                s.tabs.push_back(tab);
                // The strip's item count is kept in step with the list so its scroll bounds are
                // right at once.
                s.scrollController->itemCount = static_cast<int>(s.tabs.size());
                index = static_cast<int>(s.tabs.size()) - 1;
            }
            if (selectIt)
                select(s, index);
        });
    } catch (const std::exception& e) {
        qDebug().noquote() << "Failed to jumpTo: " + QString::fromUtf8(e.what());
    }
}

bool DesktopTabController::replace(const TabInfo& tab)
{
    const int index = indexOf(tab.key);
    if (index < 0)
        return false;
    state.update([&](DesktopTabState& s) {
        s.tabs[static_cast<size_t>(index)] = tab;
        // The page view shows pages by the selection: the selected tab's new
        // page is brought in front as a selection would.
        if (s.selected == index)
            select(s, index);
    });
    return true;
}

void DesktopTabController::select(DesktopTabState& s, int index)
{
    s.selected = index;
    auto scroll = s.scrollController;
    auto pages = s.pageController;
    // The delayed action holds copies of the shared controllers and the index; when it fires it
    // reads the tab count again, so the strip scrolls only to an index that is still inside the
    // list.
    QTimer::singleShot(100, &timerContext_, [this, scroll, pages, index] {
        if (pages->attached()) {
            pages->page = index;
            pages->jumpToPage(index);
        }
        scroll->itemCount = length();
        if (scroll->attached() && index < scroll->itemCount)
            scroll->animateTo(index);
    });
}

bool DesktopTabController::jumpTo(int index, bool callOnSelected)
{
    if (index < 0)
        return false;
    // Even an index past the list is stored; onSelected runs only when a tab exists there, and
    // after the change so the listener sees the new selection.
    state.update([&](DesktopTabState& s) { select(s, index); });
    if (callOnSelected && index < length() && onSelected)
        onSelected(state.value().tabs[static_cast<size_t>(index)].key);
    return true;
}

void DesktopTabController::jumpToByKey(const QString& key)
{
    // An unknown key gives -1, which jumpTo turns away without any change.
    jumpTo(indexOf(key), true);
}

void DesktopTabController::remove(int index)
{
    const int n = length();
    // Out-of-range indexes, including -1 from a missing key, leave everything unchanged.
    if (index < 0 || index > n - 1)
        return;
    // The key is copied before the erase so onRemoved can still name the removed tab.
    const QString key = state.value().tabs[static_cast<size_t>(index)].key;
    const int s = state.value().selected;
    int t;
    // Removing the last tab, or one before the selection, moves the selection back by one: with
    // five tabs and tab 3 selected, removing tab 1 selects index 2, which is the same tab as
    // before.
    if (index == n - 1 || index < s)
        t = std::max(s - 1, 0);
    else
        t = 0;
    // The tab goes and the selection moves in one change, so the
    // selection never points past the end of the list.
    state.update([&](DesktopTabState& st) {
        st.tabs.erase(st.tabs.begin() + index);
        st.scrollController->itemCount = n - 1;
        select(st, t);
    });
    // onSelected gets the tab now at t and is skipped when the list became empty; onRemoved
    // follows with the old index and key.
    if (t < length() && onSelected)
        onSelected(state.value().tabs[static_cast<size_t>(t)].key);
    if (onRemoved)
        onRemoved(index, key);
}

void DesktopTabController::closeBy(const std::optional<QString>& key)
{
    if (!key) {
        // With no key, the selected tab is closed only while the selection points inside the list.
        const int s = state.value().selected;
        if (s < length())
            remove(s);
        return;
    }
    remove(indexOf(*key));
}

void DesktopTabController::clear()
{
    state.update([](DesktopTabState& s) { s.tabs.clear(); });
}
