// The file-transfer window's tab page over recording kit and core ports:
// one tab per peer, calls from other windows, the title and the rules for
// closing tabs and the window.
#include "../windows/fakes.h"
#include "desktop_tab_controller.h"
#include "file_fakes.h"
#include "file_job_list.h"
#include "file_manager_page.h"
#include "file_manager_tab_page.h"
#include "ffi.h"
#include "file_manager_view.h"
#include "file_model.h"
#include "job_controller.h"
#include "keep_awake.h"
#include "menu_entry_button_view.h"
#include "popup_menu_divider.h"
#include "popup_menu_route.h"
#include "platform_ffi.h"
#include "shared_registry.h"
#include "windows_runtime.h"

#include "await_task.h"

#include <QApplication>
#include <QDropEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "desktop_multi_window.h"

namespace {

QString args(const QString& id)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject {{"id", id}, {"password", QJsonValue::Null}, {"forceRelay", QJsonValue::Null}}).toJson());
}

} // namespace

class TestFileWindow : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeKit> kit_;
    std::shared_ptr<FakeCore> core_;
    QTemporaryDir dir_;

    QStringList keys(FileManagerTabPage& page)
    {
        QStringList out;
        for (const TabInfo& t : page.tabController().state.value().tabs)
            out << t.key;
        return out;
    }

    static PopupMenuRoute* openMenu()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* route = qobject_cast<PopupMenuRoute*>(w); route && route->isVisible())
                return route;
        }
        return nullptr;
    }

    int awake() { return rx::SharedRegistry::instance().find<KeepAwake>()->holders(); }

