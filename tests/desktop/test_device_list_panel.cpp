// The device list as a user meets it: the no-results view, the header and
// the rows, the side panel, the row menu and the dialogs it opens. With
// VANTIRO_SHOT_DIR set, each state is also saved as a picture there.
#include "ab_model.h"
#include "account_context.h"
#include "custom_alert_dialog.h"
#include "desktop_home_page.h"
#include "device_detail_panel.h"
#include "device_list_fixtures.h"
#include "device_list_item_model.h"
#include "device_list_panel.h"
#include "device_list_view.h"
#include "device_panel_state.h"
#include "device_peer_search_text.h"
#include "dialog_port.h"
#include "fake_device_list_core.h"
#include "fake_home_core.h"
#include "fake_secret_store.h"
#include "fake_server_core.h"
#include "fake_timers.h"
#include "home_page_model.h"
#include "home_services.h"
#include "menu_entry_button_view.h"
#include "overlay_dialog_manager.h"
#include "popup_menu_route.h"
#include "preferences_store.h"
#include "recording_connect_box.h"
#include "server_model.h"
#include "shared_registry.h"
#include "user_instance.h"
#include "widget_births.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Whatever asks the shared registry for a DialogPort gets the test's host window as the overlay
// root. That is why the dialog tests look for their widgets under host rather than under the
// panel.
class HostDialogPort : public DialogPort {
public:
    explicit HostDialogPort(QWidget* host) :
        host_(host) { }
    QWidget* rootOverlay() override { return host_; }

private:
    // Not owned here: host is deleted only in cleanupTestCase, after every test has run.
    QWidget* host_;
};

QString value(QWidget* panel, const char* line)
{
    QWidget* w = panel->findChild<QWidget*>(QLatin1String(line));
    return w ? w->findChild<QLabel*>(QStringLiteral("value"))->text() : QStringLiteral("<none>");
}

// The popup menu is a top-level window, not a child of the panel, so the top-level widgets are
// scanned. The first visible PopupMenuRoute is returned, or nullptr, which bothButtonsOpenNoMenu
// checks for and cleanup uses to dismiss a menu left open.
PopupMenuRoute* openMenu()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* route = qobject_cast<PopupMenuRoute*>(w); route && route->isVisible())
            return route;
    return nullptr;
}

// Collects the text of every label in every entry view, in findChildren order; an entry with
// several labels gives several strings, so the comparison in rowMenuActsOnItsRow expects exactly
// one label per entry.
QStringList entryTexts(PopupMenuRoute* route)
{
    QStringList out;
    for (auto* view : route->findChildren<MenuEntryButtonView*>())
        for (auto* label : view->findChildren<QLabel*>())
            out << label->text();
    return out;
}

// Builds the core's online-status event, with comma-separated ID lists for the online and offline
// sides. If deliver refuses it, QVERIFY records the failure and returns from this helper only, not
// from the calling test.
void onlines(FakeCoreEvents& events, const QString& on, const QString& off)
{
    const QVariantMap event {{QStringLiteral("name"), QStringLiteral("callback_query_onlines")},
                             {QStringLiteral("onlines"), on},
                             {QStringLiteral("offlines"), off}};
    QVERIFY(events.deliver(event));
}

// Press and release are sent synchronously, so the view has handled both before this returns. The
// release reports no buttons still held, since the right button has just been let go.
void rightClick(QWidget* w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::RightButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
}

} // namespace

// Everything but host and dialogs is rebuilt in init for each test, so no peers, calls or aliases
// carry over from one test to the next.
class TestDeviceListPanel : public QObject {
    Q_OBJECT
    QWidget* host = nullptr;
    // Lives for the whole run; tags() is how the tests tell whether a dialog is open (one tag
    // while it shows, none once closed).
    std::shared_ptr<OverlayDialogManager> dialogs;
    // Fake core: its events feed recent peers in, and its calls, aliases, favs and failing members
    // record and steer what the panel asks of it.
    std::shared_ptr<FakeDeviceListCore> core;
    // Records each UI request as a string in calls; signedInFlag decides whether the
    // remote-control button yields "login" or "connect".
    std::shared_ptr<RecordingDeviceListUi> ui;
    std::shared_ptr<FakeTimers> timers;
    std::shared_ptr<DevicePeerSearchText> search;
    std::shared_ptr<FakeServerCore> serverCore;
    // Its server ID is set to 123456789 in init; the peer with that ID is the one whose side panel
    // shows the password line.
    std::unique_ptr<ServerModel> server;
    // pushes is reset in init: a stored alias is expected to push once, a failed store not at all.
    testing::CountingAb ab;
    // A child of host, yet deleted explicitly in cleanup; homePageSwitchingKeepsTheListFed deletes
    // it early and nulls it, so cleanup's delete becomes a no-op.
    DeviceListPanel* panel = nullptr;

