// The file-transfer window as the program shows it: the themed window at
// the sizes a session window gets and users give it, over the stand-in
// core, on an X server of the test's own, in the locale the test runs in
// (CTest runs it in Chinese and in English). The overwrite question for
// paths of everyday length shows every part of it whole, and its box and
// buttons answer real X clicks (xdotool).
#include "../windows/fakes.h"
#include "app_window.h"
#include "bridge_core_bindings.h"
#include "custom_alert_dialog.h"
#include "desktop_file_transfer_screen.h"
#include "dialog_port.h"
#include "file_controller.h"
#include "file_manager_page.h"
#include "file_model.h"
#include "platform_ffi_access.h"
#include "shared_registry.h"
#include "translation_and_options.h"
#include "windows_runtime.h"

#include "await_task.h"
#include "dialog_whole.h"
#include "own_x_server_main.h"
#include "wait_until.h"
#include "x_input_focus.h"
#include "x_widget_clicks.h"
#include "xvfb_display.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

QTemporaryDir* gRoot = nullptr;

bool click(QWidget* w, QPoint point = {})
{
    return testing::xClick(w, point);
}

// The dialogs' texts are the core's, as the program's.
class CoreTextsDialogPort : public DialogPort {
public:
    QString translate(const QString& text) override { return ::translate(text); }
};

QCoro::Task<> answerInto(QCoro::Task<std::optional<bool>> question, std::optional<std::optional<bool>>* out)
{
    *out = co_await std::move(question);
}

} // namespace

