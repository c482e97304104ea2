// The settings page's model with a recording core and window: the image
// quality, the recording folder and its default, the start-with-the-system
// registration, the links and the update check.
#include "app_setting_page_model.h"
#include "app_settings_port.h"
#include "await_task.h"
#include "user_info_item.h"

#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// A fake settings port that answers every read from its public fields and appends each side effect
// to calls as a short string, so a test compares the exact order of writes, folder creation,
// registration changes, dialogs, toasts and opened links. Reads of options, defaults, folder
// existence and registration are not recorded.
class RecordingSettings : public AppSettingsPort {
public:
    QMap<QString, QString> options;
    QMap<QString, QString> userDefaults;
    // Parent folder of this default plus another last part gives the folder the model shows when
    // no folder is stored; existing lists that derived folder, so by default load finds it and
    // makes no mkdir.
    QString coreDefaultFolder = "/home/u/Videos/Recordings";
    QStringList existing {"/home/u/Videos/tessaro"};
    // Result makeFolder reports, so a test can make creating the derived folder fail.
    bool makeFolderWorks = true;
    bool registered = false;
    // When set, both reading and enabling the registration throw, so load's read and the toggle
    // each meet an exception; disabling never throws.
    bool registrationFails = false;
    // Returned as is by checkUpdate, after the call is recorded.
    AppInfo::UpdateCheck update;
    QStringList calls;

    QCoro::Task<QString> mainGetOption(QString key) override { co_return options.value(key); }
    QCoro::Task<> mainSetOption(QString key, QString value) override
    {
        calls << "set " + key + "=" + value;
        options[key] = value;
        co_return;
    }
    QCoro::Task<QString> mainGetUserDefaultOption(QString key) override { co_return userDefaults.value(key); }
    QCoro::Task<> mainSetUserDefaultOption(QString key, QString value) override
    {
        calls << "setUserDefault " + key + "=" + value;
        userDefaults[key] = value;
        co_return;
    }
    QCoro::Task<QString> mainDefaultVideoSaveDirectory() override { co_return coreDefaultFolder; }
    bool folderExists(const QString& path) override { return existing.contains(path); }
    bool makeFolder(const QString& path) override
    {
        calls << "mkdir " + path;
        return makeFolderWorks;
    }
    bool launchAtStartEnabled() override
    {
        if (registrationFails)
            throw std::runtime_error("no autostart folder");
        return registered;
    }
    void enableLaunchAtStart() override
    {
        if (registrationFails)
            throw std::runtime_error("no autostart folder");
        calls << "enable";
        registered = true;
    }
    void disableLaunchAtStart() override
    {
        calls << "disable";
        registered = false;
    }
    QCoro::Task<AppInfo::UpdateCheck> checkUpdate() override
    {
        calls << "checkUpdate";
        co_return update;
    }
    void showLoading(const QString& text) override { calls << "loading " + text; }
    void dismissAllDialogs() override { calls << "dismissAll"; }
    void toast(const QString& text) override { calls << "toast " + text; }
    void openUrl(const QUrl& url) override { calls << "open " + url.toString(); }
};

} // namespace

class TestAppSettingPageModel : public QObject {
    Q_OBJECT
    std::shared_ptr<RecordingSettings> port_;
    std::unique_ptr<AppSettingPageModel> model_;

    // Rebuilds the model around the same port; the feedback link is fixed at construction, so
    // feedbackLink calls this again with the URL of each row, and the default is an empty URL.
    void makeModel(QUrl feedback = {})
    {
        model_ = std::make_unique<AppSettingPageModel>(AppSettingPageModel::Services {port_, feedback});
    }

private slots:
    // QtTest runs init before each test function and before each data row, so every case starts
    // with a fresh port, empty calls and a new model.
    void init()
    {
        port_ = std::make_shared<RecordingSettings>();
        makeModel();
    }

