#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "observable.h"

class QWidget;

enum class DesktopTabType { main,
                            cm,
                            remoteScreen,
                            fileTransfer,
                            portForward,
                            install };

// "DesktopTabType.remoteScreen" and so on.
QString desktopTabTypeName(DesktopTabType t);

// One tab of a window; made by the window's page and not changed afterwards.
struct TabInfo {
    QString key; // unique within its controller
    QString label; // shown through translate unless the bar has a label getter
    // Icon names; no icon is shown unless both are set.
    QString selectedIcon;
    QString unselectedIcon;
    bool closable = false;
    std::function<void()> onClose; // absent: the close button removes the tab
    std::function<void()> onTap; // runs after a tap has selected the tab
    QWidget* page = nullptr; // owned by the tab bar's page view
};

// Horizontal scroll of the tab strip. The strip attaches by setting
// animateTo; all items are treated as equally wide.
struct TabStripScroll {
    int itemCount = 0;
    std::function<void(int index)> animateTo; // bring item into view, 300 ms ease
    bool attached() const { return static_cast<bool>(animateTo); }
};

// Page view of the tab pages; the view attaches by setting jumpToPage.
struct TabPageControl {
    int page = 0;
    std::function<void(int page)> jumpToPage; // without animation
    bool attached() const { return static_cast<bool>(jumpToPage); }
};

struct DesktopTabState {
    std::vector<TabInfo> tabs;
    // Shared so that copies of the state (listeners get a snapshot) talk to
    // the same strip and page view.
    std::shared_ptr<TabStripScroll> scrollController = std::make_shared<TabStripScroll>();
    std::shared_ptr<TabPageControl> pageController = std::make_shared<TabPageControl>();
    int selected = 0;
};

// The observable tab list of one window, with its selection. Each window
// creates one and registers it in the instance's registry, found by type.
class DesktopTabController {
public:
    explicit DesktopTabController(DesktopTabType type);
    DesktopTabController(const DesktopTabController&) = delete;
    DesktopTabController& operator=(const DesktopTabController&) = delete;

    rx::Observable<DesktopTabState> state;
    const DesktopTabType tabType;
    std::function<void(int index, const QString& key)> onRemoved;
    std::function<void(const QString& key)> onSelected;

    // Appends the tab unless its key is present, then selects it. A tab whose
    // key exists is dropped and the existing one is selected. Without
    // `select` the selection stays where it is.
    void add(const TabInfo& tab, bool select = true);
    // Puts the tab in place of the one with its key (label, page and all),
    // keeping the selection; the page view shows the new page when that tab
    // is the selected one. False when no tab has the key.
    bool replace(const TabInfo& tab);
    // Selects index (not checked against the tab count); false for negative.
    bool jumpTo(int index, bool callOnSelected = true);
    void jumpToByKey(const QString& key);
    void remove(int index);
    // No key: the selected tab (when it exists); else the first with the key.
    void closeBy(const std::optional<QString>& key);
    // Empties the list without callbacks; the selection keeps its value.
    void clear();

    int length() const { return static_cast<int>(state.value().tabs.size()); }
    int indexOf(const QString& key) const;
    // The key of the selected tab; none while the selection is past the
    // list. It changes with the selection, before the page view follows.
    std::optional<QString> selectedKey() const;
    QWidget* widget(const QString& key) const;

private:
    // Selects index within a state change; the page and the strip follow
    // 100 ms later.
    void select(DesktopTabState& s, int index);

    // Context of the delayed selection actions: they die with the controller.
    QObject timerContext_;
};
