// The update panels, the reconnect panel, the connection light and the
// settings page as a user meets them, over recording ports. With
// VANTIRO_SHOT_DIR set, each state is also saved as a picture there.
#include "account_context.h"
#include "app_setting_page.h"
#include "app_settings_port.h"
#include "asset_pixmap.h"
#include "connect_box_port.h"
#include "connect_state_port.h"
#include "connect_state_sign.h"
#include "custom_alert_dialog.h"
#include "device_panel_state.h"
#include "fake_dialog_port.h"
#include "fake_secret_store.h"
#include "fake_server_core.h"
#include "fake_timers.h"
#include "home_services.h"
#include "overlay_dialog_manager.h"
#include "preferences_store.h"
#include "reconnect_panel.h"
#include "right_panel_page.h"
#include "server_model.h"
#include "toast.h"
#include "update_launcher.h"
#include "update_panel_content.h"
#include "update_panels.h"
#include "user_info_item.h"
#include "user_instance.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A connect-state port whose status query answers with the text in answer; every other call does
// nothing.
class NoCore : public ConnectStatePort {
public:
    // Every status query returns this JSON; lightShowsTheStatus checks the text and colour the
    // light shows once it has read it.
    QString answer = R"({"status_num":1})";
    QCoro::Task<QString> mainGetConnectStatus() override { co_return answer; }
    void stopService() override { }
    void refreshCurrentUser() override { }
    void setupNetwork() override { }
    void showReconnectPanel(std::function<void()>, std::function<void()>) override { }
    QCoro::Task<> allowService() override { co_return; }
    void dismissAllDialogs() override { }
    void exitProgram() override { }
    void mainWindowClosing() override { }
    void rebuildWindow() override { }
};

// A settings port that records user-default writes in calls and keeps the launch-at-start state in
// registered. It answers the update check with update and shows toasts only when realToasts is
// set.
class Settings : public AppSettingsPort {
public:
    bool registered = false;
    QStringList calls;
    QCoro::Task<QString> mainGetOption(QString) override { co_return QString(); }
    QCoro::Task<> mainSetOption(QString, QString) override { co_return; }
    QCoro::Task<QString> mainGetUserDefaultOption(QString) override { co_return QString(); }
    QCoro::Task<> mainSetUserDefaultOption(QString k, QString v) override
    {
        // Each write is recorded as "key=value".
        calls << k + "=" + v;
        co_return;
    }
    QCoro::Task<QString> mainDefaultVideoSaveDirectory() override { co_return QStringLiteral("/home/u/Videos/Recordings"); }
    bool folderExists(const QString&) override { return true; }
    bool makeFolder(const QString&) override { return true; }
    // The settings page reads and toggles this flag, so registered is what the page's box must
    // show.
    bool launchAtStartEnabled() override { return registered; }
    void enableLaunchAtStart() override { registered = true; }
    void disableLaunchAtStart() override { registered = false; }
    AppInfo::UpdateCheck update;
    // Off by default, so toasts are dropped; failedUpdateCheckSaysSo turns it on to see the real
    // toast.
    bool realToasts = false;
    QCoro::Task<AppInfo::UpdateCheck> checkUpdate() override { co_return update; }
    void showLoading(const QString&) override { }
    void dismissAllDialogs() override { }
    void toast(const QString& text) override
    {
        if (realToasts)
            showToast(text);
    }
    void openUrl(const QUrl&) override { }
};

class NoConnect : public ConnectBoxPort {
public:
    void showLogin() override { }
    void toast(const QString&) override { }
    QCoro::Task<> connect(QString, bool) override { co_return; }
};

// Collects the text of every button visible relative to w, in findChildren order;
// updatePanelButtons compares the whole list.
QStringList buttonTexts(QWidget* w)
{
    QStringList texts;
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->isVisibleTo(w))
            texts << b->text();
    return texts;
}

// Returns the first visible button with this text, or nullptr, so QTRY_VERIFY(button(...)) waits
// for it to appear.
QPushButton* button(QWidget* w, const QString& text)
{
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(w))
            return b;
    return nullptr;
}

// Clicks the middle of the widget, which is also the spot that reaches labels acting as links.
void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

} // namespace

