// The installer page's widgets over a recording core: the rows flip their
// options, the driver confirmation appears under its tag and Cancel keeps
// the page editable, and once installing every control is disabled.
#include "app_window.h"
#include "close_confirm_dialog.h"
#include "install_core_port.h"
#include "install_model.h"
#include "install_page.h"
#include "overlay_dialog_manager.h"
#include "platform_ffi_access.h"
#include "window_manager.h"

#include "await_task.h"
#include "wait_until.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

class FakeInstallCore : public InstallCorePort {
public:
    QStringList calls;
    bool hideRunWithout = false;
    QString installInstallPath() override { return QStringLiteral("/opt/Vantiro"); }
    bool installShowRunWithoutInstall() override { return hideRunWithout; }
    QCoro::Task<> installInstallMe(QString options, QString path) override
    {
        calls << "install [" + options + "] " + path;
        co_return;
    }
    QCoro::Task<> installRunWithoutInstall() override
    {
        calls << "runWithoutInstall";
        co_return;
    }
    QCoro::Task<QString> mainGetAppName() override { co_return QStringLiteral("Vantiro"); }
};

QPushButton* dialogButton(const QString& name)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            return qobject_cast<QPushButton*>(w);
    return nullptr;
}

} // namespace

class TestInstallPage : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // The labels are translated by the stand-in core beside the test.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(dir_.path() + "/state"));
        testing::await(platformFFI().init(QStringLiteral("install"), 0));
        QVERIFY(platformFFI().ffiBind.isBound());
    }

    void rowsButtonsAndConfirmation()
    {
        auto core = std::make_shared<FakeInstallCore>();
        InstallPage page({}, nullptr, core);
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.pathField()->text(), QString("/opt/Vantiro"));
        QVERIFY(page.pathField()->isReadOnly());
        QVERIFY(page.button("runWithoutInstall"));
        QVERIFY(page.findChild<QProgressBar*>("installProgress")->isHidden());

        // The box and the row both flip the option.
        QTest::mouseClick(page.optionBox("startMenu"), Qt::LeftButton);
        QVERIFY(!page.model().startMenu.value());
        QVERIFY(!page.optionBox("startMenu")->isChecked());
        QWidget* row = page.findChild<QWidget*>("startMenuRow");
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, row->height() / 2));
        QVERIFY(page.model().startMenu.value());
        QVERIFY(page.optionBox("startMenu")->isChecked());

        // The driver asks first; Cancel keeps the page as it was.
        QTest::mouseClick(page.button("acceptInstall"), Qt::LeftButton);
        QVERIFY(waitUntil([] { return globalDialogManager().existing(InstallPage::confirmTag()); }));
        QVERIFY(waitUntil([] { return dialogButton("cancelButton"); }));
        QTest::mouseClick(dialogButton("cancelButton"), Qt::LeftButton);
        QVERIFY(waitUntil([] { return !globalDialogManager().existing(InstallPage::confirmTag()); }));
        QVERIFY(core->calls.isEmpty());
        QVERIFY(page.button("acceptInstall")->isEnabled());

        // OK installs: every control disabled, the bar running.
        QTest::mouseClick(page.button("acceptInstall"), Qt::LeftButton);
        QVERIFY(waitUntil([] { return dialogButton("okButton"); }));
        QTest::mouseClick(dialogButton("okButton"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !core->calls.isEmpty(); }));
        QCOMPARE(core->calls, QStringList {"install [ startmenu desktopicon driverCert] /opt/Vantiro"});
        QVERIFY(!page.findChild<QProgressBar*>("installProgress")->isHidden());
        for (const char* name : {"changePath", "cancelInstall", "acceptInstall", "runWithoutInstall"})
            QVERIFY2(!page.button(name)->isEnabled(), name);
        QTest::mouseClick(page.optionBox("desktopIcon"), Qt::LeftButton);
        QVERIFY(page.model().desktopIcon.value());
        QVERIFY(page.optionBox("desktopIcon")->isChecked());
    }

    // One press of "Cancel", or one close of the window (its ×), closes it:
    // the page's close handling runs inside the window's refused close.
    void oneCloseClosesTheWindow_data()
    {
        QTest::addColumn<bool>("byCancel");
        QTest::newRow("Cancel") << true;
        QTest::newRow("window close") << false;
    }
    void oneCloseClosesTheWindow()
    {
        QFETCH(bool, byCancel);
        auto core = std::make_shared<FakeInstallCore>();
        auto* page = new InstallPage({}, nullptr, core);
        // As the root makes the installer's window: its close requests go
        // to the page.
        AppWindow window(QStringLiteral("install"), page, ThemeMode::light, false, std::nullopt, {.closeRequest = [page] { page->onWindowClose(); }, .userClose = {}, .firstFrame = {}});
        windowManager().attach(&window);
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(windowManager().isPreventClose());
        if (byCancel)
            QTest::mouseClick(page->button("cancelInstall"), Qt::LeftButton);
        else
            window.close();
        QVERIFY(waitUntil([&] { return !window.isVisible(); }));
        QVERIFY(core->calls.isEmpty());
    }

    void noRunWithoutInstallWhenTheCoreSaysSo()
    {
        auto core = std::make_shared<FakeInstallCore>();
        core->hideRunWithout = true;
        InstallPage page({}, nullptr, core);
        QVERIFY(!page.button("runWithoutInstall"));
        QVERIFY(page.button("acceptInstall"));
    }
};

QTEST_MAIN(TestInstallPage)
#include "test_install_page.moc"