    // Does nothing unless the environment variable is set. It waits 200 ms so pending paints land,
    // then grabs the whole host, so dialogs shown over the panel appear in the picture too.
    void shot(const QString& name)
    {
        const QString where = qEnvironmentVariable("VANTIRO_SHOT_DIR");
        if (where.isEmpty())
            return;
        QTest::qWait(200);
        host->grab().save(where + "/" + name + ".png");
    }

    // processEvents does not run pending deleteLater deletions, so these are sent explicitly;
    // widgets scheduled for deletion are then gone when the test checks.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Counts the rows left after the search filter, not all devices; the header gives the total.
    int rowCount() const { return panel->rows()->rowCount(); }
    QVariant row(int r, int role) const { return panel->rows()->index(r).data(role); }
    bool selected(int r) const { return row(r, DeviceListItemModel::SelectedRole).toBool(); }
    // Where the row is drawn, in the view's viewport.
    QPoint rowAt(int r) const { return panel->view()->visualRect(panel->rows()->index(r)).center(); }
    // Clicks in viewport coordinates, so the row must be scrolled into view or the click lands
    // elsewhere.
    void clickRow(int r) { QTest::mouseClick(panel->view()->viewport(), Qt::LeftButton, {}, rowAt(r)); }

private slots:
    // The host is shown and exposed before any panel exists. The DialogPort is registered once for
    // the run, before the dialog manager is created.
    void initTestCase()
    {
        host = new QWidget;
        host->resize(820, 550);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host));
        rx::SharedRegistry::instance().put<DialogPort>(std::make_shared<HostDialogPort>(host));
        dialogs = std::make_shared<OverlayDialogManager>();
    }

    // Each test gets fresh fakes. sleep returns at once, so the server model's waits take no time.
    // translate returns its input, so the expected texts are the untranslated source strings.
    void init()
    {
        ab.pushes = 0;
        core = std::make_shared<FakeDeviceListCore>();
        ui = std::make_shared<RecordingDeviceListUi>();
        timers = std::make_shared<FakeTimers>();
        search = std::make_shared<DevicePeerSearchText>();
        serverCore = std::make_shared<FakeServerCore>();
        ServerModel::Services s;
        s.core = serverCore;
        s.sleep = [](int) -> QCoro::Task<> { co_return; };
        s.translate = [](const QString& t) { return t; };
        server = std::make_unique<ServerModel>(s, false);
        server->serverId.setId(QStringLiteral("123456789"));
        DeviceListModel::Services d;
        d.core = core;
        d.ui = ui;
        d.timers = timers;
        d.search = search;
        d.server = server.get();
        // The panel reaches the test's counting model through this, so its pushes can be checked.
        d.ab = [this]() -> AbModel* { return &ab; };
        d.translate = [](const QString& t) { return t; };
        panel = new DeviceListPanel(d, dialogs, host);
        panel->resize(620, 550);
        panel->show();
    }

    // The order matters. Dialogs and the menu are closed while the panel still exists, the panel
    // is deleted before the server it points to, and deferred deletions are flushed so nothing
    // from this test outlives it into the next init.
    void cleanup()
    {
        dialogs->dismissAll();
        if (auto* route = openMenu())
            route->dismiss();
        delete panel;
        panel = nullptr;
        server.reset();
        QTest::qWait(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void cleanupTestCase() { delete host; }

    // Without recent devices: the no-results view, no header.
    void noDevicesShowsTheNoResultsView()
    {
        settle();
        QWidget* empty = panel->findChild<QWidget*>("noResults");
        QVERIFY(empty->isVisible());
        QVERIFY(!panel->findChild<QLabel*>("deviceListHeader")->isVisible());
        QStringList texts;
        for (auto* l : empty->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("抱歉，没有找到相关的内容")));
        QVERIFY(texts.contains(QStringLiteral("换个关键词试试吧~")));
        QCOMPARE(panel->findChild<QLineEdit*>("searchField")->placeholderText(), QStringLiteral("搜索"));
        shot("device_list_empty");
    }

    // The header counts all devices while the rows follow the search; the
    // side panel shows the first row's record, and the password line only
    // for this device.
    void listAndSidePanel()
    {
        // Each spec reads as id|alias|hostname|platform, as the checks below show. Row 0 has no
        // alias and shows its ID; row 1 shows its alias; an empty hostname shows as "-" in the
        // side panel.
        testing::loadRecentPeers(core->events, {"123456789||my-pc|Windows", "99923|书房||macOS", "555000|||Linux"});
        settle();
        QCOMPARE(panel->findChild<QLabel*>("deviceListHeader")->text(), QStringLiteral("我的设备（3）"));
        QCOMPARE(rowCount(), 3);
        QCOMPARE(row(0, Qt::DisplayRole).toString(), QStringLiteral("123456789"));
        QCOMPARE(row(1, Qt::DisplayRole).toString(), QStringLiteral("书房"));
        QCOMPARE(row(2, DeviceListItemModel::IconRole).toString(), QStringLiteral("assets/device_unknown_1.png"));
        // The first row is selected without any click, and the side panel follows it.
        QVERIFY(selected(0));
        // The rows are drawn 50 high, one under the other.
        QCOMPARE(panel->view()->visualRect(panel->rows()->index(1)).top(), 50);
        QCOMPARE(value(panel, "hostnameLine"), QStringLiteral("my-pc"));
        QCOMPARE(value(panel, "aliasLine"), QStringLiteral("暂无备注名"));
        QCOMPARE(value(panel, "idLine"), QStringLiteral("123456789"));
        QVERIFY(panel->findChild<QWidget*>("passwordLine")->isVisible());
        // The eye masks and unmasks the line.
        QCOMPARE(panel->findChild<QLineEdit*>("passwordField")->echoMode(), QLineEdit::Normal);
        // The field starts unmasked (Normal); one click on the eye masks it (Password).
        QTest::mouseClick(panel->findChild<QWidget*>("eyeButton"), Qt::LeftButton);
        settle();
        QCOMPARE(panel->findChild<QLineEdit*>("passwordField")->echoMode(), QLineEdit::Password);
        shot("device_list_this_device");

        clickRow(2);
        settle();
        QCOMPARE(value(panel, "idLine"), QStringLiteral("555000"));
        QCOMPARE(value(panel, "hostnameLine"), QStringLiteral("-"));
        // 555000 is not the server's ID, so its record hides the password line.
        QVERIFY(!panel->findChild<QWidget*>("passwordLine")->isVisible());

        auto* field = panel->findChild<QLineEdit*>("searchField");
        // "23" is found in 123456789 and 99923 but not in 555000, so two rows remain while the
        // header still counts three.
        QTest::keyClicks(field, QStringLiteral("23"));
        settle();
        QCOMPARE(search->text(), QStringLiteral("23"));
        QCOMPARE(rowCount(), 2);
        QCOMPARE(panel->findChild<QLabel*>("deviceListHeader")->text(), QStringLiteral("我的设备（3）"));
        shot("device_list_search");
    }

    // The view, the search field and the side panel's buttons are made
    // once: a click, an online update of all, a reload and a keystroke
    // make no widget, leave the scroll position and the focus where they
    // were, and the buttons held from before act on the device now shown.
    void widgetsOutliveEveryChange()
    {
        QStringList specs;
        QStringList ids;
        // 300 peers, with IDs from 1000 to 1299, make the list far taller than the view, so it can
        // scroll.
        for (int i = 0; i < 300; ++i) {
            specs << QStringLiteral("%1|||Windows").arg(1000 + i);
            ids << QString::number(1000 + i);
        }
        testing::loadRecentPeers(core->events, specs);
        // The window must be active before the search field can hold focus; QTRY_VERIFY waits
        // until it does.
        host->activateWindow();
        // Each QPointer turns null if its widget is deleted, so the check after the changes shows
        // whether any of them was made anew.
        QPointer<QLineEdit> field = panel->findChild<QLineEdit*>("searchField");
        QTRY_VERIFY(field->hasFocus());
        QPointer<DeviceListView> view = panel->view();
        QPointer<QWidget> rename = panel->findChild<QWidget*>("renameButton");
        QPointer<QWidget> remote = panel->findChild<QWidget*>("remoteControlButton");
        QPointer<QLabel> idValue = panel->findChild<QWidget*>("idLine")->findChild<QLabel*>("value");
        // 2000 may lie beyond the range and be clamped; only a position above zero is needed.
        view->verticalScrollBar()->setValue(2000);
        settle();
        const int scrolled = view->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        // The row under the top of the scrolled viewport; a row above 0 proves the view really
        // scrolled.
        const int clicked = view->indexAt(QPoint(10, 10)).row();
        QVERIFY(clicked > 0);

        // Counts the widgets created from here on; every change below must leave it at zero.
        testing::WidgetBirths births;
        clickRow(clicked);
        settle();
        QCOMPARE(idValue->text(), ids[clicked]);
        onlines(core->events, ids.join(','), QString());
        settle();
        QVERIFY(row(clicked, DeviceListItemModel::OnlineRole).toBool());
        // The reload adds peer 5. The keystroke "1" is then found in all IDs from 1000 to 1299 but
        // not in "5", so exactly 300 rows remain.
        testing::loadRecentPeers(core->events, specs + QStringList {"5|||macOS"});
        settle();
        QTest::keyClick(field, Qt::Key_1);
        settle();
        QCOMPARE(rowCount(), 300);
        QCOMPARE(births.count, 0);

        QVERIFY(view && rename && remote && idValue && field);
        QCOMPARE(view->verticalScrollBar()->value(), scrolled);
        QVERIFY(field->hasFocus());
        QVERIFY(selected(clicked));
        QCOMPARE(idValue->text(), ids[clicked]);
        // While signed out, the button asks for login; once the fake reports signed in, the same
        // button connects to the device shown.
        QTest::mouseClick(remote, Qt::LeftButton);
        QCOMPARE(ui->calls.last(), QStringLiteral("login"));
        ui->signedInFlag = true;
        QTest::mouseClick(remote, Qt::LeftButton);
        QTRY_COMPARE(ui->calls.last(), QStringLiteral("connect %1 ft=0").arg(ids[clicked]));
        QTest::mouseClick(rename, Qt::LeftButton);
        QTRY_VERIFY(core->calls.contains(QStringLiteral("mainGetPeerOption %1 alias").arg(ids[clicked])));
    }

    // A right click opens the row's menu and leaves the selection; its
    // entries act on that row's device.
    void rowMenuActsOnItsRow()
    {
        // Two peers; the right click below lands on row 1 while row 0 stays selected.
        testing::loadRecentPeers(core->events, {"111|||Windows", "222|家里|home-pc|Windows"});
        settle();
        rightClick(panel->view()->viewport(), rowAt(1));
        PopupMenuRoute* route = openMenu();
        QVERIFY(route);
        QCOMPARE(entryTexts(route), (QStringList {"编辑设备", "设备详情", "删除设备"}));
        shot("device_list_menu");
        QVERIFY(selected(0));
        auto views = route->findChildren<MenuEntryButtonView*>();
        // The menu is a window of its own, so the click goes to its window handle, at entry 1's
        // centre mapped into the menu's coordinates.
        const QPoint at = views[1]->mapTo(route, views[1]->rect().center());
        QTest::mouseClick(route->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(host->findChild<DeviceDetailPanel*>());
        auto* details = host->findChild<DeviceDetailPanel*>();
        QStringList values;
        // The detail labels hold, in order: hostname, ID, hostname, platform and alias.
        for (int i = 0; i < 5; ++i)
            values << details->findChild<QLabel*>(QStringLiteral("detailValue%1").arg(i))->text();
        QCOMPARE(values, (QStringList {"home-pc", "222", "home-pc", "Windows", "家里"}));
        shot("device_details");
        // Escape does not close it; "关闭" does.
        QTest::keyClick(details, Qt::Key_Escape);
        QCOMPARE(dialogs->tags().size(), 1);
        QTest::mouseClick(details->findChild<QWidget*>("detailCloseButton"), Qt::LeftButton);
        QTRY_VERIFY(dialogs->tags().isEmpty());
        settle();
        QVERIFY(selected(0));
    }

    // A record's texts come from the core and the peers: what would steer or
    // hide them shows by its code in the row, the side panel and the
    // details, while the record keeps them as stored (the copy and the
    // connection take the ID as it is).
    void outsideTextsShowAsThemselves()
    {
        // The ID carries U+202E, and the other fields carry it or U+2066. Each is expected to show
        // as a "<U+…>" code in every view.
        const QString id = QString::fromUtf8("77\u202E7");
        testing::loadRecentPeers(core->events, {id + QString::fromUtf8("|d\u202Ex|rtl-\u202Eabc|Lin\u2066ux")});
        settle();
        QCOMPARE(row(0, Qt::DisplayRole).toString(), QStringLiteral("d<U+202E>x"));
        QCOMPARE(value(panel, "hostnameLine"), QStringLiteral("rtl-<U+202E>abc"));
        QCOMPARE(value(panel, "aliasLine"), QStringLiteral("d<U+202E>x"));
        QCOMPARE(value(panel, "idLine"), QStringLiteral("77<U+202E>7"));
        shot("device_list_outside_texts");
        QTest::mouseClick(panel->findChild<QWidget*>("copyIdButton"), Qt::LeftButton);
        // The copy request carries the raw ID, without the code used for display.
        QTRY_VERIFY(ui->calls.contains(QStringLiteral("copy ") + id));
        QTest::mouseClick(panel->findChild<QWidget*>("detailsButton"), Qt::LeftButton);
        QTRY_VERIFY(host->findChild<DeviceDetailPanel*>());
        auto* details = host->findChild<DeviceDetailPanel*>();
        QStringList values;
        for (int i = 0; i < 5; ++i)
            values << details->findChild<QLabel*>(QStringLiteral("detailValue%1").arg(i))->text();
        QCOMPARE(values, (QStringList {"rtl-<U+202E>abc", "77<U+202E>7", "rtl-<U+202E>abc", "Lin<U+2066>ux", "d<U+202E>x"}));
        shot("device_details_outside_texts");
        QTest::mouseClick(details->findChild<QWidget*>("detailCloseButton"), Qt::LeftButton);
        QTRY_VERIFY(dialogs->tags().isEmpty());
    }

    // A press with both buttons held opens nothing.
    void bothButtonsOpenNoMenu()
    {
        testing::loadRecentPeers(core->events, {"111|||Windows"});
        settle();
        QWidget* rows = panel->view()->viewport();
        const QPoint at = rowAt(0);
        // The press holds the right and left buttons together; the release still leaves the left
        // one held.
        QMouseEvent press(QEvent::MouseButtonPress, at, rows->mapToGlobal(at), Qt::RightButton, Qt::RightButton | Qt::LeftButton, {});
        QApplication::sendEvent(rows, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, rows->mapToGlobal(at), Qt::RightButton, Qt::LeftButton, {});
        QApplication::sendEvent(rows, &release);
        QVERIFY(!openMenu());
    }

    // The rename dialog starts with the stored note name, refuses 15
    // characters and closes after storing 14; the list is then asked for.
    void renameDialog()
    {
        // The stored alias is preset so that the dialog is seen to start from it.
        testing::loadRecentPeers(core->events, {"222|||Windows"});
        core->aliases["222"] = "旧名";
        settle();
        panel->openRename("222");
        QTRY_VERIFY(host->findChild<QLineEdit*>("renameEntry"));
        auto* entry = host->findChild<QLineEdit*>("renameEntry");
        QCOMPARE(entry->text(), QStringLiteral("旧名"));
        QCOMPARE(entry->placeholderText(), QStringLiteral("修改备注名"));
        shot("device_rename");
        entry->setText("abcdefghijklmno");
        QTest::mouseClick(host->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        // Fifteen characters are refused with a toast, and the dialog stays (one tag).
        QCOMPARE(ui->calls.last(), QStringLiteral("toast 备注名长度应小于15个字符"));
        QCOMPARE(dialogs->tags().size(), 1);
        entry->setText("abcdefghijklmn");
        QTest::mouseClick(host->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        QTRY_VERIFY(dialogs->tags().isEmpty());
        QCOMPARE(core->aliases["222"], QStringLiteral("abcdefghijklmn"));
        QCOMPARE(ab.pushes, 1);
        // Advancing by zero fires the zero-delay timer, whose reload of the recent peers is the
        // last core call.
        timers->advance(0);
        QCOMPARE(core->calls.last(), QStringLiteral("mainLoadRecentPeers"));
    }

    // A refused store keeps the dialog open with the progress stopped.
    void renameDialogWithAFailingStore()
    {
        testing::loadRecentPeers(core->events, {"222|||Windows"});
        settle();
        // Makes the fake's alias store fail.
        core->failing << "mainSetPeerAlias";
        panel->openRename("222");
        QTRY_VERIFY(host->findChild<QLineEdit*>("renameEntry"));
        host->findChild<QLineEdit*>("renameEntry")->setText("新");
        QTest::mouseClick(host->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        // Waits for the failure toast, which comes asynchronously.
        QTRY_VERIFY(!ui->calls.isEmpty());
        QVERIFY(ui->calls.last().startsWith(QStringLiteral("toast 备注名保存失败")));
        QCOMPARE(dialogs->tags().size(), 1);
        QVERIFY(!host->findChild<QProgressBar*>("renameProgress")->isVisible());
        QCOMPARE(ab.pushes, 0);
    }

    // Choosing "设备列表" again after another entry makes a new list while
    // the old one is deleted only later; the new one still gets the events.
    void homePageSwitchingKeepsTheListFed()
    {
        // The test's own panel is removed so that only the lists the home page builds receive the
        // core's events.
        delete panel;
        panel = nullptr;
        QTemporaryDir dir;
        PreferencesStore prefs(dir.filePath("prefs.json"));
        FakeSecretStore secrets;
        auto home = std::make_shared<HomeServices>();
        ServerModel* serverModel = server.get();
        home->server = [serverModel] { return serverModel; };
        home->serverCore = serverCore;
        home->homeCore = std::make_shared<FakeHomeCore>();
        home->connectBox = std::make_shared<RecordingConnectBox>();
        home->state = std::make_shared<DevicePanelState>();
        home->dialogs = dialogs;
        home->account = std::make_shared<AccountContext>();
        home->account->user = std::make_shared<UserInstance>(prefs, secrets);
        home->account->timers = timers;
        home->translate = [](const QString& t) { return t; };
        home->deviceListCore = core;
        home->deviceListUi = ui;
        home->abModel = [this]() -> AbModel* { return &ab; };
        {
            // The page shares this test's core, UI, timers and dialogs, so the fixtures used
            // elsewhere drive its device list.
            DesktopHomePage page(home, host);
            page.model()->leftList.changeIndex(1);
            QVERIFY(qobject_cast<DeviceListPanel*>(page.rightPage()));
            // Leaving entry 1 and choosing it again gives a second panel, while the first one
            // waits for deferred deletion.
            page.model()->leftList.changeIndex(0);
            page.model()->leftList.changeIndex(1);
            auto* second = qobject_cast<DeviceListPanel*>(page.rightPage());
            QVERIFY(second);
            // The first load arrives while the old panel still exists; the second arrives after
            // its deletion has run, and the new panel must see both.
            testing::loadRecentPeers(core->events, {"111|||Windows", "222|||Windows"});
            QCOMPARE(second->model().totalCount(), 2);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            testing::loadRecentPeers(core->events, {"111|||Windows"});
            QCOMPARE(second->model().totalCount(), 1);
        }
        // Flushes what the page deleteLater'd on leaving scope, before cleanup runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Deleting a favourite device: its ID is removed from the favourites, then the peer is
    // removed, then the list is reloaded.
    void deleteDialog()
    {
        testing::loadRecentPeers(core->events, {"222|||Windows"});
        settle();
        // 222 is the only favourite, so it is stored again as an empty list, which is the bare
        // "mainStoreFav " expected below.
        core->favs = QStringList {"222"};
        panel->openDelete("222");
        QTRY_VERIFY(host->findChild<QLabel*>("deleteQuestion"));
        QCOMPARE(host->findChild<QLabel*>("deleteQuestion")->text(), QStringLiteral("确定删除该设备？"));
        shot("device_delete");
        QTest::mouseClick(host->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        QTRY_VERIFY(dialogs->tags().isEmpty());
        QCOMPARE(core->calls, (QStringList {"mainGetFav", "mainStoreFav ", "mainRemovePeer 222", "mainLoadRecentPeers"}));
    }
};

// Creates the QApplication and runs the private slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestDeviceListPanel)
#include "test_device_list_panel.moc"
