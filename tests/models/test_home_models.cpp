// The home page's models: this device's panel with its password rules,
// the connect box, and the page's poll and start-up chores.
#include "await_task.h"
#include "device_panel_state.h"
#include "fake_home_core.h"
#include "fake_secret_store.h"
#include "fake_server_core.h"
#include "file_fakes.h"
#include "home_page_model.h"
#include "my_device_panel_model.h"
#include "password_rules.h"
#include "preferences_store.h"
#include "recording_connect_box.h"
#include "remote_panel_model.h"
#include "server_model.h"
#include "shared_registry.h"
#include "user_instance.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Tests the home page's models against fakes: the password rules, storing a permanent password and
// switching the verification method, the device panel's timed first read and hide flag, the
// connect box's checks, the page's poll tick and stop-service flag, the recording folder default,
// and the left list. init gives each test a fresh FakeServerCore, ServerModel, FakeTimers and
// DevicePanelState. Time moves only when a test calls advance on the timers. testing::await runs a
// coroutine to its end, and QTRY_ macros wait for work that a timer has released onto the event
// loop.
QString identity(const QString& s)
{
    return s;
}

// The sleep finishes at once, so ServerModel's waits never hold a test back. The identity
// translator lets tests compare against untranslated texts.
ServerModel::Services serverServices(std::shared_ptr<FakeServerCore> core)
{
    ServerModel::Services s;
    s.core = std::move(core);
    s.sleep = [](int) -> QCoro::Task<> { co_return; };
    s.translate = identity;
    return s;
}

} // namespace