private slots:
    // The pages run their sessions over the stand-in core beside the test.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(dir_.path() + "/state"));
        qputenv("TESSARO_FS_SANDBOX", QFile::encodeName(dir_.path() + "/peer"));
        testing::await(platformFFI().init(QStringLiteral("file transfer"), 5));
        QVERIFY(platformFFI().ffiBind.isBound());
    }

    void init()
    {
        kit_ = std::make_shared<FakeKit>();
        core_ = std::make_shared<FakeCore>();
        windowServices().kit = kit_;
        windowServices().core = core_;
    }

    void tabsPerPeerAndCalls()
    {
        FileManagerTabPage page({{"id", "111"}, {"windowId", 5}});
        QCOMPARE(keys(page), QStringList {"111"});
        QCOMPARE(page.windowId(), 5);
        // The page titled the window after its peer.
        QVERIFY(!kit_->calls.filter(QRegularExpression("^setTitle 5 111")).isEmpty());
        QVERIFY(rx::SharedRegistry::instance().find<FFI>("ft_111"));
        QCOMPARE(awake(), 1);

        // The same peer again: one tab, the window to the front.
        testing::await(page.handleMethod({"new_file_transfer", args("111")}, 0));
        QCOMPARE(keys(page), QStringList {"111"});
        QVERIFY(kit_->calls.contains("focus 5"));
        testing::await(page.handleMethod({"new_file_transfer", args("222")}, 0));
        QCOMPARE(keys(page), (QStringList {"111", "222"}));
        QCOMPARE(awake(), 2);
        // Arguments that name no peer add nothing; other methods do nothing.
        QVERIFY_EXCEPTION_THROWN(testing::await(page.handleMethod({"new_file_transfer", QString("[]")}, 0)), std::exception);
        testing::await(page.handleMethod({"get_remote_list", QVariant()}, 0));
        QCOMPARE(keys(page), (QStringList {"111", "222"}));

        // Selecting a tab titles the window after that peer.
        kit_->calls.clear();
        page.tabController().jumpTo(0);
        QVERIFY(!kit_->calls.filter(QRegularExpression("^setTitle 5 111")).isEmpty());

        // Closing one tab by its button: its session and registry entry go,
        // the window stays.
        page.tabController().closeBy(QString("222"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(keys(page), QStringList {"111"});
        QVERIFY(!rx::SharedRegistry::instance().find<FFI>("ft_222"));
        QCOMPARE(awake(), 1);
        QVERIFY(!kit_->calls.contains("close 5"));
        // The last one: the window closes.
        page.tabController().closeBy(QString("111"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(kit_->calls.contains("close 5"));
        QCOMPARE(awake(), 0);
    }

    void closeButton_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<QString>("option");
        QTest::newRow("one tab closes without asking") << 1 << "";
        QTest::newRow("two tabs, asking turned off") << 2 << "N";
    }

    void closeButton()
    {
        QFETCH(int, tabs);
        QFETCH(QString, option);
        core_->localOptions.insert("enable-confirm-closing-tabs", option);
        FileManagerTabPage page({{"id", "111"}, {"windowId", 6}});
        if (tabs > 1)
            page.addTab("222", std::nullopt, std::nullopt);
        QCOMPARE(int(keys(page).size()), tabs);
        const std::optional<bool> answer = testing::await(page.handleWindowCloseButton());
        QCOMPARE(answer, std::optional<bool>(true));
        QVERIFY(keys(page).isEmpty());
        // All tabs at once: no removal hook, the action panel closes the window.
        QVERIFY(!kit_->calls.contains("close 6"));
    }

    // The transfer list: the empty note until a job comes, a row per job,
    // and cancel removes its row at once and asks the core to stop.
    void jobList()
    {
        auto core = std::make_shared<FakeFileCore>();
        auto session = std::make_shared<FakeSession>();
        JobController jobs([session] { return session->sessionId(); }, core, std::make_shared<JobID>());
        FileJobList list(jobs);
        list.show();
        auto rows = [&] { return list.findChildren<QWidget*>("jobRow").size(); };
        QVERIFY(list.findChild<QLabel*>() && list.findChild<QLabel*>()->isVisible());
        Entry a;
        a.path = "/x/a.bin";
        a.size = 2048;
        jobs.add(a, false, false);
        Entry b;
        b.path = "/x/b.bin";
        jobs.add(b, true, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(rows(), 2);
        QVERIFY(list.findChild<QWidget*>("jobSpeed"));
        QVERIFY(!list.findChild<QWidget*>("jobResume"));
        jobs.jobError({{"err", "disk full"}, {"id", "1"}, {"file_num", "0"}});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* state = list.findChild<QLabel*>("jobState");
        QVERIFY(state);
        QVERIFY(state->text().contains("disk full"));
        // Cancel on the first row: gone at once, the core told.
        QTest::mouseClick(list.findChildren<QToolButton*>("jobCancel").first(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(rows(), 1);
        QCOMPARE(int(jobs.jobTable.value().size()), 1);
        QCOMPARE(jobs.jobTable.value()[0].id, 2);
        QCOMPARE(core->calls.last(), QString("cancel 1"));
    }

    // Files dropped from the desktop: onto the remote pane each becomes an
    // upload into the folder it shows; onto the local pane nothing.
    void dropOnPanes()
    {
        FileManagerTabPage page({{"id", "333"}, {"windowId", 8}});
        page.show();
        auto* fm = page.findChild<FileManagerPage*>();
        QVERIFY(fm);
        FileDirectory shown;
        shown.path = "/";
        fm->model().remoteController->directory.set(shown);
        QFile a(dir_.path() + "/a.txt"), b(dir_.path() + "/b c.txt");
        QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        a.write("a");
        a.close();
        b.close();
        // A drag enters the pane, then drops there, as the desktop sends it.
        auto drop = [&](QWidget* target) {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(a.fileName()), QUrl::fromLocalFile(b.fileName())});
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QDropEvent e(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &e);
        };
        const auto& jobs = fm->model().jobController->jobTable;
        drop(fm->localPane());
        QVERIFY(jobs.value().empty());
        drop(fm->remotePane());
        QCOMPARE(int(jobs.value().size()), 2);
        QCOMPARE(jobs.value()[1].path, b.fileName());
        QCOMPARE(jobs.value()[1].fileName, QString("b c.txt"));
        QVERIFY(!jobs.value()[0].isRemote);
        QCOMPARE(jobs.value()[0].totalSize, qint64(1));
    }

    // The crumb menu of a POSIX side: the root and a divider, just below
    // the crumb bar and as wide as it; choosing the root closes the menu
    // and opens "/".
    void drivesMenu()
    {
        FileManagerTabPage page({{"id", "444"}, {"windowId", 9}});
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* fm = page.findChild<FileManagerPage*>();
        FileDirectory shown;
        shown.path = dir_.path();
        fm->model().localController->directory.set(shown);
        auto* button = fm->localPane()->findChild<QToolButton*>("crumbMenuButton");
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        PopupMenuRoute* route = nullptr;
        QTRY_VERIFY((route = openMenu()) != nullptr);
        const auto entries = route->findChildren<MenuEntryButtonView*>();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0]->findChild<QLabel*>()->text(), QString("/"));
        QCOMPARE(route->findChildren<PopupMenuDivider*>().size(), 1);
        // The file manager's measures: 3 pixels of divider, rows 20 high.
        QCOMPARE(route->findChildren<PopupMenuDivider*>()[0]->height(), 3);
        QWidget* crumbs = button->parentWidget()->findChild<QScrollArea*>();
        QCOMPARE(entries[0]->width(), crumbs->width());
        QCOMPARE(route->pos(), crumbs->mapToGlobal(QPoint(0, crumbs->height())));
        QTest::mouseClick(route->windowHandle(), Qt::LeftButton, {}, entries[0]->mapTo(route, entries[0]->rect().center()));
        QTRY_VERIFY(!openMenu());
        QTRY_COMPARE(fm->model().localController->directory.value().path, QString("/"));
    }

    void onDestroyRemovesAllTabs()
    {
        FileManagerTabPage page({{"id", "111"}, {"windowId", 7}});
        page.addTab("222", std::nullopt, std::nullopt);
        testing::await(page.handleMethod({"onDestroy", QVariant()}, 0));
        QVERIFY(keys(page).isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rx::SharedRegistry::instance().find<FFI>("ft_111"));
    }
};

QTEST_MAIN(TestFileWindow)
#include "test_file_window.moc"
