#include "desktop_tab.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <set>
#include <vector>

#include "action_icon.h"
#include "asset_picture.h"
#include "desktop_tab_item.h"
#include "peer_label.h"
#include "program_version.h"
#include "small_views.h"
#include "state_global.h"
#include "tab_strip_layout.h"
#include "window_services.h"
#include "windows_runtime.h"

namespace {

int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Keep the system's title bar and frame; the tab bar then draws none.
bool compatibleUiMode()
{
    auto core = windowServices().core;
    return core && core->useCompatibleUiMode();
}

int doubleClickTime()
{
    auto core = windowServices().core;
    return core ? core->getDoubleClickTime() : QApplication::doubleClickInterval();
}

QString logoAsset()
{
    return QStringLiteral(":/assets/logo.svg");
}

constexpr int kLogoSize = 16;

// The product logo; the program's asset when present, else a drawn mark.
class LogoView : public QWidget {
public:
    LogoView() { setFixedSize(kLogoSize, kLogoSize); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPixmap logo = assetPicture(logoAsset(), size(), this);
        if (!logo.isNull()) {
            p.drawPixmap(rect(), logo);
            return;
        }
        p.setBrush(QColor(0xFF0070FF));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(rect(), 4, 4);
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(QPolygonF({QPointF(4, 4), QPointF(8, 12), QPointF(12, 4)}));
    }
};

} // namespace

void DesktopTab::drawLogoAhead(qreal ratio)
{
    (void)assetPicture(logoAsset(), QSize(kLogoSize, kLogoSize), ratio);
}

std::shared_ptr<rx::Observable<QString>> DesktopTab::labelGetterAlias(const QString& peerId)
{
    return peerAliasLabel(windowServices().core.get(), peerId);
}

DesktopTab::DesktopTab(std::shared_ptr<DesktopTabController> controller, DesktopTabOptions options, QWidget* parent) :
    QWidget(parent),
    controller_(std::move(controller)),
    options_(std::move(options)),
    tabType_(controller_->tabType),
    isMainWindow_(isMainWindowTabType(tabType_)),
    taps_(nowMs(), doubleClickTime()),
    timers_(windowServices().timers)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildBar());
    col->addWidget(buildPageView(), 1);
    bindController();

    stripModel_ = options_.stripModel;
    stateListener_ = controller_->state.listen([this](const DesktopTabState&) { rebuild(); });
    tabBarSub_ = rx::Subscription<bool>(stateGlobal().showTabBar, [this](const bool&) { applyBarVisibility(); });
    rebuild();
    bindStripModel();
}

// The bar: the drag area with the logo and the tab strip, the window's
// buttons, and a line under them.
QWidget* DesktopTab::buildBar()
{
    // The bar's widgets are made in place rather than placed afterwards:
    // the logo and the strip are shown while they are built, and a widget
    // shown outside the window is polished and measured again in it.
    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("tabBar"));
    bar_->setFixedHeight(28);
    auto* barCol = new QVBoxLayout(bar_);
    barCol->setContentsMargins(0, 0, 0, 0);
    barCol->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildDragArea(), 1);
    row->addWidget(buildActionPanel());
    barCol->addLayout(row);
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E0E0E0;"));
    barCol->addWidget(line);
    return bar_;
}

QWidget* DesktopTab::buildDragArea()
{
    dragArea_ = new QWidget(bar_);
    dragArea_->setObjectName(QStringLiteral("dragArea"));
    dragArea_->installEventFilter(this);
    auto* dragRow = new QHBoxLayout(dragArea_);
    dragRow->setContentsMargins(0, 0, 0, 0);
    dragRow->setSpacing(0);
    logo_ = buildLogo();
    // Placed before it is shown or hidden: a widget without a parent that
    // is shown becomes a window of its own.
    dragRow->addWidget(logo_);
    logo_->setVisible(!compatibleUiMode());
    dragRow->addWidget(buildStrip(), 1);
    return dragArea_;
}