// init builds a fresh window, dialog port, dialog manager and update launcher for every slot, and
// cleanup tears them down again. The launcher's services write into launchLog, which the update
// tests compare.
class TestAppInfoViews : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> host;
    std::shared_ptr<FakeDialogPort> dialogPort;
    std::shared_ptr<OverlayDialogManager> dialogs;
    // Each launcher service writes here: "start <path> <args>", "end" or "toast <text>".
    QStringList launchLog;
    // What the fake start returns; nullopt means the updater started, and a text is the error it
    // reports.
    std::optional<QString> startError;
    std::shared_ptr<UpdateLauncher> launcher;

    void shot(const QString& name)
    {
        const QString where = qEnvironmentVariable("VANTIRO_SHOT_DIR");
        if (where.isEmpty())
            return;
        QTest::qWait(300);
        host->grab().save(where + "/" + name + ".png");
    }

    // Builds the panel content for version 2.1.0. Forcing is the inverse of canIgnore, and notes
    // adds update details. The result of from() is dereferenced, so it must yield content for this
    // model.
    UpdatePanelContent offer(bool canIgnore, bool notes)
    {
        UpdateCheckModel m;
        m.url = "https://dl.example.org/p.zip";
        m.ver = "2.1.0";
        m.forceUpgrade = !canIgnore;
        if (notes)
            m.updateDetails = "修复了连接问题";
        return *UpdatePanelContent::from(m);
    }