class TestHomeModels : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. State from one case therefore never reaches the
    // next, while panels built within one test share state_.
    void init()
    {
        core_ = std::make_shared<FakeServerCore>();
        server_ = std::make_unique<ServerModel>(serverServices(core_), false);
        timers_ = std::make_shared<FakeTimers>();
        state_ = DevicePanelState {};
    }

    // Unmet rules come back in the order digit, lowercase, length>=8. The entry is trimmed first:
    // "  abc123  " has 10 characters but trims to "abc123", which has 6, so only the length rule
    // fails.
    void rules_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("unmet");
        QTest::newRow("no digit") << "abcdefgh" << QStringList {"digit"};
        QTest::newRow("no lower-case letter") << "12345678" << QStringList {"lowercase"};
        // Upper-case letters do not satisfy the lower-case rule, so a digit plus seven capitals
        // still fails one rule.
        QTest::newRow("upper case does not count") << "ABCDEFG1" << QStringList {"lowercase"};
        QTest::newRow("too short") << "Ab1" << QStringList {"length>=8"};
        QTest::newRow("all met") << "abcd1234" << QStringList {};
        QTest::newRow("blanks trimmed before counting") << "  abc123  " << QStringList {"length>=8"};
        QTest::newRow("empty") << "" << QStringList {"digit", "lowercase", "length>=8"};
    }

    void rules()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, unmet);
        // With the identity translator, the returned names are the rule keys as they stand.
        QCOMPARE(PasswordRules::unmet(entry, identity), unmet);
    }

    // keeps says whether the fake core accepts the new password. error is the returned message,
    // empty on success. stored is the core's password afterwards, and switchRefused makes the fake
    // refuse setting the verification method. A rule failure returns "Prompt: " followed by the
    // unmet rule.
    void setPassword_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("keeps");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("switchRefused");
        QTest::newRow("abcdefgh") << "abcdefgh" << true << "Prompt: digit"
                                  << "old" << false;
        QTest::newRow("12345678") << "12345678" << true << "Prompt: lowercase"
                                  << "old" << false;
        QTest::newRow("Ab1") << "Ab1" << true << "Prompt: length>=8"
                             << "old" << false;
        QTest::newRow("good, trimmed") << " abcd1234 " << true << ""
                                       << "abcd1234" << false;
        // An entry of blanks trims to empty, skips the rule check, and clears the stored password
        // instead of failing.
        QTest::newRow("blanks only: no password") << "   " << true << ""
                                                  << "" << false;
        QTest::newRow("store refused") << "abcd1234" << false << "Failed to set the password, please try again"
                                       << "old" << false;
        // Stored first, switched after: a refused switch brings the old
        // password back, so the device takes what it took before.
        QTest::newRow("mode switch refused") << "abcd1234" << true << "Failed to set the password, please try again"
                                             << "old" << true;
    }

    void setPassword()
    {
        QFETCH(QString, entry);
        QFETCH(bool, keeps);
        QFETCH(QString, error);
        QFETCH(QString, stored);
        // The core starts with "old", so rows that must change nothing can check that it is still
        // there.
        core_->permanentPassword = "old";
        core_->keepPermanentPassword = keeps;
        QFETCH(bool, switchRefused);
        core_->failSetOption = switchRefused;
        const auto got = testing::await(MyDevicePanelModel::storePermanentPassword(*server_, entry, identity));
        // A result with no value means success, which compares equal to the empty error column.
        QCOMPARE(got.value_or(QString()), error);
        QCOMPARE(core_->permanentPassword, stored);
        // Any failure leaves the mode as it was.
        QCOMPARE(core_->options.value("verification-method"), error.isEmpty() ? QStringLiteral("use-permanent-password") : QString());
        // On success, the store must come before the mode switch. The filter keeps only those two
        // kinds of calls, and the first kept call must be the store.
        if (error.isEmpty()) {
            const QStringList order = core_->calls.filter(QRegularExpression(QStringLiteral("^mainSetPermanentPassword|^mainSetOption verification-method")));
            QCOMPARE(order.value(0), QStringLiteral("mainSetPermanentPassword"));
        }
    }

    // The panel shows "-" until its first read, which comes exactly 1000 ms after start. Hiding
    // masks only the shown text. password() and the copied text still carry the real value, and
    // the hidden flag lives in state_ rather than in the panel.
    void copyingWhileMasked()
    {
        core_->temporaryPassword = "k3y9xq";
        testing::await(server_->updatePasswordModel());
        server_->serverId.setId("123456789");
        MyDevicePanelModel panel({server_.get(), core_, timers_, &state_, identity});
        QCOMPARE(panel.password(), QStringLiteral("-")); // until the first read
        panel.start();
        // At 999 ms the read has not fired; the next millisecond releases it.
        timers_->advance(999);
        QCOMPARE(panel.password(), QStringLiteral("-"));
        timers_->advance(1);
        // The read completes asynchronously after the timer fires, so the test waits for it rather
        // than comparing at once.
        QTRY_COMPARE(panel.password(), QStringLiteral("k3y9xq"));
        panel.toggleHidden();
        QVERIFY(state_.passwordHidden);
        // One bullet (U+2022) per character: the 6-character password gives 6 bullets.
        QCOMPARE(panel.maskedPassword(), QString(6, QChar(0x2022)));
        QCOMPARE(panel.password(), QStringLiteral("k3y9xq"));
        // The copied text uses the ID grouped in threes and the unmasked password, even while the
        // panel is hidden.
        QCOMPARE(panel.copyText(), QStringLiteral("设备代码：123 456 789 \n临时密码：k3y9xq \n------------------------------------\n本产品由Vantiro提供"));
        // The flag outlives the panel.
        MyDevicePanelModel again({server_.get(), core_, timers_, &state_, identity});
        QVERIFY(again.hidden());
    }

    // The panel's first read may come before the server model has polled
    // the core once, as on a loaded machine: the method is the core's all
    // the same.
    void permanentModeReadsTheCore_data()
    {
        QTest::addColumn<bool>("polled");
        QTest::newRow("after the server's first poll") << true;
        QTest::newRow("before the server's first poll") << false;
    }

    // The core is set to the permanent method before the panel exists. Both rows expect
    // "perm1234", whether or not the server model has polled first.
    void permanentModeReadsTheCore()
    {
        QFETCH(bool, polled);
        core_->options["verification-method"] = "use-permanent-password";
        core_->permanentPassword = "perm1234";
        if (polled)
            testing::await(server_->updatePasswordModel());
        MyDevicePanelModel panel({server_.get(), core_, timers_, &state_, identity});
        testing::await(panel.firstRead());
        QCOMPARE(panel.password(), QStringLiteral("perm1234"));
    }

    // Choosing the temporary method while it is already set still asks the core to renew the
    // temporary password, exactly once.
    void randomPasswordAlwaysRenews()
    {
        core_->options["verification-method"] = "use-temporary-password";
        testing::await(server_->updatePasswordModel());
        MyDevicePanelModel panel({server_.get(), core_, timers_, &state_, identity});
        testing::await(panel.switchPassword("use-temporary-password"));
        QCOMPARE(core_->callsNamed("mainUpdateTemporaryPassword").size(), 1);
        QCOMPARE(core_->options.value("verification-method"), QStringLiteral("use-temporary-password"));
    }

    // mode 1 is file transfer and shows as ft=1 in the recorded connect call. While signed out,
    // every row records only a login request, whatever was typed.
    void connectBox_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("signed out, empty") << false << "" << 0 << QStringList {"login"};
        QTest::newRow("signed out, an ID") << false << "123" << 0 << QStringList {"login"};
        QTest::newRow("empty") << true << "" << 0 << QStringList {"toast 设备码不能为空"};
        QTest::newRow("blanks only") << true << "   " << 0 << QStringList {"toast 设备码不能为空"};
        QTest::newRow("grouped ID") << true << "123 456 789" << 0 << QStringList {"connect 123456789 ft=0"};
        QTest::newRow("comma") << true << "123,456" << 0 << QStringList {"toast 设备码不能包含逗号"};
        // The comma check applies in file-transfer mode too.
        QTest::newRow("comma, file transfer") << true << "123 456," << 1 << QStringList {"toast 设备码不能包含逗号"};
        QTest::newRow("file transfer") << true << "123456789" << 1 << QStringList {"connect 123456789 ft=1"};
    }

    void connectBox()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, typed);
        QFETCH(int, mode);
        QFETCH(QStringList, calls);
        // A fresh temporary folder per row keeps preferences from leaking between rows.
        QTemporaryDir dir;
        PreferencesStore prefs(dir.filePath("p.json"));
        FakeSecretStore secrets;
        UserInstance user(prefs, secrets);
        // The user instance runs checks after construction. The test waits until none are pending
        // before signing in or pressing connect.
        QTRY_COMPARE(user.pendingChecks(), 0);
        // Caching a user with token "t" is what makes the box see a signed-in user.
        if (signedIn)
            testing::await(user.cacheUser("t", QJsonObject {}));
        RecordingConnectBox port;
        RemotePanelModel box(state_, user, port);
        box.idField.setText(typed);
        // The mode is flipped to 1 and then to the row's mode, so the typed ID is checked to
        // survive a mode switch.
        box.setMode(1);
        box.setMode(mode); // switching back and forth keeps the ID
        testing::await(box.connectPressed());
        QCOMPARE(port.calls, calls);
        // The ID field keeps what was typed, whether the press connected, toasted or asked for
        // login.
        QCOMPARE(box.idField.text(), typed);
    }

    // Starting the page registers its stopService flag under "stop-service" but makes no core call
    // until the timers run. Each tick then reads the "stop-service" option, and in these rows only
    // the exact text "Y" gives true.
    void pollAndStopService()
    {
        auto home = std::make_shared<FakeHomeCore>();
        core_->myId = "987654321";
        HomePageModel page({server_.get(), home, timers_, QUuid::createUuid(), {}});
        int rebuilds = 0;
        QObject::connect(&page, &HomePageModel::rebuildRequested, [&] { ++rebuilds; });
        page.start();
        QCOMPARE(rx::SharedRegistry::instance().find<rx::RxBool>("stop-service"), page.stopService);
        QCOMPARE(core_->callsNamed("mainGetMyId").size(), 0);
        // The first tick runs at once, not a second later.
        timers_->advance(0);
        QTRY_COMPARE(core_->callsNamed("mainGetMyId").size(), 1);
        // The page copies the core's ID into the server model, grouped in threes.
        QTRY_COMPARE(server_->serverId.text(), QStringLiteral("987 654 321"));
        const QStringList values {"Y", "N", "", "Y", "y"};
        const QList<bool> flags {true, false, false, true, false};
        for (int i = 0; i < values.size(); ++i) {
            home->options["stop-service"] = values[i];
            testing::await(page.tick());
            QCOMPARE(page.stopService->value(), flags[i]);
        }
        // A rebuild is requested each time the flag changes. Y, N, "", Y, y gives true, false,
        // false, true, false, which is four changes: the step from N to "" leaves it false.
        QCOMPARE(rebuilds, 4);
        // Starting the page also sets the scroll style and reads the privacy_mode user default.
        QVERIFY(home->calls.contains("scrollStyle"));
        QVERIFY(home->calls.contains("userDefault privacy_mode="));
    }

    // The window's global session gets "scrollauto", and its canvas reads
    // the style back only after the core has it.
    void scrollStyleSetThenReadBack()
    {
        auto home = std::make_shared<FakeHomeCore>();
        const QUuid global = QUuid::createUuid();
        HomePageModel::Services s {server_.get(), home, timers_, global, {}};
        // The hook records "readBack" so the order can be checked against the core's "scrollStyle"
        // call.
        s.readScrollStyle = [home]() -> QCoro::Task<> {
            home->calls << "readBack";
            co_return;
        };
        HomePageModel page(s);
        page.start();
        QTRY_VERIFY(home->calls.contains("readBack"));
        QCOMPARE(home->scrollSession, global);
        // The style is set on the global session before it is read back.
        QVERIFY(home->calls.indexOf("scrollStyle") < home->calls.indexOf("readBack"));
    }

    // The page lives only in the inner scope. Its destructor must remove "stop-service" from the
    // shared registry.
    void pageGoneUnregisters()
    {
        {
            HomePageModel page({server_.get(), std::make_shared<FakeHomeCore>(), timers_, QUuid(), {}});
            page.start();
            QVERIFY(rx::SharedRegistry::instance().isRegistered<rx::RxBool>("stop-service"));
        }
        QVERIFY(!rx::SharedRegistry::instance().isRegistered<rx::RxBool>("stop-service"));
        // Advancing past the poll interval after the page is gone checks that no tick reaches the
        // destroyed page.
        timers_->advance(2000); // the page's timers went with it
    }

    // When the option is empty, the page replaces the last part of the core's default video folder
    // with a fixed folder name, keeping the default's separator. A folder already set is kept even
    // if it no longer exists. A default with no separator throws and leaves the option empty.
    void recordingFolder_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("coreDefault");
        QTest::addColumn<QString>("after");
        QTest::newRow("windows path") << ""
                                      << "C:\\Users\\u\\Videos\\Vantiro"
                                      << "C:\\Users\\u\\Videos\\tessaro";
        QTest::newRow("slash path keeps its separator") << ""
                                                        << "/home/u/Videos/Vantiro"
                                                        << "/home/u/Videos/tessaro";
        QTest::newRow("already set, even if gone") << "D:\\gone"
                                                   << "C:\\x\\y"
                                                   << "D:\\gone";
        QTest::newRow("no separator: stays empty") << ""
                                                   << "Videos"
                                                   << "";
    }

    void recordingFolder()
    {
        QFETCH(QString, option);
        QFETCH(QString, coreDefault);
        QFETCH(QString, after);
        auto home = std::make_shared<FakeHomeCore>();
        home->options["video-save-directory"] = option;
        home->defaultVideoDir = coreDefault;
        HomePageModel page({server_.get(), home, timers_, QUuid(), {}});
        bool failed = false;
        try {
            // reEditSavepath reports the no-separator case by throwing std::runtime_error, which
            // is caught here and compared below.
            testing::await(page.reEditSavepath());
        } catch (const std::runtime_error&) {
            failed = true;
        }
        QCOMPARE(home->options.value("video-save-directory"), after);
        QCOMPARE(failed, coreDefault == "Videos");
        // A folder is created only when the page picked a new one; a kept option creates nothing.
        QCOMPARE(home->calls.contains("mkdir " + after), option.isEmpty() && !after.isEmpty());
    }

    // Each state change emits changed once. setHover is one change, and changeIndex is another: it
    // selects the item and resets hover to -1.
    void leftList()
    {
        LeftListItem list;
        int redraws = 0;
        list.changed.listen([&](int) { ++redraws; });
        list.setHover(2);
        QCOMPARE(list.hover(), 2);
        QCOMPARE(redraws, 1);
        list.changeIndex(2);
        QCOMPARE(list.selected(), 2);
        QCOMPARE(list.hover(), -1);
        QCOMPARE(redraws, 2);
    }

private:
    std::shared_ptr<FakeServerCore> core_;
    std::unique_ptr<ServerModel> server_;
    std::shared_ptr<FakeTimers> timers_;
    // Panels get this by pointer, so the hidden flag outlives each panel within one test.
    DevicePanelState state_;
};

QTEST_GUILESS_MAIN(TestHomeModels)
#include "test_home_models.moc"
