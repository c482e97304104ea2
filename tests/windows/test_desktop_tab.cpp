#include <QTest>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "action_icon.h"
#include "await_task.h"
#include "bridge_session_core_port.h"
#include "close_confirm_dialog.h"
#include "desktop_tab.h"
#include "desktop_tab_item.h"
#include "desktop_tab_page.h"
#include "dialog_port.h"
#include "draggable_divider.h"
#include "fake_dialog_port.h"
#include "fake_timers.h"
#include "fakes.h"
#include "ffi.h"
#include "overlay_dialog_manager.h"
#include "refresh_wrapper.h"
#include "remote_count_state.h"
#include "shared_registry.h"
#include "state_global.h"
#include "window_manager.h"
#include "window_show_spy.h"
#include "windows_runtime.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {

TabInfo tab(const QString& key, bool closable = true)
{
    TabInfo t;
    t.key = key;
    t.label = key;
    t.closable = closable;
    t.page = new QWidget;
    return t;
}

// The names of the watched widgets in the order they were shown.
class ShowRecorder : public QObject {
public:
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            shown << watched->objectName();
        return QObject::eventFilter(watched, event);
    }
};

// How often each watched widget moved or changed its size.
class GeometryRecorder : public QObject {
public:
    QHash<QObject*, int> changes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            ++changes[watched];
        return QObject::eventFilter(watched, event);
    }
};

// A strip's row: its key in Qt::UserRole, selected in Qt::UserRole + 1.
QStandardItem* stripRow(const QString& key, bool selected)
{
    auto* item = new QStandardItem(key);
    item->setData(key, Qt::UserRole);
    item->setData(selected, Qt::UserRole + 1);
    return item;
}

} // namespace

class TestDesktopTab : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeKit> kit;
    std::shared_ptr<FakeMainWindow> mainWindow;
    std::shared_ptr<FakeCore> core;
    std::shared_ptr<FakeDialogPort> dialogs;
    QWidget* host = nullptr;

