// The home page's frame as it changes under a user: the service-stopped
// state flipping, the sign-in coming and going and a plugin registering an
// entry after start change what the page shows, never the widgets it is
// made of, so the ID typed into the connect box stays. With
// VANTIRO_SHOT_DIR set, the page is also saved as a picture there.
#include "account_context.h"
#include "desktop_home_page.h"
#include "device_panel_state.h"
#include "dialog_port.h"
#include "fake_home_core.h"
#include "fake_secret_store.h"
#include "fake_server_core.h"
#include "fake_timers.h"
#include "home_page_model.h"
#include "home_services.h"
#include "overlay_dialog_manager.h"
#include "plugin_ui_manager.h"
#include "preferences_store.h"
#include "recording_connect_box.h"
#include "right_panel_page.h"
#include "server_model.h"
#include "shared_registry.h"
#include "state_button.h"
#include "user_instance.h"
#include "widget_births.h"

#include "await_task.h"

#include <QApplication>
#include <QChildEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

} // namespace

class TestHomePage : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> prefs;
    FakeSecretStore secrets;
    std::shared_ptr<FakeServerCore> serverCore;
    std::shared_ptr<FakeHomeCore> homeCore;
    std::unique_ptr<ServerModel> server;
    std::shared_ptr<HomeServices> home;
    std::unique_ptr<DesktopHomePage> page;

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QStringList pluginTitles() const
    {
        QStringList out;
        for (auto* b : page->findChildren<StateButton*>("pluginEntry"))
            for (auto* l : b->findChildren<QLabel*>())
                if (!l->text().isEmpty())
                    out << l->text();
        return out;
    }

private slots:
    void init()
    {
        prefs = std::make_unique<PreferencesStore>(dir.filePath("prefs.json"));
        serverCore = std::make_shared<FakeServerCore>();
        homeCore = std::make_shared<FakeHomeCore>();
        ServerModel::Services s;
        s.core = serverCore;
        s.sleep = [](int) -> QCoro::Task<> { co_return; };
        s.translate = [](const QString& t) { return t; };
        server = std::make_unique<ServerModel>(s, false);
        home = std::make_shared<HomeServices>();
        ServerModel* serverModel = server.get();
        home->server = [serverModel] { return serverModel; };
        home->serverCore = serverCore;
        home->homeCore = homeCore;
        home->connectBox = std::make_shared<RecordingConnectBox>();
        home->state = std::make_shared<DevicePanelState>();
        home->dialogs = std::make_shared<OverlayDialogManager>();
        home->account = std::make_shared<AccountContext>();
        home->account->user = std::make_shared<UserInstance>(*prefs, secrets);
        home->account->timers = std::make_shared<FakeTimers>();
        home->translate = [](const QString& t) { return t; };
        home->plugins = std::make_shared<PluginUiManager>();
        page = std::make_unique<DesktopHomePage>(home);
        page->resize(820, 550);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        settle();
    }

    void cleanup()
    {
        page.reset();
        home.reset();
        server.reset();
        settle();
    }

    // "stop-service" turning on and off again: the flag follows, the
    // connect box and its typed ID stay, and no widget is made.
    void theTypedIdSurvivesTheServiceFlip()
    {
        QPointer<QWidget> right = page->rightPage();
        QVERIFY(qobject_cast<RightPanelPage*>(right.data()));
        QPointer<QLineEdit> field = page->findChild<QLineEdit*>("idField");
        QPointer<QWidget> connect = page->findChild<QWidget*>("connectButton");
        QPointer<QWidget> eye = page->findChild<QWidget*>("eyeButton");
        QPointer<QWidget> login = page->findChild<QWidget*>("loginButton");
        QTest::keyClicks(field, "123 456");
        testing::WidgetBirths births;
        homeCore->options["stop-service"] = "Y";
        testing::await(page->model()->tick());
        settle();
        QVERIFY(page->model()->stopService->value());
        homeCore->options["stop-service"] = "";
        testing::await(page->model()->tick());
        settle();
        QVERIFY(!page->model()->stopService->value());
        if (const QString shots = qEnvironmentVariable("VANTIRO_SHOT_DIR"); !shots.isEmpty())
            page->grab().save(shots + "/home_after_service_flip.png");
        QCOMPARE(births.count, 0);
        QVERIFY(right && right == page->rightPage() && field && connect && eye && login);
        QCOMPARE(field->text(), QStringLiteral("123 456"));
        // Another entry and back makes the page anew, as before.
        page->model()->leftList.changeIndex(2);
        page->model()->leftList.changeIndex(0);
        settle();
        QVERIFY(!right);
        QCOMPARE(page->findChild<QLineEdit*>("idField")->text(), QString());
    }

    // The user panel's two forms are made once; signing in and out shows
    // one or the other, with the profile's nickname as plain text.
    void signingInShowsTheOtherForm()
    {
        QPointer<QWidget> in = page->findChild<QWidget*>("userSignedIn");
        QPointer<QWidget> out = page->findChild<QWidget*>("userSignedOut");
        QVERIFY(in && out);
        QVERIFY(out->isVisible() && !in->isVisible());
        testing::WidgetBirths births;
        UserInfoItem profile;
        profile.nickname = QStringLiteral("<i>a</i>");
        home->account->user->userInfo.set(profile);
        home->account->user->isLogin.set(true);
        settle();
        QVERIFY(in->isVisible() && !out->isVisible());
        auto* nick = page->findChild<QLabel*>("nickname");
        QCOMPARE(nick->textFormat(), Qt::PlainText);
        QCOMPARE(nick->text(), QStringLiteral("<i>a</i>"));
        home->account->user->isLogin.set(false);
        settle();
        QVERIFY(in && out && out->isVisible() && !in->isVisible());
        QCOMPARE(births.count, 0);
    }

    // Entries a plugin registers after the page is built show in the left
    // column; a title registered again keeps its one entry, whose tap runs
    // the latest registration.
    void pluginEntriesRegisteredLaterAppear()
    {
        auto* column = page->findChild<QWidget*>("pluginEntries");
        QVERIFY(!column->isVisible());
        QVERIFY(pluginTitles().isEmpty());
        int first = 0, second = 0;
        home->plugins->registerEntry("工具", [&] { ++first; });
        settle();
        QVERIFY(column->isVisible());
        QCOMPARE(pluginTitles(), QStringList {"工具"});
        QPointer<StateButton> entry = page->findChild<StateButton*>("pluginEntry");
        home->plugins->registerEntry("<i>Other</i>", {});
        home->plugins->registerEntry("工具", [&] { ++second; });
        settle();
        QCOMPARE(pluginTitles(), (QStringList {"工具", "<i>Other</i>"}));
        if (const QString shots = qEnvironmentVariable("VANTIRO_SHOT_DIR"); !shots.isEmpty())
            page->grab().save(shots + "/home_plugin_entries.png");
        QVERIFY(entry);
        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        for (auto* l : page->findChild<QWidget*>("pluginEntries")->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                QCOMPARE(l->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TestHomePage)
#include "test_home_page.moc"