private slots:
    void init()
    {
        host = std::make_unique<QWidget>();
        host->resize(820, 550);
        host->setStyleSheet("background: white;");
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        // The fake port puts dialogs on this slot's window.
        dialogPort = FakeDialogPort::install();
        dialogPort->overlay = host.get();
        dialogs = std::make_shared<OverlayDialogManager>();
        launchLog.clear();
        startError.reset();
        UpdateLauncher::Services s;
        s.programFolder = "/opt/vantiro";
        s.programPath = "/opt/vantiro/vantiro";
        // Logs the program and its arguments joined by spaces, then returns startError.
        s.start = [this](const QString& p, const QStringList& a) {
            launchLog << "start " + p + " " + a.join(' ');
            return startError;
        };
        s.endProgram = [this] { launchLog << "end"; };
        s.dismissAllDialogs = [this] { dialogs->dismissAll(); };
        s.toast = [this](const QString& t) { launchLog << "toast " + t; };
        launcher = std::make_shared<UpdateLauncher>(s);
    }
    void cleanup()
    {
        // Dialogs are dismissed while their window still exists; host goes last.
        dialogs->dismissAll();
        dialogs.reset();
        host.reset();
    }

    void updatePanelButtons_data()
    {
        QTest::addColumn<bool>("canIgnore");
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("not forced, with notes") << true << true << QStringList {"忽略", "确定"};
        QTest::newRow("forced, without notes") << false << false << QStringList {"确定"};
    }

    void updatePanelButtons()
    {
        QFETCH(bool, canIgnore);
        QFETCH(bool, notes);
        QFETCH(QStringList, buttons);
        // showUpdatePanel returns something that tests true when the panel was shown.
        auto d = showUpdatePanel(*dialogs, offer(canIgnore, notes), launcher);
        QVERIFY(d);
        QTRY_VERIFY(host->findChild<QLabel*>("updateVersion"));
        QCOMPARE(host->findChild<QLabel*>("updateVersion")->text(), QStringLiteral("发现新版本：2.1.0"));
        // The details label exists only when the offer has notes.
        QCOMPARE(bool(host->findChild<QLabel*>("updateDetails")), notes);
        QCOMPARE(buttonTexts(host.get()), buttons);
        shot(canIgnore ? "update_panel" : "update_panel_forced");
        // Ignore closes the panel without starting anything, so launchLog stays empty.
        if (canIgnore) {
            click(button(host.get(), "忽略"));
            QTRY_VERIFY(dialogs->tags().isEmpty());
            QVERIFY(launchLog.isEmpty());
        }
    }

    void acceptStartsTheUpdater()
    {
        showUpdatePanel(*dialogs, offer(true, true), launcher);
        QTRY_VERIFY(button(host.get(), "确定"));
        click(button(host.get(), "确定"));
        // The updater is looked for in programFolder and given the program path and the download
        // URL. Only after that start does the program end.
        QTRY_COMPARE(launchLog,
                     (QStringList {"start /opt/vantiro/" + UpdateLauncher::updaterName() + " /opt/vantiro/vantiro https://dl.example.org/p.zip",
                                   "end"}));
        auto* percent = host->findChild<QLabel*>("downloadPercent");
        QVERIFY(percent);
        QCOMPARE(percent->text(), QStringLiteral("0.0%"));
        // The download panel opens on top of the update panel, making two tags.
        QCOMPARE(dialogs->tags().size(), 2); // the update panel stays beneath
        shot("download_panel");
    }

    // The panel opens two seconds after start-up, while the user may be
    // typing an ID: Enter, wherever the focus is, starts nothing.
    void enterStartsNoUpdate_data()
    {
        QTest::addColumn<bool>("focusInTheBox");
        QTest::newRow("focus in the connect box") << true;
        QTest::newRow("focus on the panel") << false;
    }
    void enterStartsNoUpdate()
    {
        QFETCH(bool, focusInTheBox);
        auto* box = new QLineEdit(host.get());
        box->show();
        // The window is activated so setFocus on the box really moves the keyboard focus.
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        box->setFocus();
        UpdateCheckModel m;
        m.url = "https://dl.example.org/p.zip";
        m.ver = "<b>2.1.0</b>"; // the server's text, shown as it is
        showUpdatePanel(*dialogs, *UpdatePanelContent::from(m), launcher);
        QTRY_VERIFY(host->findChild<CustomAlertDialog*>());
        auto* panel = host->findChild<CustomAlertDialog*>();
        // Waits until the panel or one of its children has taken the focus from the box as it
        // opens.
        QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == panel || panel->isAncestorOf(QApplication::focusWidget())));
        // This row puts the focus back in the box, so Enter is tried there too.
        if (focusInTheBox)
            box->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        // Runs the queued events, so a start that was posted would be in launchLog before the
        // check.
        QCoreApplication::processEvents();
        QVERIFY(launchLog.isEmpty());
        QCOMPARE(dialogs->tags().size(), 1);
        auto* version = host->findChild<QLabel*>("updateVersion");
        // The version from the server is shown as plain text, tags included.
        QCOMPARE(version->textFormat(), Qt::PlainText);
        QCOMPARE(version->text(), QStringLiteral("发现新版本：<b>2.1.0</b>"));
    }

    void failedStartClosesThePanels()
    {
        // With startError set, the fake start fails with this text.
        startError = QStringLiteral("未找到更新程序：/opt/vantiro/Update");
        showUpdatePanel(*dialogs, offer(false, false), launcher);
        QTRY_VERIFY(button(host.get(), "确定"));
        click(button(host.get(), "确定"));
        // The failure is toasted, the program does not end, and all the panels close.
        QTRY_VERIFY(launchLog.contains("toast 未找到更新程序：/opt/vantiro/Update"));
        QVERIFY(!launchLog.contains("end"));
        QTRY_VERIFY(dialogs->tags().isEmpty());
    }

    void reconnectPanel()
    {
        int retried = 0;
        int quit = 0;
        showReconnectPanel(
            *dialogs, [&] { ++retried; }, [&] { ++quit; });
        QTRY_VERIFY(host->findChild<QLabel*>("reconnectText"));
        QCOMPARE(host->findChild<QLabel*>("reconnectText")->text(), QStringLiteral("服务器连接失败，是否继续重试？"));
        QCOMPARE(buttonTexts(host.get()), (QStringList {"退出", "重试"}));
        shot("reconnect_panel");
        // Each button runs its handler exactly once.
        click(button(host.get(), "重试"));
        click(button(host.get(), "退出"));
        QCOMPARE(retried, 1);
        QCOMPARE(quit, 1);
        // Every showing adds a dialog.
        showReconnectPanel(
            *dialogs, [] {}, [] {});
        showReconnectPanel(
            *dialogs, [] {}, [] {});
        // The count of three includes the first panel, so pressing its buttons leaves it among the
        // tags.
        QCOMPARE(dialogs->tags().size(), 3);
    }

    void lightShowsTheStatus()
    {
        auto core = std::make_shared<NoCore>();
        auto timers = std::make_shared<FakeTimers>();
        StateGlobal state;
        auto* light = new ConnectStateSign({core, timers, &state, nullptr}, host.get());
        light->setGeometry(10, 500, 180, 30);
        light->show();
        // Before any timer fires, the light shows the failure text.
        QCOMPARE(light->text(), QStringLiteral("服务器连接失败"));
        // Advancing by zero fires the timers already due, and the light reads the status from
        // NoCore.
        timers->advance(0);
        QCOMPARE(light->text(), QStringLiteral("连接服务器成功"));
        // The colour is compared as ARGB, alpha included.
        QCOMPARE(light->colour(), QRgb(0xFF33DF7B));
        delete light;
    }

    void remoteControlPageRebuilds()
    {
        // A change of the service-stopped state builds the page anew while
        // its panels still listen to its models.
        QTemporaryDir dir;
        PreferencesStore prefs(dir.filePath("p.json"));
        FakeSecretStore secrets;
        auto core = std::make_shared<FakeServerCore>();
        ServerModel::Services services;
        services.core = core;
        ServerModel server(services, false);
        HomeServices s;
        s.server = [&server] { return &server; };
        s.serverCore = core;
        s.connectBox = std::make_shared<NoConnect>();
        s.state = std::make_shared<DevicePanelState>();
        s.dialogs = dialogs;
        s.account = std::make_shared<AccountContext>();
        s.account->user = std::make_shared<UserInstance>(prefs, secrets);
        s.account->timers = std::make_shared<FakeTimers>();
        s.translate = [](const QString& t) { return t; };
        // Each round builds the page, lets its pending events run for 10 ms, and deletes it again.
        for (int i = 0; i < 3; ++i) {
            auto* page = new RightPanelPage(s, host.get());
            page->show();
            QTest::qWait(10);
            delete page;
        }
        // No page may be left on the window after the three deletions.
        QVERIFY(!host->findChild<RightPanelPage*>());
    }

    // The password fits its 90 px box also while masked, measured with the
    // mask the field really draws.
    void passwordFitsItsBox_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("masked, six") << "abc123" << true;
        QTest::newRow("masked, ten") << "abcdefghij" << true;
        QTest::newRow("shown, wide letters") << "WWWWWWWW" << false;
    }
    void passwordFitsItsBox()
    {
        QFETCH(QString, password);
        QFETCH(bool, hidden);
        QTemporaryDir dir;
        PreferencesStore prefs(dir.filePath("p.json"));
        FakeSecretStore secrets;
        auto core = std::make_shared<FakeServerCore>();
        // The permanent password: the panel reads it itself.
        core->options["verification-method"] = "use-permanent-password";
        core->permanentPassword = password;
        ServerModel::Services services;
        services.core = core;
        ServerModel server(services, false);
        HomeServices s;
        s.server = [&server] { return &server; };
        s.serverCore = core;
        s.connectBox = std::make_shared<NoConnect>();
        s.state = std::make_shared<DevicePanelState>();
        // Decides whether the field starts masked.
        s.state->passwordHidden = hidden;
        s.dialogs = dialogs;
        s.account = std::make_shared<AccountContext>();
        s.account->user = std::make_shared<UserInstance>(prefs, secrets);
        auto timers = std::make_shared<FakeTimers>();
        s.account->timers = timers;
        s.translate = [](const QString& t) { return t; };
        auto* page = new RightPanelPage(s, host.get());
        page->show();
        // Advancing the fake timers by 1000 ms triggers the panel's first read of the passwords.
        timers->advance(1000); // the panel's first read of the passwords
        QLineEdit* field = nullptr;
        // Waits for both the field and the password text in it.
        QTRY_VERIFY((field = page->findChild<QLineEdit*>("passwordField")) && field->text() == password);
        QCOMPARE(field->echoMode(), hidden ? QLineEdit::Password : QLineEdit::Normal);
        // The picture name comes from the row tag: "masked, six" becomes "masked,_six" and then
        // "masked_six".
        shot(QStringLiteral("password_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(','));
        // Takes the mask character from the field's own style, since that is the one drawn.
        const QChar mask(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field));
        // When masked, the drawn text is one mask character per password character.
        const QString drawn = hidden ? QString(password.size(), mask) : password;
        // QLineEdit keeps 2 px free on either side of its text.
        QVERIFY2(QFontMetrics(field->font()).horizontalAdvance(drawn) <= 90 - 4,
                 qPrintable(QString::number(QFontMetrics(field->font()).horizontalAdvance(drawn))));
        delete page;
    }

    void settingsPage()
    {
        auto port = std::make_shared<Settings>();
        // No user is given, so the account row must show the not-logged-in text.
        auto* page = new AppSettingPage({port, {}}, nullptr, host.get());
        page->setGeometry(host->rect());
        page->show();
        auto* box = page->findChild<QComboBox*>("qualityBox");
        QTRY_COMPARE(box->currentText(), QStringLiteral("速度优先"));
        QCOMPARE(page->findChild<QLabel*>("accountName")->text(), QStringLiteral("未登录"));
        QTRY_COMPARE(page->findChild<QLabel*>("recordingFolder")->text(), QStringLiteral("/home/u/Videos/tessaro"));
        shot("settings");
        auto* caption = page->findChild<QLabel*>("startsWithSystemCaption");
        // Each click on the caption toggles launch-at-start through the port and updates the box's
        // checked property.
        click(caption);
        QTRY_VERIFY(port->registered);
        QVERIFY(page->findChild<QLabel*>("startsWithSystemBox")->property("checked").toBool());
        click(caption);
        QTRY_VERIFY(!port->registered);
        QVERIFY(!page->findChild<QLabel*>("startsWithSystemBox")->property("checked").toBool());
        // Clicking the About section shows the version labels checked next.
        click(page->findChild<QLabel*>("sectionAbout"));
        QTRY_VERIFY(page->findChild<QLabel*>("aboutVersion")->isVisible());
        QCOMPARE(page->findChild<QLabel*>("aboutName")->text(), QStringLiteral("Vantiro"));
        QCOMPARE(page->findChild<QLabel*>("aboutVersion")->text(), QStringLiteral("V1.0.0.0"));
        shot("about");
        delete page;
    }

    // The 开机启动 box is drawn as the page opens, for either state: not
    // only once the state changes or the pointer passes over it.
    void settingsPageDrawsItsBoxWhenItOpens_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("image");
        QTest::newRow("autostart off") << false << "check_nomal.png";
        QTest::newRow("autostart on") << true << "check_selected.png";
    }
    void settingsPageDrawsItsBoxWhenItOpens()
    {
        QFETCH(bool, registered);
        QFETCH(QString, image);
        auto port = std::make_shared<Settings>();
        // Set before the page is built, so the page can only learn the state when it opens.
        port->registered = registered;
        auto* page = new AppSettingPage({port, {}}, nullptr, host.get());
        page->setGeometry(host->rect());
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        // The page has read all it reads when it opens.
        QTRY_COMPARE(page->findChild<QLabel*>("recordingFolder")->text(), QStringLiteral("/home/u/Videos/tessaro"));
        auto* box = page->findChild<QLabel*>("startsWithSystemBox");
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->property("checked").toBool(), registered);
        const QPixmap shown = box->pixmap(Qt::ReturnByValue);
        QVERIFY2(!shown.isNull(), "the box draws nothing");
        // The box's pixmap must be the asset for its state, loaded at 16 px.
        QCOMPARE(shown.toImage(), assetPixmap(image, 16).toImage());
        // On the screen: more than the page's background.
        const QImage drawn = box->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                colours.insert(drawn.pixel(x, y));
        QVERIFY2(colours.size() > 1, "the box's place is empty");
        shot(QStringLiteral("settings_box_") + (registered ? "on" : "off"));
        delete page;
    }

    // 高级设置 → 检查更新 when the check failed: the toast says that it
    // failed, over the page, and is never "暂无更新".
    void failedUpdateCheckSaysSo_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("toast");
        QTest::newRow("failed") << "网络连接失败"
                                << "检查更新失败：网络连接失败";
        QTest::newRow("no update") << ""
                                   << "暂无更新";
    }
    void failedUpdateCheckSaysSo()
    {
        QFETCH(QString, failure);
        QFETCH(QString, toast);
        auto port = std::make_shared<Settings>();
        port->realToasts = true;
        // The check result carries the failure text in its last field, and "null" in its second
        // when there is no failure.
        port->update = AppInfo::UpdateCheck {false, failure.isEmpty() ? "null" : failure, false, failure};
        // The root view makes the real toast appear on this window.
        setInstanceRootView(host.get());
        auto* page = new AppSettingPage({port, {}}, nullptr, host.get());
        page->setGeometry(host->rect());
        page->show();
        auto* link = page->findChild<QWidget*>("checkUpdateLink");
        QVERIFY(link);
        click(link);
        QLabel* shown = nullptr;
        QTRY_VERIFY((shown = host->findChild<QLabel*>(QStringLiteral("toast"))));
        QCOMPARE(shown->text(), toast);
        // The toast must lie wholly inside the window.
        QVERIFY(host->rect().contains(shown->geometry()));
        shot(failure.isEmpty() ? "settings_no_update" : "settings_update_check_failed");
        delete page;
        setInstanceRootView(nullptr);
    }

    // Two toasts at once, over a page: a failure's and a plain one.
    void twoToastsAtOnce()
    {
        setInstanceRootView(host.get());
        auto port = std::make_shared<Settings>();
        auto* page = new AppSettingPage({port, {}}, nullptr, host.get());
        page->setGeometry(host->rect());
        page->show();
        showErrorToast(QStringLiteral("地址簿同步到服务器失败"));
        showToast(QStringLiteral("检查更新失败：网络连接失败"));
        // Both toasts are alive at once, and their rectangles must not overlap.
        const auto toasts = host->findChildren<QLabel*>(QStringLiteral("toast"));
        QCOMPARE(toasts.size(), 2);
        QVERIFY(!toasts[0]->geometry().intersects(toasts[1]->geometry()));
        shot("two_toasts");
        delete page;
        setInstanceRootView(nullptr);
    }

    // The account row cuts a long nickname as the home page does and shows
    // it whole on hover; a name that looks like markup stays text.
    void settingsAccountName_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << QStringLiteral("小王") << false;
        // 300 copies of one wide character, long enough that the name must be cut.
        QTest::newRow("long") << QString(300, QChar(0x738B)) << true;
        QTest::newRow("markup") << QStringLiteral("<b>x</b>") << false;
    }
    void settingsAccountName()
    {
        QFETCH(QString, nickname);
        QFETCH(bool, cut);
        QTemporaryDir dir;
        PreferencesStore prefs(dir.filePath("p.json"));
        FakeSecretStore secrets;
        auto user = std::make_shared<UserInstance>(prefs, secrets);
        // Waits for the user instance's pending checks before its state is set.
        QTRY_COMPARE(user->pendingChecks(), 0);
        UserInfoItem info;
        info.nickname = nickname;
        info.uid = 42;
        user->userInfo.set(info);
        // The login flag is set with notification so the page's listener sees it.
        user->isLogin.setAndNotify(true);
        auto port = std::make_shared<Settings>();
        auto* page = new AppSettingPage({port, {}}, user, host.get());
        page->setGeometry(host->rect());
        page->show();
        auto* name = page->findChild<QLabel*>("accountName");
        QTRY_VERIFY(!name->text().isEmpty() && name->text() != QStringLiteral("未登录"));
        QCOMPARE(name->textFormat(), Qt::PlainText);
        // Shown text, cut or not, must fit in 200 px.
        QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= 200);
        if (cut) {
            shot("settings_long_nickname");
            // A cut name ends with an ellipsis, and the tooltip holds the whole name.
            QVERIFY(name->text().endsWith(QChar(0x2026)));
            QCOMPARE(name->toolTip(), nickname);
        } else {
            QCOMPARE(name->text(), nickname);
            QVERIFY(name->toolTip().isEmpty());
        }
        // The id row shows the uid from the user info.
        QCOMPARE(page->findChild<QLabel*>("accountId")->text(), QStringLiteral("ID(42)"));
        delete page;
    }
};

QTEST_MAIN(TestAppInfoViews)
#include "test_app_info_views.moc"
