// The installer page without widgets, over a recording core: the options'
// text, the driver confirmation, the end of editing once installing, the
// folder picker and the licence address.
#include "bridge_error.h"
#include "install_core_port.h"
#include "install_model.h"

#include "await_task.h"

#include <QTest>

namespace {

// Records each install and run-without-install call as a line of text in calls. The default folder
// is fixed, and showRunWithout is returned unchanged. A non-empty failInstall makes
// installInstallMe throw a BridgeError carrying that message.
class FakeInstallCore : public InstallCorePort {
public:
    QStringList calls;
    bool showRunWithout = false;
    QString failInstall;

    // The default folder every model starts with. The options and cancelled rows expect exactly
    // this path.
    QString installInstallPath() override { return QStringLiteral("C:\\Program Files\\Vantiro"); }
    bool installShowRunWithoutInstall() override { return showRunWithout; }
    QCoro::Task<> installInstallMe(QString options, QString path) override
    {
        // The call is recorded before the failure check, so a refused install still shows in
        // calls.
        calls << "install [" + options + "] " + path;
        if (!failInstall.isEmpty())
            throw BridgeError(QStringLiteral("INSTALL"), failInstall);
        co_return;
    }
    QCoro::Task<> installRunWithoutInstall() override
    {
        calls << "runWithoutInstall";
        co_return;
    }
    QCoro::Task<QString> mainGetAppName() override { co_return QStringLiteral("Vantiro"); }
};

} // namespace

// init builds a fresh core and resets the confirmation count and answer before every slot. make
// then builds a model over that core with a confirmation callback that counts its calls and
// returns confirmAnswer_.
class TestInstallModel : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeInstallCore> core_;
    // How often the model asked for the driver confirmation; the tests expect 0 or 1.
    int confirmations_ = 0;
    bool confirmAnswer_ = true;

    // The separator joins the picked folder and the app name; the pickedFolder rows trace both
    // backslash and slash.
    std::unique_ptr<InstallModel> make(QChar separator = QLatin1Char('\\'))
    {
        return std::make_unique<InstallModel>(
            core_, [this]() -> QCoro::Task<bool> {
                ++confirmations_;
                co_return confirmAnswer_;
            },
            separator);
    }