QWidget* DesktopTab::buildLogo()
{
    auto* logo = new QWidget;
    auto* logoRow = new QHBoxLayout(logo);
    logoRow->setContentsMargins(5, 0, 10, 0);
    logoRow->setSpacing(0);
    logoRow->addWidget(new LogoView);
    if (options_.showTitle) {
        auto* title = new QLabel(QStringLiteral("Vantiro -v") + programVersion());
        title->setObjectName(QStringLiteral("tabBarTitle"));
        QFont f = title->font();
        f.setPointSizeF(13);
        title->setFont(f);
        title->setContentsMargins(2, 0, 0, 0);
        logoRow->addWidget(title);
    }
    return logo;
}

QWidget* DesktopTab::buildStrip()
{
    strip_ = new QScrollArea(dragArea_);
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setWidgetResizable(true);
    strip_->setFixedHeight(27);
    // A click on a tab or its close button leaves the keyboard where the
    // user was typing: the strip is no control of its own to take it.
    strip_->setFocusPolicy(Qt::NoFocus);
    strip_->viewport()->installEventFilter(this);
    stripContent_ = new QWidget;
    stripRow_ = new TabStripLayout(stripContent_);
    strip_->setWidget(stripContent_);
    return strip_;
}

void DesktopTab::scrollByWheel()
{
    QScrollBar* sb = strip_->horizontalScrollBar();
    auto* anim = new QPropertyAnimation(sb, "value", sb);
    anim->setDuration(200);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    anim->setEndValue(sb->value() - wheelDelta_);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget* DesktopTab::buildActionPanel()
{
    panel_ = new WindowActionPanel(isMainWindow_, tabType_, options_.showMaximize, options_.tail,
                                   options_.onWindowCloseButton);
    if (compatibleUiMode()) {
        // The system title bar carries the window buttons.
        for (auto* child : panel_->findChildren<ActionIcon*>())
            child->hide();
    }
    return panel_;
}

QWidget* DesktopTab::buildPageView()
{
    pages_ = new QStackedWidget;
    pages_->setObjectName(QStringLiteral("pageView"));
    QWidget* pageView = pages_;
    if (options_.pageViewBuilder)
        pageView = options_.pageViewBuilder(pages_);
    if (tabType_ == DesktopTabType::main) {
        // A peer that drives this computer's mouse must not operate the
        // main window.
        pageView = buildRemoteBlock(pageView, windowServices().core, []() -> QCoro::Task<bool> {
            auto core = windowServices().core;
            if (!core)
                co_return false;
            QString accessMode;
            QString allow;
            try {
                accessMode = co_await core->mainGetOption(QStringLiteral("access-mode"));
                if (accessMode.isEmpty())
                    allow = co_await core->mainGetOption(QStringLiteral("allow-remote-config-modification"));
            } catch (const std::exception& e) {
                qDebug().noquote() << "Failed to read the access mode: " + QString::fromUtf8(e.what());
                co_return false;
            }
            co_return remoteBlockApplies(accessMode, allow);
        });
    }
    return pageView;
}

void DesktopTab::bindController()
{
    // The controller moves the page view and the strip, 100 ms after each
    // selection. A move that the selection has gone past since goes to the
    // tab selected now: of a burst of selections (clients arriving one
    // after another), the first move due shows the newest page and the
    // moves queued behind it find it in place, instead of each showing,
    // and building, the page of a tab that is no longer selected.
    QPointer<QStackedWidget> pages = pages_;
    QPointer<QScrollArea> strip = strip_;
    const auto target = [this](int asked, int count) {
        const int selected = controller_->state.value().selected;
        return selected >= 0 && selected < count ? selected : asked;
    };
    controller_->state.value().pageController->jumpToPage = [pages, target, this](int asked) {
        if (!pages)
            return;
        const auto& tabs = controller_->state.value().tabs;
        const int page = target(asked, int(tabs.size()));
        if (page >= 0 && page < int(tabs.size()) && tabs[size_t(page)].page)
            pages->setCurrentWidget(tabs[size_t(page)].page);
    };
    controller_->state.value().scrollController->animateTo = [strip, target, this](int asked) {
        if (!strip)
            return;
        const auto items = tabItems();
        const int index = target(asked, int(items.size()));
        if (index < 0 || index >= items.size())
            return;
        syncStrip();
        strip->ensureWidgetVisible(items[index], 0, 0);
    };
}

DesktopTab::~DesktopTab()
{
    if (wheelTimer_)
        timers_->stop(wheelTimer_);
    controller_->state.unlisten(stateListener_);
    controller_->state.value().pageController->jumpToPage = nullptr;
    controller_->state.value().scrollController->animateTo = nullptr;
}

bool DesktopTab::isHideSingleItem() const
{
    return ::isHideSingleItem(tabType_, controller_->length());
}

QList<DesktopTabItem*> DesktopTab::tabItems() const
{
    QList<DesktopTabItem*> out;
    for (int i = 0; i < stripRow_->count(); ++i)
        if (auto* item = qobject_cast<DesktopTabItem*>(stripRow_->itemAt(i)->widget()))
            out << item;
    return out;
}

void DesktopTab::applyBarVisibility()
{
    const bool hidden = !stateGlobal().showTabBar.value() || (compatibleUiMode() && isHideSingleItem());
    bar_->setVisible(!hidden);
}

bool DesktopTab::followOnePage()
{
    // A tab added at the end or one gone: the pages line up with the tabs
    // but for one, found without sets (a window may hold thousands).
    const auto& tabs = controller_->state.value().tabs;
    std::vector<QWidget*> wanted;
    wanted.reserve(tabs.size());
    for (const auto& t : tabs)
        if (t.page)
            wanted.push_back(t.page);
    const size_t n = size_t(pages_->count());
    const size_t m = wanted.size();
    size_t lead = 0;
    while (lead < n && lead < m && pages_->widget(int(lead)) == wanted[lead])
        ++lead;
    if (lead == n && n == m)
        return true;
    if (lead == n && m == n + 1 && pages_->indexOf(wanted[n]) < 0) {
        QWidget* page = wanted[n];
        if (pages_->currentWidget() && page->isHidden())
            page->setGeometry(QRect());
        pages_->addWidget(page);
        return true;
    }
    if (n == m + 1) {
        for (size_t i = lead; i < m; ++i)
            if (pages_->widget(int(i + 1)) != wanted[i])
                return false;
        QWidget* gone = pages_->widget(int(lead));
        pages_->removeWidget(gone);
        gone->deleteLater();
        return true;
    }
    return false;
}

void DesktopTab::syncPages()
{
    if (followOnePage()) {
        if (pages_->count() == 1)
            pages_->setCurrentIndex(0);
        return;
    }
    const auto& tabs = controller_->state.value().tabs;
    std::set<QWidget*> wanted;
    for (const auto& t : tabs)
        if (t.page)
            wanted.insert(t.page);
    // Looked up in sets: a window may hold a hundred pages, and this runs
    // at every change of its tabs.
    std::set<QWidget*> present;
    for (int i = pages_->count() - 1; i >= 0; --i) {
        QWidget* w = pages_->widget(i);
        if (!wanted.count(w)) {
            // A page whose tab is gone goes with it (its session ends).
            pages_->removeWidget(w);
            w->deleteLater();
        } else {
            present.insert(w);
        }
    }
    for (const auto& t : tabs) {
        if (!t.page || !present.insert(t.page).second)
            continue;
        // A page put behind the one shown would make Qt repaint the whole
        // page area at the page's default geometry, once per page added
        // (a client arriving, a session opened); it gets its geometry
        // when it is shown.
        if (pages_->currentWidget() && t.page->isHidden())
            t.page->setGeometry(QRect());
        pages_->addWidget(t.page);
    }
    if (pages_->count() == 1)
        pages_->setCurrentIndex(0);
}

namespace {

// What a tab item was made from; an item is kept while this stays.
DesktopTabItem::Source itemSource(const TabInfo& t)
{
    return {t.label, t.selectedIcon, t.unselectedIcon, t.closable};
}

} // namespace

DesktopTabItem* DesktopTab::makeItem(const TabInfo& t, int index, int selected)
{
    DesktopTabItem::Config c;
    c.index = index;
    c.key = t.key;
    c.label = options_.labelGetter ? options_.labelGetter(t.label)
                                   : std::make_shared<rx::Observable<QString>>(t.label);
    c.selectedIcon = t.selectedIcon;
    c.unselectedIcon = t.unselectedIcon;
    c.closable = t.closable;
    c.selected = selected;
    // By key: the item outlives changes of its index.
    std::weak_ptr<DesktopTabController> weak = controller_;
    const auto onClose = t.onClose;
    const QString key = t.key;
    c.onClose = [weak, onClose, key] {
        if (onClose) {
            onClose();
        } else if (auto ctl = weak.lock()) {
            ctl->remove(ctl->indexOf(key));
        }
    };
    const auto onTap = t.onTap;
    c.onTap = [weak, onTap, key] {
        if (auto ctl = weak.lock())
            ctl->jumpTo(ctl->indexOf(key), true);
        if (onTap)
            onTap();
    };
    if (options_.tabBuilder) {
        auto builder = options_.tabBuilder;
        c.tabBuilder = [builder](const QString& key, QWidget* icon, QWidget* label) {
            return builder(key, icon, label, TabThemeConf {});
        };
    }
    c.maxLabelWidth = options_.maxLabelWidth.value_or(200);
    c.selectedBackground = options_.selectedTabBackgroundColor.value_or(options_.theme.selectedTabBackgroundColor);
    c.theme = options_.theme;
    c.selectedBorder = options_.selectedBorderColor;
    c.dividerHidden = tabDividerHidden(index, selected);
    auto* item = new DesktopTabItem(c);
    item->setSource(itemSource(t));
    return item;
}

void DesktopTab::rebuild()
{
    applyBarVisibility();
    syncPages();
    // A strip over a model follows the model's own announcements.
    if (stripModel_)
        return;
    // The strip keeps the item of every tab that is still there and only
    // moves it, so a pointer held on a tab (a press, a hover) survives a
    // change of the list.
    const DesktopTabState& s = controller_->state.value();
    const int n = int(s.tabs.size());
    QHash<QString, DesktopTabItem*> existing;
    for (auto* item : tabItems())
        existing.insert(item->key(), item);
    QList<DesktopTabItem*> wanted;
    if (!stripShowsNoTab(tabType_, n)) {
        for (int i = 0; i < n; ++i) {
            const TabInfo& t = s.tabs[size_t(i)];
            DesktopTabItem* item = existing.take(t.key);
            if (item && item->source() != itemSource(t)) {
                existing.insert(t.key + QChar(0), item);
                item = nullptr;
            }
            if (item)
                item->setPlacement(i, s.selected, tabDividerHidden(i, s.selected));
            else
                item = makeItem(t, i, s.selected);
            wanted << item;
        }
    }
    arrangeStrip(existing, wanted);
    syncStrip();
}

void DesktopTab::arrangeStrip(const QHash<QString, DesktopTabItem*>& gone, const QList<DesktopTabItem*>& wanted)
{
    for (auto* item : gone) {
        stripRow_->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    // Only the tabs out of place move; the others keep their place and
    // their geometry.
    for (int i = 0; i < wanted.size(); ++i) {
        QLayoutItem* at = stripRow_->itemAt(i);
        if (at && at->widget() == wanted[i])
            continue;
        stripRow_->removeWidget(wanted[i]);
        stripRow_->insertWidget(i, wanted[i]);
    }
}

void DesktopTab::syncStrip()
{
    // The strip's content learns its new width from its layout, but the
    // scroll area around it only looks again when asked: without this the
    // tabs are squeezed into the strip's width and cannot be scrolled to.
    stripRow_->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(strip_, &request);
    // Once more after the pending layout work of this turn (the bar's own
    // buttons may still change the strip's width).
    QCoreApplication::postEvent(strip_, new QEvent(QEvent::LayoutRequest));
}

void DesktopTab::rebuildAll()
{
    for (auto* item : tabItems()) {
        stripRow_->removeWidget(item);
        item->deleteLater();
    }
    if (stripModel_)
        resetStripRows();
    else
        rebuild();
}

void DesktopTab::bindStripModel()
{
    if (!stripModel_)
        return;
    QAbstractItemModel* m = stripModel_;
    connect(m, &QAbstractItemModel::rowsInserted, this, &DesktopTab::stripRowsInserted);
    connect(m, &QAbstractItemModel::rowsRemoved, this, &DesktopTab::stripRowsRemoved);
    connect(m, &QAbstractItemModel::dataChanged, this, &DesktopTab::stripDataChanged);
    connect(m, &QAbstractItemModel::modelReset, this, &DesktopTab::resetStripRows);
    connect(m, &QAbstractItemModel::rowsMoved, this, &DesktopTab::resetStripRows);
    connect(m, &QAbstractItemModel::layoutChanged, this, &DesktopTab::resetStripRows);
    resetStripRows();
}

bool DesktopTab::rowSelected(int row) const
{
    return stripModel_ && row >= 0 && row < stripModel_->rowCount()
        && stripModel_->index(row, 0).data(options_.stripSelectedRole).toBool();
}

DesktopTabItem* DesktopTab::makeRowItem(int row)
{
    const QModelIndex at = stripModel_->index(row, 0);
    TabInfo t;
    t.key = at.data(options_.stripKeyRole).toString();
    // Its close and tap rules are the controller's tab's.
    const int i = controller_->indexOf(t.key);
    if (i >= 0)
        t = controller_->state.value().tabs[size_t(i)];
    t.label = at.data(Qt::DisplayRole).toString();
    const bool selected = rowSelected(row);
    DesktopTabItem* item = makeItem(t, row, selected ? row : -1);
    if (options_.tabUpdater && item->content())
        options_.tabUpdater(item->content(), at, {});
    return item;
}

void DesktopTab::placeRows(int from, int to)
{
    const int n = stripRow_->count();
    from = std::max(from, 0);
    to = std::min(to, n - 1);
    bool nextSelected = rowSelected(to + 1);
    // From the right, so each tab knows whether the one after it is selected.
    for (int i = to; i >= from; --i) {
        const bool selected = rowSelected(i);
        if (auto* item = qobject_cast<DesktopTabItem*>(stripRow_->itemAt(i)->widget()))
            item->setPlacement(i, selected ? i : -1, selected || nextSelected);
        nextSelected = selected;
    }
}

void DesktopTab::stripRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (stripRow_->count() + (last - first + 1) != stripModel_->rowCount()) {
        resetStripRows();
        return;
    }
    for (int row = first; row <= last; ++row)
        stripRow_->insertWidget(row, makeRowItem(row));
    // The tab before keeps its divider only while the new one is not
    // selected; the ones after have moved up by the rows inserted.
    placeRows(first - 1, stripRow_->count() - 1);
    syncStrip();
}

void DesktopTab::stripRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (stripRow_->count() - (last - first + 1) != stripModel_->rowCount()) {
        resetStripRows();
        return;
    }
    for (int row = last; row >= first; --row) {
        QLayoutItem* gone = stripRow_->takeAt(row);
        if (QWidget* w = gone->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete gone;
    }
    placeRows(first - 1, stripRow_->count() - 1);
    syncStrip();
}

void DesktopTab::stripDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles)
{
    if (topLeft.parent().isValid())
        return;
    const auto has = [&roles](int role) { return roles.isEmpty() || roles.contains(role); };
    const int last = std::min(bottomRight.row(), stripRow_->count() - 1);
    for (int row = topLeft.row(); row <= last; ++row) {
        auto* item = qobject_cast<DesktopTabItem*>(stripRow_->itemAt(row)->widget());
        if (!item)
            continue;
        const QModelIndex at = stripModel_->index(row, 0);
        if (has(Qt::DisplayRole))
            item->setLabel(at.data(Qt::DisplayRole).toString());
        if (options_.tabUpdater && item->content())
            options_.tabUpdater(item->content(), at, roles);
    }
    // A change of selection redraws the two tabs and the dividers next to them.
    if (has(options_.stripSelectedRole))
        placeRows(topLeft.row() - 1, last);
}

