// The program's popup menu: where it opens, how wide it is, and what a
// press on each kind of entry does.
#include "menu_entry_button.h"
#include "menu_entry_button_view.h"
#include "menu_entry_divider.h"
#include "popup_menu.h"
#include "popup_menu_divider.h"
#include "popup_menu_item.h"
#include "popup_menu_route.h"
#include "show_menu.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

namespace {

using Entries = std::vector<std::shared_ptr<MenuEntryBase>>;

std::shared_ptr<MenuEntryButton> button(const QString& text, QStringList* log, bool dismissOnClicked,
                                        std::shared_ptr<rx::RxBool> enabled = nullptr)
{
    // proc and the dismiss callback both write to the same log, so their order relative to
    // "closed" can be checked.
    return std::make_shared<MenuEntryButton>(
        MenuEntryButton::text(text), [log, text] { *log << "proc " + text; }, QMargins(), dismissOnClicked,
        [log] { *log << QStringLiteral("dismissCallback"); }, std::move(enabled));
}

struct OpenMenu {
    // A QPointer, so tests can see the route go null once a closed menu is deleted.
    QPointer<PopupMenuRoute> route;
};

OpenMenu open(QWidget* window, RelativeRect at, const Entries& entries, const MenuConfig& config, QStringList* log)
{
    OpenMenu m;
    m.route = showMenu(window, at, buildMenuItems(entries, window, config));
    // Connected before any click, so "closed" lands in the log in order with the entry's own
    // calls.
    QObject::connect(m.route, &PopupMenuRoute::closed, [log] { *log << QStringLiteral("closed"); });
    return m;
}

// The press and release a user makes at the centre of a widget, through
// the menu window so that the widget under the pointer gets it.
void clickOn(PopupMenuRoute* route, QWidget* target)
{
    // The centre is mapped into the route's coordinates, and the click goes through the menu
    // window so hit-testing picks the widget.
    const QPoint at = target->mapTo(route, target->rect().center());
    QTest::mouseClick(route->windowHandle(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

} // namespace

class TestPopupMenu : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void placement_data();
    void placement();
    void rightEdgeShiftsLeft();
    void widestEntry();
    void press_data();
    void press();
    void disabledEntryRebuilds();

private:
    std::unique_ptr<QWidget> window_;
};

void TestPopupMenu::init()
{
    window_ = std::make_unique<QWidget>();
    // The window sits at (100, 100) on screen, 400 × 300; menus are anchored relative to it.
    window_->setGeometry(100, 100, 400, 300);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestPopupMenu::cleanup()
{
    window_.reset();
    QCoreApplication::processEvents();
}

// A 100 × 50 menu in bounds (0, 0) – (400, 300).
void TestPopupMenu::placement_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("fits") << QRect(10, 20, 0, 0) << false << QPoint(10, 20);
    // 350 + 100 = 450 passes 400, so x becomes 400 − 100 = 300, flush with the edge.
    QTest::newRow("right edge: moved left, no margin") << QRect(350, 20, 0, 0) << false << QPoint(300, 20);
    // 280 + 50 = 330 passes 300, so y becomes 250.
    QTest::newRow("bottom: moved up") << QRect(10, 280, 0, 0) << false << QPoint(10, 250);
    QTest::newRow("left of the bounds: moved right") << QRect(-30, 20, 0, 0) << false << QPoint(0, 20);
    QTest::newRow("above the bounds: moved down") << QRect(10, -5, 0, 0) << false << QPoint(10, 0);
    // Right to left, the menu ends at the anchor's right, 150 + 50 = 200, so x = 200 − 100 = 100.
    QTest::newRow("right to left: ends at the anchor's right") << QRect(150, 20, 50, 10) << true << QPoint(100, 20);
    // 40 − 100 = −60 would start left of the bounds, so it is moved right to 0.
    QTest::newRow("right to left near the left edge") << QRect(0, 20, 40, 10) << true << QPoint(0, 20);
}

void TestPopupMenu::placement()
{
    QFETCH(QRect, anchor);
    QFETCH(bool, rtl);
    QFETCH(QPoint, position);
    QCOMPARE(popupMenuPosition(anchor, QSize(100, 50), QRect(0, 0, 400, 300), rtl), position);
}

void TestPopupMenu::rightEdgeShiftsLeft()
{
    QStringList log;
    const Entries entries {button(QStringLiteral("Open the folder"), &log, true)};
    // Anchored 10 pixels from the window's right side.
    const OpenMenu m = open(window_.get(), {390, 40, 10, 250}, entries, MenuConfig::fileManager(120), &log);
    QVERIFY(m.route);
    QVERIFY(m.route->isVisible());
    const QRect window(window_->mapToGlobal(QPoint(0, 0)), window_->size());
    QCOMPARE(m.route->width(), 120);
    QCOMPARE(m.route->geometry().right(), window.right());
    QCOMPARE(m.route->y(), window.top() + 40);
    // Closed here so that no menu is left open for the next test.
    m.route->dismiss();
}

void TestPopupMenu::widestEntry()
{
    QStringList log;
    const Entries entries {button(QStringLiteral("A"), &log, true), std::make_shared<MenuEntryDivider>(),
                           button(QStringLiteral("A much longer entry than the first"), &log, true)};
    const OpenMenu m = open(window_.get(), {10, 10, 300, 200}, entries, MenuConfig::tabMenu(), &log);
    const auto views = m.route->findChildren<MenuEntryButtonView*>();
    QCOMPARE(views.size(), 2);
    // The menu is as wide as its widest entry's size hint, and the longer text must give the wider
    // hint.
    const int widest = std::max(views[0]->sizeHint().width(), views[1]->sizeHint().width());
    QVERIFY(views[1]->sizeHint().width() > views[0]->sizeHint().width());
    QCOMPARE(m.route->width(), widest);
    // The divider takes the config's divider height; the rows 20 each, with
    // 8 pixels above and below.
    const auto dividers = m.route->findChildren<PopupMenuDivider*>();
    QCOMPARE(dividers.size(), 1);
    QCOMPARE(dividers[0]->height(), 12);
    QCOMPARE(m.route->height(), 8 + 20 + 12 + 20 + 8);
    m.route->dismiss();
}

void TestPopupMenu::press_data()
{
    QTest::addColumn<bool>("dismissOnClicked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("open");
    QTest::newRow("stays open, runs proc") << false << true << QStringList {"proc Item"} << true;
    // Closing comes first, then the dismiss callback, and only then proc.
    QTest::newRow("closes, then callback, then proc") << true << true
                                                      << QStringList {"closed", "dismissCallback", "proc Item"} << false;
    // A disabled entry closes the menu on a press and runs neither callback, whether or not it
    // dismisses on click.
    QTest::newRow("disabled: closes, runs nothing") << true << false << QStringList {"closed"} << false;
    QTest::newRow("disabled without dismiss: closes all the same") << false << false << QStringList {"closed"} << false;
}

void TestPopupMenu::press()
{
    QFETCH(bool, dismissOnClicked);
    QFETCH(bool, enabled);
    QFETCH(QStringList, log);
    QFETCH(bool, open);
    QStringList seen;
    const Entries entries {button(QStringLiteral("Item"), &seen, dismissOnClicked, std::make_shared<rx::RxBool>(enabled))};
    // The leading :: reaches the free function, because the fetched bool named open hides it.
    const OpenMenu m = ::open(window_.get(), {20, 20, 300, 200}, entries, MenuConfig::tabMenu(), &seen);
    auto* view = m.route->findChild<MenuEntryButtonView*>();
    QVERIFY(view);
    clickOn(m.route, view);
    QCOMPARE(seen, log);
    // After closing, the route may already be gone, so the pointer is tested before isVisible.
    QCOMPARE(bool(m.route) && m.route->isVisible(), open);
    if (m.route)
        m.route->dismiss();
}

void TestPopupMenu::disabledEntryRebuilds()
{
    QStringList seen;
    auto enabled = std::make_shared<rx::RxBool>(true);
    auto entry = button(QStringLiteral("Item"), &seen, false, enabled);
    const OpenMenu m = open(window_.get(), {20, 20, 300, 200}, {entry}, MenuConfig::tabMenu(), &seen);
    auto* view = m.route->findChild<MenuEntryButtonView*>();
    // Assumes the entry's content is a QLabel; the colour is read from its palette.
    const auto colour = [view] { return qobject_cast<QLabel*>(view->content())->palette().color(QPalette::WindowText); };
    QCOMPARE(colour(), MenuEntryBase::enabledStyle(window_.get()).color);
    // Flipping the flag changes the open view at once, leaving it inactive and drawn in the
    // disabled colour, without reopening the menu.
    enabled->set(false);
    QVERIFY(!view->active());
    QCOMPARE(colour(), MenuEntryBase::disabledStyle().color);
    enabled->set(true);
    clickOn(m.route, view);
    // With dismissOnClicked false, only proc runs: there is no callback, no "closed", and the menu
    // stays open for the dismiss below.
    QCOMPARE(seen, QStringList {"proc Item"});
    m.route->dismiss();
}

QTEST_MAIN(TestPopupMenu)
#include "test_popup_menu.moc"
