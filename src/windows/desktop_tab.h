#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "desktop_tab_controller.h"
#include "desktop_tab_rules.h"
#include "observable.h"
#include "tabbar_theme.h"
#include "window_action_panel.h"

class ModelTimers;
class QScrollArea;
class QStackedWidget;
class DesktopTabItem;
class TabStripLayout;

// What a tab builder gets besides the key and the views: the icon size.
struct TabThemeConf {
    double iconSize = 18;
};

using LabelGetter = std::function<std::shared_ptr<rx::Observable<QString>>(const QString& label)>;

struct DesktopTabOptions {
    bool showTitle = true;
    bool showMaximize = true;
    LabelGetter labelGetter; // none: the label is fixed
    std::optional<double> maxLabelWidth; // none: 200
    WindowActionPanel::CloseHandler onWindowCloseButton;
    std::function<QWidget*(QWidget* pageView)> pageViewBuilder;
    // Builds a tab's content from its key, icon and label views.
    std::function<QWidget*(const QString& key, QWidget* icon, QWidget* label, TabThemeConf conf)> tabBuilder;
    QWidget* tail = nullptr;
    std::optional<QColor> selectedTabBackgroundColor; // none: the theme's
    std::optional<QColor> selectedBorderColor;
    TabbarTheme theme = TabbarTheme::standard();
    // When set, the strip shows this model's rows, one tab per row in the
    // controller's order, instead of comparing the controller's tabs at
    // each of its changes: an inserted row adds its tab, a removed row
    // takes its tab away, and a changed row updates that tab alone (its
    // label from Qt::DisplayRole, its look from stripSelectedRole). The
    // model outlives the bar.
    QAbstractItemModel* stripModel = nullptr;
    int stripKeyRole = Qt::UserRole; // the tab's key, as text
    int stripSelectedRole = Qt::UserRole + 1; // true on the selected tab
    // Brings what tabBuilder made up to date with its row; no roles: all.
    std::function<void(QWidget* content, const QModelIndex& row, const QVector<int>& roles)> tabUpdater;
};

// A window below the OS frame: the 28 px tab bar (logo and title, the tabs,
// the window buttons; also the window's drag handle) over the page of the
// selected tab.
class DesktopTab : public QWidget {
    Q_OBJECT
public:
    DesktopTab(std::shared_ptr<DesktopTabController> controller, DesktopTabOptions options = {},
               QWidget* parent = nullptr);
    ~DesktopTab() override;

    bool isHideSingleItem() const;
    bool isMainWindow() const { return isMainWindow_; }

    // A session window's tab label: the peer's alias, else its id.
    static std::shared_ptr<rx::Observable<QString>> labelGetterAlias(const QString& peerId);
    // Draws the bar's logo, at `ratio`, into Qt's pixmap cache, where a bar
    // made later in the process finds it.
    static void drawLogoAhead(qreal ratio);
    // Windows builds that keep the system title bar and frame; set by the
    // shell, off by default.

    QWidget* bar() const { return bar_; }
    QStackedWidget* pageView() const { return pages_; }
    WindowActionPanel* actionPanel() const { return panel_; }
    QList<DesktopTabItem*> tabItems() const;
    // The bar's tap rule (double click maximises or restores).
    void barTapped();
    // Scrolls the tab strip half its width back (direction < 0) or forward.
    void scrollStrip(int direction);
    QScrollArea* strip() const { return strip_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The constructor's steps: the bar and its parts, the page view, and
    // the controller's hooks into both.
    QWidget* buildBar();
    QWidget* buildDragArea();
    QWidget* buildLogo();
    QWidget* buildStrip();
    QWidget* buildActionPanel();
    QWidget* buildPageView();
    void bindController();
    void rebuild();
    void rebuildAll();
    void syncStrip();
    // Takes the tabs in `gone` away and puts `wanted` in that order.
    void arrangeStrip(const QHash<QString, DesktopTabItem*>& gone, const QList<DesktopTabItem*>& wanted);
    DesktopTabItem* makeItem(const TabInfo& tab, int index, int selected);
    // The strip over options_.stripModel.
    void bindStripModel();
    DesktopTabItem* makeRowItem(int row);
    void stripRowsInserted(const QModelIndex& parent, int first, int last);
    void stripRowsRemoved(const QModelIndex& parent, int first, int last);
    void stripDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    void resetStripRows();
    // Brings the index, selection and divider of the tabs from..to up to
    // date with their rows.
    void placeRows(int from, int to);
    bool rowSelected(int row) const;
    void syncPages();
    // The pages follow one tab added at the end or one gone; false for any
    // other change.
    bool followOnePage();
    void applyBarVisibility();
    // Scrolls the strip by the last wheel turn, eased.
    void scrollByWheel();

    std::shared_ptr<DesktopTabController> controller_;
    DesktopTabOptions options_;
    DesktopTabType tabType_;
    bool isMainWindow_;
    QWidget* bar_ = nullptr;
    QWidget* logo_ = nullptr;
    QWidget* dragArea_ = nullptr;
    QScrollArea* strip_ = nullptr;
    QWidget* stripContent_ = nullptr;
    TabStripLayout* stripRow_ = nullptr;
    QPointer<QAbstractItemModel> stripModel_;
    QStackedWidget* pages_ = nullptr;
    WindowActionPanel* panel_ = nullptr;
    BarTapTracker taps_;
    QPoint pressPos_;
    bool pressed_ = false;
    bool dragged_ = false;
    // Wheel turns over the strip within 50 ms make one scroll, by the last
    // turn's delta, on the window's timers as they were when the bar was
    // made (the timer is stopped on the same ones).
    std::shared_ptr<ModelTimers> timers_;
    int wheelTimer_ = 0;
    int wheelDelta_ = 0;
    int stateListener_ = 0;
    rx::Subscription<bool> tabBarSub_;
};