void DesktopTab::resetStripRows()
{
    if (!stripModel_)
        return;
    // The tabs whose keys stay keep their items, as in the controller's strip.
    QHash<QString, DesktopTabItem*> existing;
    for (auto* item : tabItems())
        existing.insert(item->key(), item);
    QList<DesktopTabItem*> wanted;
    const int n = stripModel_->rowCount();
    for (int row = 0; row < n; ++row) {
        const QModelIndex at = stripModel_->index(row, 0);
        DesktopTabItem* item = existing.take(at.data(options_.stripKeyRole).toString());
        if (item) {
            item->setLabel(at.data(Qt::DisplayRole).toString());
            if (options_.tabUpdater && item->content())
                options_.tabUpdater(item->content(), at, {});
        } else {
            item = makeRowItem(row);
        }
        wanted << item;
    }
    arrangeStrip(existing, wanted);
    placeRows(0, n - 1);
    syncStrip();
}

void DesktopTab::scrollStrip(int direction)
{
    QScrollBar* sb = strip_->horizontalScrollBar();
    const int step = std::max(1, strip_->viewport()->width() / 2);
    sb->setValue(sb->value() + (direction < 0 ? -step : step));
}

void DesktopTab::changeEvent(QEvent* event)
{
    // Labels go through translate: a language change builds them again.
    if (event->type() == QEvent::LanguageChange)
        rebuildAll();
    QWidget::changeEvent(event);
}