class TestFileWindowX11 : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeKit> kit_;
    std::shared_ptr<FakeCore> core_;
    AppWindow* window_ = nullptr;
    FileManagerPage* page_ = nullptr;
    // The answer of the question a case asked; a member, as a question
    // that a failed case left open is answered after the case returned.
    std::optional<std::optional<bool>> answer_;

    void saveShot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("E2E_SHOTS");
        if (dir.isEmpty())
            return;
        QCoreApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(window_->winId()).save(dir + QLatin1Char('/') + name);
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
        kit_ = std::make_shared<FakeKit>();
        core_ = std::make_shared<FakeCore>();
        windowServices().kit = kit_;
        windowServices().core = core_;
        windowServices().bindings = std::make_shared<BridgeCoreBindings>();
        rx::SharedRegistry::instance().put<DialogPort>(std::make_shared<CoreTextsDialogPort>());
        testing::await(platformFFI().init(QStringLiteral("file transfer"), 1));
        QVERIFY(platformFFI().ffiBind.isBound());
        window_ = new AppWindow(QStringLiteral("Vantiro"), nullptr, ThemeMode::light, false, std::nullopt, {});
        auto* screen = new DesktopFileTransferScreen({{"id", "123456789"}, {"windowId", 1}}, window_);
        window_->setHome(screen);
        window_->resize(1300, 740);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        QVERIFY(waitUntil([&] { return (page_ = window_->findChild<FileManagerPage*>()) != nullptr; }));
        // The peer introduces itself; its side shows its first listing.
        QVERIFY(waitUntil([&] { return !page_->model().remoteController->directory.value().path.isEmpty(); }, 30000));
    }

    // A question a failed case left open is answered (Skip), so the next
    // case sees its own.
    void cleanup()
    {
        for (QWidget* d : window_->findChildren<QWidget*>(QStringLiteral("overwriteDialog")))
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == translate(QStringLiteral("Skip")))
                    QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return window_->findChildren<QWidget*>(QStringLiteral("overwriteDialog")).isEmpty(); }));
    }

    void cleanupTestCase()
    {
        delete window_;
        window_ = nullptr;
        rx::SharedRegistry::instance().remove<DialogPort>();
    }

    // Paths of 50 to 65 characters, with blanks and without, Windows' and
    // POSIX ones, in Chinese, at a new window's size and at others.
    void overwriteQuestionWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("identical");
        const QStringList paths {
            QStringLiteral("C:\\Users\\zhang wei\\Documents\\Reports 2024\\quarterly summary.xlsx"),
            QStringLiteral("D:\\Projects\\vantiro-client\\build\\artifacts\\release_notes_v1.txt"),
            QStringLiteral("/home/zhangwei/Documents/projects/remote-desktop/notes/todo.md"),
            QStringLiteral("/srv/backups/2024-09-30/database_dump_full_compressed_v2.tgz"),
            QStringLiteral("C:\\Users\\li\\Downloads\\setup files\\installer-x64.msi"),
            QString::fromUtf8("C:\\Users\\张伟\\文档\\项目资料\\二〇二四年第三季度\\会议纪要与工作安排及后续跟进事项清单汇总.docx"),
            QStringLiteral("C:\\Users\\Administrator\\AppData\\Local\\Temp\\installer_cache_001.tmp"),
            QStringLiteral("/Users/Shared/Photos/Family Trip Hangzhou West Lake/IMG 0042.HEIC"),
        };
        for (const QSize size : {QSize(1300, 740), QSize(1280, 720), QSize(1920, 1080)}) {
            for (int i = 0; i < paths.size(); ++i)
                QTest::addRow("%dx%d, path %d (%d characters)", size.width(), size.height(), i + 1, int(paths[i].size()))
                    << size << paths[i] << false;
        }
        QTest::newRow("1300x740, identical file") << QSize(1300, 740) << paths[1] << true;
    }

    void overwriteQuestionWhole()
    {
        QFETCH(QSize, size);
        QFETCH(QString, path);
        QFETCH(bool, identical);
        window_->resize(size);
        QVERIFY(waitUntil([&] { return window_->size() == size; }));
        QVERIFY(testing::focusXWindow(QString::number(window_->winId())));

        answer_.reset();
        answerInto(page_->model().showFileConfirmDialog(QStringLiteral("Overwrite"), path, identical), &answer_);
        QWidget* d = nullptr;
        QVERIFY(waitUntil([&] { return (d = window_->findChild<QWidget*>(QStringLiteral("overwriteDialog"))) && d->isVisible(); }));
        // Laid out once the window's style sheet has polished it; on a busy
        // machine that may take more than a turn of the loop.
        waitUntil([&] { return testing::notWhole(d).isEmpty(); }, 10000);
        saveShot(QStringLiteral("x11-overwrite %1.png").arg(QString::fromUtf8(QTest::currentDataTag())));
        QCOMPARE(d->width(), 400);
        const QStringList bad = testing::notWhole(d);
        QVERIFY2(bad.isEmpty(), qPrintable(bad.join('\n')));

        // The box and OK answer the pointer where they are drawn.
        auto* box = d->findChild<QCheckBox*>();
        QVERIFY(box && !box->isChecked());
        QCOMPARE(box->text(), QString::fromUtf8("其他文件也同样操作"));
        QVERIFY(click(box, QPoint(8, box->height() / 2)));
        QVERIFY(waitUntil([&] { return box->isChecked(); }));
        QPushButton* ok = nullptr;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == translate(QStringLiteral("OK")))
                ok = b;
        QVERIFY(ok);
        QVERIFY(click(ok));
        QVERIFY(waitUntil([&] { return answer_.has_value(); }));
        QCOMPARE(*answer_, std::optional<bool>(true));
        QVERIFY(page_->model().rememberChoice);
    }
};

// The test's own X server, so the window is real; none without Xvfb.
int main(int argc, char** argv)
{
    return testing::runOnOwnXServer<TestFileWindowX11>(argc, argv, QSize(1920, 1080), [](QTemporaryDir& root) {
        gRoot = &root;
        qputenv("HOME", QFile::encodeName(root.path() + "/home"));
        qputenv("TESSARO_FS_SANDBOX", QFile::encodeName(root.path() + "/peer"));
        qputenv("TESSARO_FS_STYLE", "windows");
        QDir().mkpath(root.path() + "/home");
        QDir().mkpath(root.path() + "/peer");
    });
}

#include "test_file_window_x11.moc"