private slots:
    void init()
    {
        core_ = std::make_shared<FakeInstallCore>();
        confirmations_ = 0;
        confirmAnswer_ = true;
    }

    void options_data()
    {
        QTest::addColumn<bool>("startMenu");
        QTest::addColumn<bool>("desktopIcon");
        QTest::addColumn<bool>("driverCert");
        QTest::addColumn<QString>("text");
        // Each chosen option adds a space and its word, always in the order start menu, desktop
        // icon, driver. With no option chosen the text is empty.
        QTest::newRow("all three, after the confirmation") << true << true << true << " startmenu desktopicon driverCert";
        QTest::newRow("the desktop icon only, no confirmation") << false << true << false << " desktopicon";
        QTest::newRow("the start menu only") << true << false << false << " startmenu";
        QTest::newRow("the driver only") << false << false << true << " driverCert";
        QTest::newRow("none") << false << false << false << "";
    }

    // The options as the rows toggled them reach the core in their fixed
    // order, with the folder; only the driver asks first.
    void options()
    {
        QFETCH(bool, startMenu);
        QFETCH(bool, desktopIcon);
        QFETCH(bool, driverCert);
        QFETCH(QString, text);
        // optionsText is checked on its own first, then the same choice is made through toggles
        // and must reach the core as that text.
        QCOMPARE(InstallModel::optionsText(startMenu, desktopIcon, driverCert), text);
        auto m = make();
        // A new model starts with all three options on, so each row only toggles off the options
        // it lacks.
        QVERIFY(m->startMenu.value() && m->desktopIcon.value() && m->driverCert.value());
        if (!startMenu)
            m->toggle(InstallModel::Option::startMenu);
        if (!desktopIcon)
            m->toggle(InstallModel::Option::desktopIcon);
        if (!driverCert)
            m->toggle(InstallModel::Option::driverCert);
        testing::await(m->install());
        // Only the driver option asks for confirmation, so rows without it expect no call to the
        // callback.
        QCOMPARE(confirmations_, driverCert ? 1 : 0);
        QCOMPARE(core_->calls, QStringList {"install [" + text + "] C:\\Program Files\\Vantiro"});
        // After a successful install the progress stays shown and the controls stay disabled.
        QVERIFY(m->progressShown.value());
        QVERIFY(!m->controlsEnabled.value());
    }

    // Once installing, the rows, the picker, the buttons and a second
    // install do nothing.
    void installingEndsEditing()
    {
        auto m = make();
        testing::await(m->install());
        // While installing, the toggle leaves start menu on and picking a folder leaves the
        // default path.
        m->toggle(InstallModel::Option::startMenu);
        QVERIFY(m->startMenu.value());
        testing::await(m->selectInstallPath(QString("D:\\Apps")));
        QCOMPARE(m->path.value(), QString("C:\\Program Files\\Vantiro"));
        // A second install and runWithoutInstall add no core call, and the confirmation count
        // stays at the one from the first install.
        testing::await(m->install());
        m->runWithoutInstall();
        QCOMPARE(core_->calls.size(), 1);
        QCOMPARE(confirmations_, 1);
    }

    void cancelledConfirmationStaysEditable()
    {
        // With a refused confirmation, install asks once and never reaches the core. The page
        // stays editable, so a toggle still turns the driver off.
        confirmAnswer_ = false;
        auto m = make();
        testing::await(m->install());
        QCOMPARE(confirmations_, 1);
        QVERIFY(core_->calls.isEmpty());
        QVERIFY(m->controlsEnabled.value());
        QVERIFY(!m->progressShown.value());
        m->toggle(InstallModel::Option::driverCert);
        QVERIFY(!m->driverCert.value());
    }

    // A refusal of the core is shown and the page can be used again,
    // instead of a bar that runs for ever.
    void refusedInstallReturnsToEditing()
    {
        // The core's message must appear in error word for word, with the controls enabled again
        // and the progress hidden.
        core_->failInstall = "Access denied";
        auto m = make();
        testing::await(m->install());
        QCOMPARE(m->error.value(), QString("Access denied"));
        QVERIFY(m->controlsEnabled.value());
        QVERIFY(!m->progressShown.value());
    }

    void pickedFolder_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("chosen"); // "-": the picker was cancelled
        QTest::addColumn<QString>("path");
        QTest::newRow("Windows folder") << "\\"
                                        << "D:\\Apps"
                                        << "D:\\Apps\\Vantiro";
        QTest::newRow("a drive's root") << "\\"
                                        << "D:\\"
                                        << "D:\\Vantiro";
        QTest::newRow("POSIX folder") << "/"
                                      << "/opt"
                                      << "/opt/Vantiro";
        QTest::newRow("cancelled") << "\\"
                                   << "-"
                                   << "C:\\Program Files\\Vantiro";
    }

    void pickedFolder()
    {
        QFETCH(QString, separator);
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        auto m = make(separator.at(0));
        // "-" becomes std::nullopt, which is how a cancelled picker is passed.
        testing::await(m->selectInstallPath(chosen == "-" ? std::nullopt : std::optional<QString>(chosen)));
        QCOMPARE(m->path.value(), path);
    }

    void runWithoutInstall()
    {
        // The core answering true means the page has no such button.
        core_->showRunWithout = true;
        // The model's showRunWithoutInstall is the opposite of the core's answer.
        QVERIFY(!make()->showRunWithoutInstall());
        core_->showRunWithout = false;
        auto m = make();
        QVERIFY(m->showRunWithoutInstall());
        m->runWithoutInstall();
        QCOMPARE(core_->calls, QStringList {"runWithoutInstall"});
        // Unlike install, runWithoutInstall reaches the core once and leaves the controls enabled.
        QVERIFY(m->controlsEnabled.value());
    }

    void licenseAddress_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("opened"); // "": nothing opens
        // Only an http or https address with a host opens, with surrounding blanks trimmed. An
        // empty setting, a file address, a script scheme or a missing host give no address.
        QTest::newRow("nothing set") << ""
                                     << "";
        QTest::newRow("https") << "https://vantiro.example/eula"
                               << "https://vantiro.example/eula";
        QTest::newRow("http") << " http://vantiro.example/eula "
                              << "http://vantiro.example/eula";
        QTest::newRow("a file") << "file:///etc/passwd"
                                << "";
        QTest::newRow("a program's scheme") << "javascript:alert(1)"
                                            << "";
        QTest::newRow("no host") << "https://"
                                 << "";
    }

    void licenseAddress()
    {
        QFETCH(QString, setting);
        QFETCH(QString, opened);
        const std::optional<QUrl> url = InstallModel::licenseAddress(setting);
        // No address compares as the empty string.
        QCOMPARE(url ? url->toString() : QString(), opened);
    }
};

QTEST_GUILESS_MAIN(TestInstallModel)
#include "test_install_model.moc"