private slots:
    void init()
    {
        kit = std::make_shared<FakeKit>();
        mainWindow = std::make_shared<FakeMainWindow>();
        core = std::make_shared<FakeCore>();
        auto& s = windowServices();
        s.kit = kit;
        s.mainWindow = mainWindow;
        s.core = core;
        setInstanceContext({DesktopType::remote, WindowType::RemoteDesktop, 5, {}});
        stateGlobal().setFullscreen(false, false);
        stateGlobal().setMaximized(false);
        dialogs = FakeDialogPort::install();
        host = new QWidget;
        host->resize(900, 600);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        dialogs->overlay = host;
    }

    void cleanup()
    {
        delete host;
        host = nullptr;
        windowServices().timers = std::make_shared<QtModelTimers>();
        rx::SharedRegistry::instance().remove<FFI>();
    }

    void tapRule_data()
    {
        QTest::addColumn<QList<int>>("taps"); // ms after the first tap
        QTest::addColumn<QList<bool>>("doubles");
        QTest::newRow("first tap never") << QList<int> {0} << QList<bool> {false};
        QTest::newRow("two close taps") << QList<int> {0, 100} << QList<bool> {false, true};
        QTest::newRow("third right after toggles again") << QList<int> {0, 100, 150} << QList<bool> {false, true, true};
        QTest::newRow("too slow") << QList<int> {0, 500} << QList<bool> {false, false};
    }

    void tapRule()
    {
        QFETCH(QList<int>, taps);
        QFETCH(QList<bool>, doubles);
        const int64_t start = 1'000'000;
        BarTapTracker t(start, 500);
        QList<bool> got;
        for (int ms : taps)
            got << t.tap(start + ms, 500);
        QCOMPARE(got, doubles);
    }

    void rules()
    {
        QVERIFY(isHideSingleItem(DesktopTabType::main, 1));
        QVERIFY(isHideSingleItem(DesktopTabType::install, 1));
        QVERIFY(!isHideSingleItem(DesktopTabType::remoteScreen, 1));
        QVERIFY(stripShowsNoTab(DesktopTabType::install, 3));
        QVERIFY(!stripShowsNoTab(DesktopTabType::main, 2));
        // The divider right of a tab goes next to the selected tab.
        QVERIFY(tabDividerHidden(2, 2) && tabDividerHidden(1, 2) && !tabDividerHidden(0, 2) && !tabDividerHidden(3, 2));
        QVERIFY(!closeNeedsConfirm(1, ""));
        QVERIFY(closeNeedsConfirm(3, ""));
        QVERIFY(!closeNeedsConfirm(3, "N"));
        QVERIFY(remoteBlockApplies("view", "Y"));
        QVERIFY(!remoteBlockApplies("full", ""));
        QVERIFY(remoteBlockApplies("", ""));
        QVERIFY(!remoteBlockApplies("", "Y"));
    }

    void mainWindowBar()
    {
        // A count an earlier page left behind starts again at one tab.
        auto stale = std::make_shared<rx::RxInt>(7);
        rx::SharedRegistry::instance().put<rx::RxInt>(stale, RemoteCountState::tag());
        auto* page = new DesktopTabPage({}, host);
        QCOMPARE(RemoteCountState::find()->value(), 1);
        page->resize(host->size());
        page->show();
        DesktopTab* bar = page->tabBar();
        QVERIFY(bar->tabItems().isEmpty()); // the single Home tab is not shown
        QVERIFY(!bar->actionPanel()->maximizeButton()); // no maximise button
        QCOMPARE(page->controller()->length(), 1);
        QCOMPARE(bar->findChild<QLabel*>("tabBarTitle")->text(), QString("Vantiro -v1.0.0.0"));
        QWidget* drag = bar->findChild<QWidget*>("dragArea");
        QTest::mouseClick(drag, Qt::LeftButton);
        QTest::mouseClick(drag, Qt::LeftButton); // a double click does nothing
        QVERIFY(!mainWindow->calls.contains("maximize"));
        auto* close = bar->actionPanel()->findChild<ActionIcon*>("closeButton");
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(mainWindow->calls.contains("hideOnClose"));
        QTest::qWait(20);
        QVERIFY(!mainWindow->calls.contains("close")); // hidden, never closed
        delete page;
    }

    void mainPageIsPolishedOnlyInItsWindow()
    {
        // A widget polished before its view reaches the styled window is
        // polished, restyled and measured again when it gets there: the
        // page and its home page are built inside the window.
        QWidget window;
        window.setStyleSheet(QStringLiteral("QLabel { color: #1A1A1A; }"));
        window.resize(820, 550);
        QStringList outside;
        struct PolishWatch : QObject {
            QWidget* window;
            QStringList* outside;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Polish && o->isWidgetType() && static_cast<QWidget*>(o)->window() != window)
                    *outside << QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + static_cast<QWidget*>(o)->window()->objectName();
                return false;
            }
        } watch;
        watch.window = &window;
        watch.outside = &outside;
        qApp->installEventFilter(&watch);
        QWidget* builtIn = nullptr;
        auto* page = new DesktopTabPage(
            [&](QWidget* pageView) {
                builtIn = pageView;
                auto* home = new QWidget(pageView);
                auto* col = new QVBoxLayout(home);
                col->addWidget(new QLabel(QStringLiteral("远程控制"), home));
                return home;
            },
            &window);
        auto* l = new QVBoxLayout(&window);
        l->addWidget(page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        qApp->removeEventFilter(&watch);
        QCOMPARE(builtIn, static_cast<QWidget*>(page->tabBar()->pageView()));
        QCOMPARE(page->tabBar()->pageView()->currentWidget()->findChild<QLabel*>()->text(), QStringLiteral("远程控制"));
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
    }

    void compatibleModeHidesTheFrame()
    {
        core->compatibleUiMode = true;
        auto* page = new DesktopTabPage({}, host);
        page->show();
        QVERIFY(page->tabBar()->bar()->isHidden()); // the main window's bar goes entirely
        QVERIFY(!page->findChild<QWidget*>("tabBarTitle")->isVisibleTo(page));
        delete page;
    }

    void fullscreenHidesTheBar()
    {
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        auto* t = new DesktopTab(c, {}, host);
        t->show();
        QVERIFY(t->bar()->isVisible());
        stateGlobal().setFullscreen(true, false);
        QVERIFY(t->bar()->isHidden());
        QCOMPARE(stateGlobal().tabBarHeight(), 0.0);
        stateGlobal().setFullscreen(false, false);
        QVERIFY(t->bar()->isVisible());
        delete t;
    }

    void doubleTapTogglesMaximize()
    {
        core->doubleClickTime = 10000; // a stalled machine still sees a double click
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        auto* t = new DesktopTab(c, {}, host);
        t->show();
        t->barTapped();
        t->barTapped();
        QTRY_VERIFY(stateGlobal().isMaximized.value());
        QVERIFY(kit->calls.contains("maximize 5"));
        t->barTapped(); // right after: toggles again
        QTRY_VERIFY(!stateGlobal().isMaximized.value());
        QVERIFY(kit->calls.contains("unmaximize 5"));
        delete t;
    }

    void closeButtonOnlyOnHoveredClosableTabs()
    {
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        c->add(tab("A"));
        c->add(tab("B", false));
        auto* t = new DesktopTab(c, {}, host);
        t->resize(800, 400);
        t->show();
        auto items = t->tabItems();
        QCOMPARE(items.size(), 2);
        QVERIFY(!items[0]->closeButtonShown());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(items[0], &enter);
        QApplication::sendEvent(items[1], &enter);
        QVERIFY(items[0]->closeButtonShown());
        QVERIFY(!items[1]->closeButtonShown()); // not closable
        items[0]->closeButton()->click(); // no onClose: the tab goes
        QCOMPARE(c->length(), 1);
        QCOMPARE(c->state.value().tabs[0].key, QString("B"));
        QTRY_COMPARE(t->tabItems().size(), 1);
        delete t;
    }

    // Tabs selected faster than the page follows (clients arriving one
    // after another) show the page selected last; a page the selection
    // has passed is never shown, so it is never built.
    void pagesThatTheSelectionPassedAreNotShown()
    {
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        auto* t = new DesktopTab(c, {}, host);
        t->resize(800, 400);
        t->show();
        ShowRecorder recorder;
        for (const char* key : {"A", "B", "C", "D", "E"}) {
            TabInfo info = tab(key);
            info.page->setObjectName(key);
            info.page->installEventFilter(&recorder);
            c->add(info);
        }
        QCOMPARE(c->state.value().selected, 4);
        QTRY_COMPARE(t->pageView()->currentWidget(), c->widget("E"));
        QTRY_VERIFY(recorder.shown.contains("E"));
        for (const char* passed : {"B", "C", "D"})
            QVERIFY2(!recorder.shown.contains(passed), passed);
        // A later selection still moves the page.
        c->jumpTo(1);
        QTRY_COMPARE(t->pageView()->currentWidget(), c->widget("B"));
        delete t;
    }

    void buildingTheBarShowsNoWindowOfItsOwn()
    {
        WindowShowSpy spy;
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        TabInfo withIcon = tab("A");
        withIcon.selectedIcon = QStringLiteral("desktop_windows_sharp");
        withIcon.unselectedIcon = QStringLiteral("desktop_windows_outlined");
        c->add(withIcon);
        DesktopTabOptions o;
        o.showTitle = true;
        auto* t = new DesktopTab(c, o, host);
        t->show();
        // Tabs added later are built while the bar is on screen.
        c->add(tab("B"));
        c->jumpTo(1);
        QTRY_COMPARE(t->tabItems().size(), 2);
        QCOMPARE(spy.shown, QStringList());
        delete t;
    }

    // The bar draws with the tab-bar theme: label colours by selection,
    // and the window buttons' hover and icon colours.
    void barUsesItsTheme()
    {
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        c->add(tab("A"));
        c->add(tab("B"));
        auto* t = new DesktopTab(c, {}, host);
        t->resize(800, 400);
        t->show();
        const TabbarTheme theme = TabbarTheme::standard();
        auto items = t->tabItems();
        QCOMPARE(items.size(), 2);
        auto ink = [](DesktopTabItem* item) {
            return item->findChild<QLabel*>("tabLabel")->palette().color(QPalette::WindowText);
        };
        const int selected = c->state.value().selected;
        QCOMPARE(ink(items[selected]), QColor::fromRgba(0xFF000000));
        QCOMPARE(ink(items[1 - selected]), QColor::fromRgba(0xFF707070));

        auto* minimize = t->actionPanel()->findChild<ActionIcon*>("minimizeButton");
        QVERIFY(minimize);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(minimize, &enter);
        // Over black, white at 54 % shows as grey 138; the glyph is 0xFF606060.
        QImage image(minimize->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        minimize->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(QColor(image.pixel(1, 1)), QColor(138, 138, 138));
        QCOMPARE(theme.hoverColor, QColor(255, 255, 255, 138));
        // The glyph blends 0x60 grey into the hover: never darker than that.
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                darkest = qMin(darkest, qGray(image.pixel(x, y)));
        QVERIFY2(darkest >= 0x60 - 2 && darkest < 138, qPrintable(QString::number(darkest)));
        delete t;
    }

    // Wheel turns over a strip that can scroll are taken together: only the
    // last one moves it, once they stop for the debounce's 50 ms.
    void wheelOverTheStripIsDebounced()
    {
        auto timers = std::make_shared<FakeTimers>();
        windowServices().timers = timers;
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        for (int i = 0; i < 30; ++i)
            c->add(tab(QStringLiteral("tab %1").arg(i)));
        auto* t = new DesktopTab(c, {}, host);
        t->resize(500, 300);
        t->show();
        auto* strip = t->findChild<QScrollArea*>();
        QVERIFY(strip);
        QScrollBar* sb = strip->horizontalScrollBar();
        // The controller brings the selected tab, the last, into view a
        // moment after it was added; the turns start from the left end
        // after that, so that nothing else moves the strip meanwhile.
        QTRY_VERIFY(sb->maximum() > 300 && sb->value() == sb->maximum());
        sb->setValue(0);
        const int othersRunning = timers->running(); // the bar's own start-up check
        auto turn = [&](int delta) {
            const QPoint at(strip->viewport()->width() / 2, strip->viewport()->height() / 2);
            QWheelEvent e(QPointF(at), QPointF(strip->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(strip->viewport(), &e);
            return e.isAccepted();
        };
        QVERIFY(turn(-120));
        timers->advance(40);
        QVERIFY(turn(-120));
        timers->advance(40);
        QVERIFY(turn(-100));
        timers->advance(49);
        QCoreApplication::processEvents();
        QCOMPARE(sb->value(), 0); // nothing moves while the turns come
        QCOMPARE(timers->running(), othersRunning + 1);
        timers->advance(1);
        QCOMPARE(timers->running(), othersRunning); // no scroll of the earlier turns follows
        QTRY_COMPARE(sb->value(), 100);
        delete t;
    }

    // A strip over a model makes and drops only the tabs of the rows
    // inserted and removed, changes a tab in place, and moves no tab left
    // of a change.
    void stripOverAModel()
    {
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        QStandardItemModel rows;
        for (const char* key : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
            c->add(tab(key, false));
            rows.appendRow(stripRow(key, QString::fromLatin1(key) == QLatin1String("H")));
        }
        DesktopTabOptions o;
        o.stripModel = &rows;
        auto* t = new DesktopTab(c, o, host);
        t->resize(900, 400);
        t->show();
        QVERIFY(QTest::qWaitForWindowExposed(t));
        QList<QPointer<DesktopTabItem>> items;
        for (auto* item : t->tabItems())
            items << item;
        QCOMPARE(items.size(), 8);
        QVERIFY(items[7]->isSelected() && !items[6]->isSelected());
        GeometryRecorder moved;
        for (auto* item : t->tabItems())
            item->installEventFilter(&moved);

        // A row at the end: one tab more, and no other tab moves.
        c->add(tab("I", false));
        rows.appendRow(stripRow("I", false));
        QCoreApplication::processEvents();
        QCOMPARE(t->tabItems().size(), 9);
        QCOMPARE(t->tabItems().mid(0, 8), (QList<DesktopTabItem*> {items.begin(), items.end()}));
        QCOMPARE(t->tabItems()[8]->key(), QStringLiteral("I"));
        QCOMPARE(moved.changes.size(), 0);

        // A longer label: the same tab shows it, and only the tabs right of
        // it move.
        rows.item(3)->setText(QStringLiteral("a longer label"));
        QCOMPARE(t->tabItems()[3], items[3].data());
        QCOMPARE(items[3]->labelText(), QStringLiteral("a longer label"));
        QTRY_VERIFY(moved.changes.contains(items[7]));
        for (int i = 4; i < 8; ++i)
            QVERIFY2(moved.changes.contains(items[i]), qPrintable(QString::number(i)));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(!moved.changes.contains(items[i]), qPrintable(QString::number(i)));
        QCOMPARE(items[3]->x() + items[3]->width(), items[4]->x());

        // The selection moves: the same two tabs show it.
        rows.item(7)->setData(false, Qt::UserRole + 1);
        rows.item(0)->setData(true, Qt::UserRole + 1);
        QVERIFY(items[0]->isSelected() && !items[7]->isSelected());

        // A removed row takes its tab alone; the tabs after it are numbered again.
        rows.removeRow(1);
        QTRY_VERIFY(!items[1]);
        QCOMPARE(t->tabItems().size(), 8);
        QCOMPARE(t->tabItems()[1], items[2].data());
        QCOMPARE(items[2]->index(), 1);
        QVERIFY(items[0]->isSelected());

        // Rows in another order keep their tabs.
        const QList<DesktopTabItem*> kept = t->tabItems();
        rows.sort(0, Qt::DescendingOrder);
        QStringList keys;
        for (auto* item : t->tabItems()) {
            QVERIFY(kept.contains(item));
            keys << item->key();
        }
        QCOMPARE(keys, (QStringList {"D", "I", "H", "G", "F", "E", "C", "A"}));
        QVERIFY(t->tabItems().last()->isSelected());
        delete t;
    }

    void labelsFollowTheGetter()
    {
        core->peerOptions["P1|alias"] = "Office";
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        c->add(tab("P1"));
        DesktopTabOptions o;
        o.labelGetter = DesktopTab::labelGetterAlias;
        auto* t = new DesktopTab(c, o, host);
        QCOMPARE(t->tabItems().first()->labelText(), QString("Office"));
        DesktopTab::labelGetterAlias("P1")->set("Lab");
        QCOMPARE(t->tabItems().first()->labelText(), QString("Lab"));
        delete t;
    }

    void closeConfirmStoresTheChoice_data()
    {
        QTest::addColumn<bool>("uncheck");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ok, keep asking") << false << "okButton" << true << "mainSetLocalOption enable-confirm-closing-tabs=";
        QTest::newRow("ok, stop asking") << true << "okButton" << true << "mainSetLocalOption enable-confirm-closing-tabs=N";
        QTest::newRow("cancel") << true << "cancelButton" << false << "";
    }

    void closeConfirmStoresTheChoice()
    {
        QFETCH(bool, uncheck);
        QFETCH(QString, button);
        QFETCH(bool, answer);
        QFETCH(QString, stored);
        auto dm = std::make_shared<OverlayDialogManager>();
        rx::SharedRegistry::instance().put(dm);
        QTimer::singleShot(0, [&] {
            auto* box = host->findChild<QCheckBox*>("confirmBox");
            QVERIFY(box && box->isChecked());
            if (uncheck)
                box->setChecked(false);
            host->findChild<QPushButton*>(button)->click();
        });
        QCOMPARE(testing::await(closeConfirmDialog()), answer);
        QCOMPARE(core->calls, stored.isEmpty() ? QStringList {} : QStringList {stored});
    }

    // A sub-window's close request (the window manager's close: Alt+F4, a
    // taskbar) takes the close button's way: the page is asked while the
    // window stays in sight, and the window closes only on its answer.
    void closeButtonAsksTheWindow_data()
    {
        QTest::addColumn<bool>("request"); // else the close button
        QTest::addColumn<int>("answer"); // -1: none
        QTest::addColumn<bool>("closes");
        for (const bool request : {false, true}) {
            const char* how = request ? "close request" : "close button";
            QTest::addRow("%s, none", how) << request << -1 << true;
            QTest::addRow("%s, true", how) << request << 1 << true;
            QTest::addRow("%s, false keeps it", how) << request << 0 << false;
        }
    }

    void closeButtonAsksTheWindow()
    {
        QFETCH(bool, request);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::fileTransfer);
        DesktopTabOptions o;
        int asked = 0;
        QStringList seenWhileAsking;
        auto reply = std::make_shared<QTimer>();
        reply->setSingleShot(true);
        o.onWindowCloseButton = [&, answer, reply]() -> QCoro::Task<std::optional<bool>> {
            ++asked;
            seenWhileAsking = kit->calls;
            // Answered on a later turn, as a dialog is.
            reply->start(0);
            co_await qCoro(reply.get()).waitForTimeout();
            if (answer < 0)
                co_return std::nullopt;
            co_return answer == 1;
        };
        auto* t = new DesktopTab(c, o, host);
        if (request) {
            t->actionPanel()->onWindowClose();
            t->actionPanel()->onWindowClose(); // pressed again while it asks
        } else {
            t->actionPanel()->closeButtonPressed();
        }
        QTRY_VERIFY(asked > 0);
        QCOMPARE(asked, 1);
        QVERIFY(!seenWhileAsking.contains("hide 5")); // the question is in sight
        if (closes) {
            QTRY_VERIFY(kit->calls.contains("close 5"));
        } else {
            QTRY_VERIFY(!reply->isActive());
            QTest::qWait(30); // nothing may follow
            QVERIFY(!kit->calls.contains("close 5"));
        }
        QVERIFY(!kit->calls.contains("hide 5"));
        QVERIFY(!kit->calls.contains("invoke 0 hide {id=5}"));
        delete t;
    }

    void rebuildKeepsTheViews()
    {
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        c->add(tab("A"));
        QString lang = "en";
        dialogs->translation = [&](const QString& t) { return lang == "fr" ? "fr:" + t : t; };
        DesktopTab* view = nullptr;
        QList<QWidget*> rebuiltIn;
        auto* wrapper = new RefreshWrapper([&](QWidget* parent) { return view = new DesktopTab(c, {}, parent); },
                                           [&](QWidget& window) { rebuiltIn << &window; }, host);
        QWidget* page = c->state.value().tabs[0].page;
        QCOMPARE(view->tabItems().first()->labelText(), QString("A"));
        QVERIFY(rebuiltIn.isEmpty()); // building is no rebuild
        lang = "fr";
        wrapper->rebuild();
        QCOMPARE(wrapper->child(), static_cast<QWidget*>(view)); // same view, same pages
        QCOMPARE(view->pageView()->currentWidget(), page);
        QCOMPARE(view->tabItems().first()->labelText(), QString("fr:A"));
        // What the root handed in runs once, told the window around the view.
        QCOMPARE(rebuiltIn, QList<QWidget*> {host->window()});
        delete wrapper;
    }

    void dividerReportsTheDrag()
    {
        DraggableDivider d;
        d.resize(3, 100);
        d.show();
        QList<double> moves;
        d.onPointerMove = [&](double dx) { moves << dx; };
        QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(1, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 10), d.mapToGlobal(QPoint(1, 10)) + QPoint(15, 0),
                         Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(&d, &move);
        QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(16, 10));
        QCOMPARE(moves, QList<double> {15});
        QCOMPARE(d.width(), 3); // the divider does not move itself
    }

    void mainWindowCloseWithoutTray_data()
    {
        QTest::addColumn<bool>("closeButton"); // else the close request
        QTest::addColumn<bool>("tray");
        QTest::newRow("close button, tray") << true << true;
        QTest::newRow("close button, no tray") << true << false;
        QTest::newRow("close request, tray") << false << true;
        QTest::newRow("close request, no tray") << false << false;
    }

    void mainWindowCloseWithoutTray()
    {
        QFETCH(bool, closeButton);
        QFETCH(bool, tray);
        // The real window owner, so that the rule itself is what is seen.
        QWidget window;
        window.resize(820, 550);
        auto owner = std::make_shared<WindowManager>();
        owner->attach(&window);
        owner->setTrayAvailable(tray);
        windowServices().mainWindow = owner;
        setInstanceContext({DesktopType::main, std::nullopt, std::nullopt, {}});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* page = new DesktopTabPage({}, host);
        if (closeButton)
            QTest::mouseClick(page->tabBar()->actionPanel()->findChild<ActionIcon*>("closeButton"), Qt::LeftButton);
        else
            page->tabBar()->actionPanel()->onWindowClose();
        if (tray) {
            QTRY_VERIFY(!window.isVisible());
        } else {
            // Without a tray nothing could show it again: it stays on the taskbar.
            QTRY_VERIFY(window.isMinimized());
            QVERIFY(window.isVisible());
        }
        delete page;
    }

    void startupCheckSetsTheWindowsScrollStyle_data()
    {
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<bool>("coreFails");
        QTest::newRow("sub-window") << false << false;
        QTest::newRow("sub-window, the core fails") << false << true;
        QTest::newRow("main window") << true << false;
    }

    void startupCheckSetsTheWindowsScrollStyle()
    {
        QFETCH(bool, mainWindow);
        QFETCH(bool, coreFails);
        auto timers = std::make_shared<FakeTimers>();
        windowServices().timers = timers;
        if (mainWindow)
            setInstanceContext({DesktopType::main, std::nullopt, std::nullopt, {}});
        core->failScrollStyle = coreFails;
        auto global = rx::SharedRegistry::instance().put<FFI>(FFI::create(bridgeSessionPorts()));
        const QString set = "sessionSetScrollStyle " + global->sessionId.toString(QUuid::WithoutBraces);
        int reads = 0;
        QStringList coreAtRead, kitAtRead;
        QObject::connect(global->canvasModel.get(), &CanvasModel::changed, [&] {
            ++reads;
            coreAtRead = core->calls;
            kitAtRead = kit->calls;
        });
        if (coreFails)
            QTest::ignoreMessage(QtDebugMsg, "sessionSetScrollStyle failed: core gone");

        auto c = std::make_shared<DesktopTabController>(mainWindow ? DesktopTabType::main : DesktopTabType::remoteScreen);
        auto* t = new DesktopTab(c, {}, host);
        QCOMPARE(core->calls.count(set), 0); // not before the check
        timers->advance(500);
        if (mainWindow) {
            QTest::qWait(0);
            QCOMPARE(reads, 0);
            QVERIFY(!core->calls.contains(set));
        } else {
            QTRY_VERIFY(kit->calls.contains("isMaximized 5"));
            QCOMPARE(reads, 1);
            QCOMPARE(coreAtRead.count(set), 1); // set before the canvas reads it
            QVERIFY(!kitAtRead.contains("isMaximized 5")); // the window is asked after
            QCOMPARE(global->canvasModel->scrollStyle(), ScrollStyle::scrollauto);
        }
        timers->advance(5000);
        QCOMPARE(core->calls.count(set), mainWindow ? 0 : 1); // once per start
        delete t;
    }

    // The panel reaches its window through the ports bound when it was
    // made, however late its check or its close comes: here the ports are
    // unbound in between, and it still asks the ones it was made with. A
    // panel made with no port for its window asks nothing.
    void panelAsksTheWindowItWasMadeWith_data()
    {
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<bool>("bound"); // the window's port, when the panel is made
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("asked"); // of that port
        QTest::addColumn<bool>("maximized"); // in the window's state afterwards
        QTest::newRow("main window, start-up check") << true << true << "check" << QStringList {} << true;
        QTest::newRow("main window, start-up check, no port") << true << false << "check" << QStringList {} << false;
        QTest::newRow("main window, close request") << true << true << "close request" << QStringList {"hideOnClose"} << false;
        QTest::newRow("main window, close button") << true << true << "close button" << QStringList {"close"} << false;
        QTest::newRow("main window, close button, no port") << true << false << "close button" << QStringList {} << false;
        QTest::newRow("sub-window, start-up check") << false << true << "check" << QStringList {"isMaximized 5"} << true;
        QTest::newRow("sub-window, start-up check, no port") << false << false << "check" << QStringList {} << false;
        QTest::newRow("sub-window, close request") << false << true << "close request" << QStringList {"close 5"} << false;
        QTest::newRow("sub-window, close button") << false << true << "close button" << QStringList {"close 5"} << false;
    }

    void panelAsksTheWindowItWasMadeWith()
    {
        QFETCH(bool, mainWindow);
        QFETCH(bool, bound);
        QFETCH(QString, step);
        QFETCH(QStringList, asked);
        QFETCH(bool, maximized);
        auto timers = std::make_shared<FakeTimers>();
        windowServices().timers = timers;
        if (mainWindow)
            setInstanceContext({DesktopType::main, std::nullopt, std::nullopt, {}});
        this->mainWindow->maximized = true;
        kit->maximized[5] = true;
        if (!bound) {
            windowServices().mainWindow = nullptr;
            windowServices().kit = nullptr;
        }
        auto c = std::make_shared<DesktopTabController>(mainWindow ? DesktopTabType::main : DesktopTabType::remoteScreen);
        auto* t = new DesktopTab(c, {}, host);
        windowServices().mainWindow = nullptr;
        windowServices().kit = nullptr;
        const QStringList& calls = mainWindow ? this->mainWindow->calls : kit->calls;
        if (step == "check")
            timers->advance(500);
        else if (step == "close request")
            t->actionPanel()->onWindowClose();
        else
            t->actionPanel()->closeButtonPressed();
        if (asked.isEmpty() && !maximized) {
            QCoreApplication::processEvents(); // what the step leaves for the next turn
            QCOMPARE(calls, QStringList {});
        } else {
            QTRY_COMPARE(calls.mid(0, asked.size()), asked);
        }
        QTRY_COMPARE(stateGlobal().isMaximized.value(), maximized);
        delete t;
    }

    // The start-up check ends with its panel on the timers it was started
    // on, even when the window's timers were bound anew meanwhile.
    void startupCheckEndsWithItsPanel()
    {
        auto first = std::make_shared<FakeTimers>();
        windowServices().timers = first;
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        auto* t = new DesktopTab(c, {}, host);
        QCOMPARE(first->running(), 1);
        windowServices().timers = std::make_shared<FakeTimers>();
        delete t;
        QCOMPARE(first->running(), 0);
        first->advance(500); // nothing left to run
        QVERIFY(!kit->calls.contains("isMaximized 5"));
    }

    void framesSaveDebounced()
    {
        auto c = std::make_shared<DesktopTabController>(DesktopTabType::remoteScreen);
        auto* t = new DesktopTab(c, {}, host);
        kit->frames[5] = QRectF(10, 20, 800, 600);
        t->actionPanel()->onWindowMoved();
        t->actionPanel()->onWindowResized();
        t->actionPanel()->onWindowMaximize();
        QVERIFY(stateGlobal().isMaximized.value());
        QVERIFY(t->actionPanel()->frameSavePending());
        QVERIFY(!core->calls.contains("setLocalUiOption wm_RemoteDesktop"));
        QTRY_COMPARE_WITH_TIMEOUT(core->calls.count("setLocalUiOption wm_RemoteDesktop"), 1, 5000);
        t->actionPanel()->onWindowMinimize();
        QVERIFY(stateGlobal().isMinimized);
        QVERIFY(!stateGlobal().isMaximized.value());
        delete t;
    }
};

QTEST_MAIN(TestDesktopTab)
#include "test_desktop_tab.moc"