    // The quality is read from the user defaults; only best and balanced get their own labels, and
    // everything else, an empty value or an unknown one included, shows the label of low.
    void qualityShown_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("text");
        QTest::newRow("best") << "best"
                              << "画质优先";
        QTest::newRow("balanced") << "balanced"
                                  << "均衡";
        QTest::newRow("low") << "low"
                             << "速度优先";
        QTest::newRow("empty") << ""
                               << "速度优先";
        QTest::newRow("unknown") << "custom"
                                 << "速度优先";
    }

    void qualityShown()
    {
        QFETCH(QString, option);
        QFETCH(QString, text);
        port_->userDefaults["image_quality"] = option;
        testing::await(model_->load());
        QCOMPARE(model_->qualityText, text);
    }

    // The chosen index maps to a label and a stored value: 0 to best, 1 to balanced, 2 to low.
    void qualityChosen_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("画质优先") << 0 << "画质优先"
                                  << "best";
        QTest::newRow("均衡") << 1 << "均衡"
                              << "balanced";
        QTest::newRow("速度优先") << 2 << "速度优先"
                                  << "low";
    }

    void qualityChosen()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        testing::await(model_->chooseQuality(index));
        QCOMPARE(model_->qualityText, text);
        // Exactly one recorded call: choosing writes the user default once and touches neither the
        // main options nor any dialog.
        QCOMPARE(port_->calls, QStringList {"setUserDefault image_quality=" + stored});
    }

    // A stored folder is shown unchanged. An empty one is derived from the core's default by
    // keeping its parent and replacing the last part, for example the parent of the Recordings
    // folder plus the fixed name; a backslash counts as a separator too, and a default with no
    // separator gives no folder at all. exists tells whether the derived folder is already there,
    // and only a missing one is created.
    void recordingFolder_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("coreDefault");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("shown"); // "<none>": the row stays empty
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("set: shown as is") << "/data/rec"
                                          << "/home/u/Videos/Recordings" << false << "/data/rec" << QStringList {};
        QTest::newRow("empty: beside the core's default, created")
            << ""
            << "/home/u/Videos/Recordings" << false << "/home/u/Videos/tessaro" << QStringList {"mkdir /home/u/Videos/tessaro"};
        QTest::newRow("empty, Windows default") << ""
                                                << "C:\\Users\\u\\Videos\\Recordings" << true << "C:\\Users\\u\\Videos\\tessaro"
                                                << QStringList {};
        QTest::newRow("empty, default without a separator") << ""
                                                            << "Recordings" << false << "<none>" << QStringList {};
    }

    void recordingFolder()
    {
        QFETCH(QString, option);
        QFETCH(QString, coreDefault);
        QFETCH(bool, exists);
        QFETCH(QString, shown);
        QFETCH(QStringList, calls);
        port_->options["video-save-directory"] = option;
        port_->coreDefaultFolder = coreDefault;
        // existing holds exactly the expected shown path, so folderExists answers true for the
        // derived folder only on the rows that say it exists.
        port_->existing = exists ? QStringList {shown} : QStringList {};
        testing::await(model_->load());
        QCOMPARE(model_->recordingFolder.value_or("<none>"), shown);
        QCOMPARE(port_->calls, calls);
        // The default is not written back.
        QCOMPARE(port_->options.value("video-save-directory"), option);
    }

    // Creation fails and the folder is still missing, yet the derived path is shown, so the shown
    // folder does not depend on makeFolder's result.
    void folderThatCannotBeCreatedStillShows()
    {
        port_->existing.clear();
        port_->makeFolderWorks = false;
        testing::await(model_->load());
        QCOMPARE(model_->recordingFolder, std::optional<QString>("/home/u/Videos/tessaro"));
    }

    void chosenFolderIsStoredAndShown()
    {
        testing::await(model_->load());
        port_->calls.clear();
        testing::await(model_->setRecordingFolder("/media/big"));
        QCOMPARE(port_->calls, QStringList {"set video-save-directory=/media/big"});
        QCOMPARE(model_->recordingFolder, std::optional<QString>("/media/big"));
        model_->openRecordingFolder();
        QCOMPARE(port_->calls.last(), QStringLiteral("open file:///media/big"));
    }

    // The switch starts off because the port is not registered; shown collects what
    // startsWithSystem emits after subscribing, and the test expects exactly one value per toggle,
    // true and then false, matching each enable or disable call.
    void startsWithSystemToggledTwice()
    {
        testing::await(model_->load());
        QVERIFY(!model_->startsWithSystem.value());
        QList<bool> shown;
        rx::Subscription<bool> sub(model_->startsWithSystem, [&](const bool& v) { shown << v; });
        testing::await(model_->toggleStartsWithSystem());
        QVERIFY(port_->registered);
        testing::await(model_->toggleStartsWithSystem());
        QVERIFY(!port_->registered);
        QCOMPARE(port_->calls, (QStringList {"enable", "disable"}));
        QCOMPARE(shown, (QList<bool> {true, false}));
    }

    // With every registration call throwing, load's read leads to the first toast and the toggle's
    // failed enable to the second, and the switch is left off.
    void registrationFailureIsShown()
    {
        port_->registrationFails = true;
        testing::await(model_->load());
        testing::await(model_->toggleStartsWithSystem());
        QVERIFY(!model_->startsWithSystem.value());
        // A sentence for the user, not the error inside.
        QCOMPARE(port_->calls, (QStringList {"toast 开机启动设置读取失败", "toast 开机启动设置失败，请重试"}));
    }

    // The registration is read during load, so a port that is already registered shows the switch
    // on.
    void registrationReadAtLoad()
    {
        port_->registered = true;
        testing::await(model_->load());
        QVERIFY(model_->startsWithSystem.value());
    }

    // Every row starts with the loading dialog and the port call. An offered update leaves the
    // dialog up; otherwise dialogs are dismissed. Only a check that neither offered nor expired
    // toasts, and a non-empty failure text is appended to the failure toast instead of the
    // no-update one.
    void checkUpdate_data()
    {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("no update") << false << false << "" << QStringList {"loading 检查更新中...", "checkUpdate", "dismissAll", "toast 暂无更新"};
        QTest::newRow("offered: the panel stays") << true << false << "" << QStringList {"loading 检查更新中...", "checkUpdate"};
        // The request to sign in again is the one message shown.
        QTest::newRow("sign-in expired: no second toast")
            << false << true << "" << QStringList {"loading 检查更新中...", "checkUpdate", "dismissAll"};
        // A check that failed says so; "no update" would say the program is
        // current.
        QTest::newRow("failed: no connection")
            << false << false << "网络连接失败"
            << QStringList {"loading 检查更新中...", "checkUpdate", "dismissAll", "toast 检查更新失败：网络连接失败"};
        QTest::newRow("failed: error status")
            << false << false << "服务器错误（503）"
            << QStringList {"loading 检查更新中...", "checkUpdate", "dismissAll", "toast 检查更新失败：服务器错误（503）"};
    }

    void checkUpdate()
    {
        QFETCH(bool, offered);
        QFETCH(bool, expired);
        QFETCH(QString, failure);
        QFETCH(QStringList, calls);
        // Built in the field order of AppInfo::UpdateCheck: the offered flag, a second field left
        // empty when offered and set to the literal "null" otherwise, the expired flag and the
        // failure text.
        port_->update = {offered, offered ? QString() : QStringLiteral("null"), expired, failure};
        testing::await(model_->checkUpdate());
        QCOMPARE(port_->calls, calls);
    }

    // Only the web address opens; an empty URL or one with a file scheme makes no port call at
    // all.
    void feedbackLink_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("configured") << "https://help.example.org/chat" << QStringList {"open https://help.example.org/chat"};
        QTest::newRow("none: nothing opens") << "" << QStringList {};
        QTest::newRow("not a web address: nothing opens") << "file:///etc/passwd" << QStringList {};
    }

    void feedbackLink()
    {
        QFETCH(QString, configured);
        QFETCH(QStringList, calls);
        makeModel(QUrl(configured));
        model_->openFeedback();
        QCOMPARE(port_->calls, calls);
    }

    // accountText is static: signed out gives the signed-out label and an empty second text;
    // signed in with an empty profile gives "-" and "ID(-)"; with a nickname and uid 42 it gives
    // the nickname and "ID(42)".
    void accountRow()
    {
        UserInfoItem profile;
        QCOMPARE(AppSettingPageModel::accountText(false, profile), (std::pair<QString, QString> {"未登录", ""}));
        QCOMPARE(AppSettingPageModel::accountText(true, profile), (std::pair<QString, QString> {"-", "ID(-)"}));
        profile.nickname = "小明";
        profile.uid = 42;
        QCOMPARE(AppSettingPageModel::accountText(true, profile), (std::pair<QString, QString> {"小明", "ID(42)"}));
    }

    // The section starts at 0; setSection(1) is taken, but setSection(5) is ignored and the index
    // stays 1.
    void sections()
    {
        QCOMPARE(model_->sectionIndex, 0);
        model_->setSection(1);
        QCOMPARE(model_->sectionIndex, 1);
        model_->setSection(5);
        QCOMPARE(model_->sectionIndex, 1);
    }
};

QTEST_GUILESS_MAIN(TestAppSettingPageModel)
#include "test_app_setting_page_model.moc"