void DesktopTab::barTapped()
{
    const bool isDouble = taps_.tap(nowMs(), doubleClickTime());
    if (!isDouble)
        return;
    [](bool main) -> QCoro::Task<> {
        const bool maximized = co_await WindowActionPanel::toggleMaximize(main);
        stateGlobal().setMaximized(maximized);
    }(isMainWindow_);
}

bool DesktopTab::eventFilter(QObject* watched, QEvent* event)
{
    const bool onBar = watched == dragArea_ || watched == strip_->viewport();
    if (!onBar)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // The second press of a double click comes as its own event type; it
    // is a press of the bar like the first, and its release the second tap.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            pressed_ = true;
            dragged_ = false;
            pressPos_ = e->globalPos();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (pressed_ && !dragged_
            && (e->globalPos() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            dragged_ = true;
            WindowActionPanel::startDragging(isMainWindow_);
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && pressed_ && !dragged_ && options_.showMaximize)
            barTapped();
        pressed_ = false;
        break;
    }
    case QEvent::Wheel: {
        if (watched != strip_->viewport())
            break;
        auto* e = static_cast<QWheelEvent*>(event);
        if (strip_->horizontalScrollBar()->maximum() <= 0)
            break;
        wheelDelta_ = e->angleDelta().y();
        if (wheelTimer_)
            timers_->stop(wheelTimer_);
        wheelTimer_ = timers_->start(50, false, [this] {
            wheelTimer_ = 0;
            scrollByWheel();
        });
        // Taken here: an ignored wheel event would go on to the scroll area,
        // which scrolls at once.
        e->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
