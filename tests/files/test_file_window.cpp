// The file-transfer window's tab page over recording kit and core ports:
// one tab per peer, calls from other windows, the title and the rules for
// closing tabs and the window.
#include "../windows/fakes.h"
#include "bridge_core_bindings.h"
#include "close_confirm_dialog.h"
#include "desktop_tab_controller.h"
#include "ffi.h"
#include "file_confirm_dialog.h"
#include "file_fakes.h"
#include "file_job_list.h"
#include "file_manager_page.h"
#include "file_manager_tab_page.h"
#include "file_manager_view.h"
#include "file_model.h"
#include "file_pane_model.h"
#include "job_controller.h"
#include "job_list_model.h"
#include "job_row_delegate.h"
#include "keep_awake.h"
#include "menu_entry_button_view.h"
#include "overlay_dialog_manager.h"
#include "overlay_key_state.h"
#include "platform_ffi_access.h"
#include "popup_menu_divider.h"
#include "popup_menu_route.h"
#include "shared_registry.h"
#include "windows_runtime.h"

#include "await_task.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDropEvent>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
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

    // The instance's keep-awake count, as the root hands it to the sessions.
    std::shared_ptr<KeepAwake> keepAwake_ = std::make_shared<KeepAwake>(nullptr);
    int awake() { return keepAwake_->holders(); }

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
        BridgeCoreBindings::Shared shared;
        shared.keepAwake = keepAwake_;
        windowServices().bindings = std::make_shared<BridgeCoreBindings>(shared);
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
        testing::await(page.handler().handle("new_file_transfer", args("111"), 0));
        QCOMPARE(keys(page), QStringList {"111"});
        QVERIFY(kit_->calls.contains("focus 5"));
        testing::await(page.handler().handle("new_file_transfer", args("222"), 0));
        QCOMPARE(keys(page), (QStringList {"111", "222"}));
        QCOMPARE(awake(), 2);
        // Arguments that name no peer add nothing; other methods do nothing.
        QVERIFY_EXCEPTION_THROWN(testing::await(page.handler().handle("new_file_transfer", QString("[]"), 0)), std::exception);
        testing::await(page.handler().handle("get_remote_list", QVariant(), 0));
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

    // Two tabs and asking on: the window asks "Disconnect all devices?";
    // OK removes every tab, Cancel keeps them and the window.
    void closeButtonAsks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("OK closes every tab") << "okButton";
        QTest::newRow("Cancel keeps them") << "cancelButton";
    }

    void closeButtonAsks()
    {
        QFETCH(QString, button);
        core_->localOptions.insert("enable-confirm-closing-tabs", "");
        FileManagerTabPage page({{"id", "111"}, {"windowId", 6}});
        page.addTab("222", std::nullopt, std::nullopt);
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The question is shown over the window's page.
        auto overlay = std::make_shared<OverlayKeyState>();
        overlay->attach(&page);
        globalDialogManager().setOverlayState(overlay);
        std::optional<std::optional<bool>> answer;
        [](QCoro::Task<std::optional<bool>> t, std::optional<std::optional<bool>>* out) -> QCoro::Task<> {
            *out = co_await std::move(t);
        }(page.handleWindowCloseButton(), &answer);
        QPushButton* b = nullptr;
        QTRY_VERIFY((b = page.findChild<QPushButton*>(button)) && b->isVisible());
        QStringList texts;
        for (QLabel* l : page.findChildren<QLabel*>())
            if (l->isVisible())
                texts << l->text();
        QVERIFY(texts.contains("Disconnect all devices?"));
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(answer);
        const bool ok = button == "okButton";
        QCOMPARE(*answer, std::optional<bool>(ok));
        QCOMPARE(int(keys(page).size()), ok ? 0 : 2);
        QVERIFY(!kit_->calls.contains("close 6"));
        globalDialogManager().setOverlayState(nullptr);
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

    // The transfer list: the empty note until a job comes, a drawn row per
    // job in its own place however many run and however far the list is
    // scrolled, and the cancel of the row under the pointer removes that
    // row at once and asks the core to stop that job.
    void jobList()
    {
        auto core = std::make_shared<FakeFileCore>();
        auto session = std::make_shared<FakeSession>();
        JobController jobs([session] { return session->sessionId(); }, core, std::make_shared<JobID>());
        FileJobList list(jobs);
        list.resize(600, 180);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.showsEmptyNote());
        for (int i = 1; i <= 12; ++i) {
            Entry e;
            e.path = QStringLiteral("/x/f%1.bin").arg(i);
            e.size = 2048;
            jobs.add(e, i % 2 == 0, false);
        }
        QVERIFY(!list.showsEmptyNote());
        QListView* view = list.view();
        JobListModel* model = list.model();
        QCOMPARE(model->rowCount(), 12);
        const QPersistentModelIndex seventh = model->index(6);
        // Scrolled to the end while every job reports progress.
        view->scrollToBottom();
        QTRY_VERIFY(view->verticalScrollBar()->value() > 0);
        const int scrolled = view->verticalScrollBar()->value();
        for (int i = 1; i <= 12; ++i)
            jobs.tryUpdateJobProgress({{"id", QString::number(i)}, {"file_num", "0"}, {"speed", "100"}, {"finished_size", "10"}});
        QCOMPARE(view->verticalScrollBar()->value(), scrolled);
        QCOMPARE(seventh.row(), 6);
        // No two rows share a line.
        for (int i = 1; i < 12; ++i)
            QCOMPARE(view->visualRect(model->index(i)).top(), view->visualRect(model->index(i - 1)).bottom() + 1);

        jobs.jobError({{"err", "disk full"}, {"id", "12"}, {"file_num", "0"}});
        QVERIFY(model->index(11).data(JobListModel::StateTextRole).toString().contains("disk full"));

        // The cancel drawn in the row of job 10, in view at the bottom.
        const QRect row = view->visualRect(model->index(9));
        QVERIFY(view->viewport()->rect().contains(row));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, JobRowDelegate::cancelRect(row).center());
        QCOMPARE(model->rowCount(), 11);
        QCOMPARE(core->calls.last(), QString("cancel 10"));
        QCOMPARE(jobs.getJob(10), -1);
        QCOMPARE(seventh.data(JobListModel::UnderlyingDataRole).toLongLong(), qint64(7));
        // A click beside the buttons does nothing.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(8)).center());
        QCOMPARE(model->rowCount(), 11);

        // Resume is drawn, and acts, only on a paused job.
        jobs.setState(jobs.getJob(9), JobState::paused);
        const QRect paused = view->visualRect(model->index(8));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, JobRowDelegate::resumeRect(paused).center());
        QCOMPARE(core->calls.last(), QString("resume 9 remote=false"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, JobRowDelegate::resumeRect(view->visualRect(model->index(7))).center());
        QCOMPARE(core->calls.last(), QString("resume 9 remote=false"));

        for (int i = model->rowCount() - 1; i >= 0; --i)
            model->cancelRow(i);
        QVERIFY(list.showsEmptyNote());
    }

    // A real double click (the press, release, press and release Qt gets
    // from the system, within the double-click time) and Enter on the
    // selected entry open it; a single click only selects.
    void openByDoubleClickOrEnter_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("double click") << false;
        QTest::newRow("Enter") << true;
    }

    void openByDoubleClickOrEnter()
    {
        QFETCH(bool, enter);
        auto core = std::make_shared<FakeFileCore>();
        FileModel model(FileModel::Ports {core, std::make_shared<FakeSession>(), std::make_shared<FakeTimers>(), std::make_shared<JobID>()});
        core->localListings.insert("/f/sub", R"({"id":0,"path":"/f/sub","entries":[]})");
        FileDirectory d;
        d.path = "/f";
        for (const char* name : {"sub", "b.txt"}) {
            auto e = std::make_shared<Entry>();
            e->name = QString::fromLatin1(name);
            e->entryType = e->name == "sub" ? 0 : 4;
            e->path = "/f/" + e->name;
            d.entries.push_back(e);
        }
        model.localController->directory.set(d);
        FileManagerView pane(std::make_unique<FilePaneModel>(FilePaneModel::Deps {model.localController.get(), nullptr,
                                                                                  [] { return QDateTime::currentMSecsSinceEpoch(); }, 500, "1"}),
                             nullptr);
        pane.resize(520, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QTreeView* table = pane.table();
        const QPoint at = table->viewport()->mapTo(&pane, QPoint(20, table->visualRect(table->model()->index(0, 0)).center().y()));
        QTest::mouseClick(pane.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(model.localController->selectedItems().items.value().size(), size_t(1));
        QVERIFY(core->callsStarting("readLocal").isEmpty());
        if (enter) {
            table->setFocus();
            QTest::keyClick(pane.windowHandle(), Qt::Key_Return);
        } else {
            QTest::mouseDClick(pane.windowHandle(), Qt::LeftButton, {}, at);
        }
        QTRY_COMPARE(model.localController->directory.value().path, QString("/f/sub"));
        QCOMPARE(core->callsStarting("readLocal"), QStringList {"readLocal /f/sub"});
        QVERIFY(model.localController->selectedItems().items.value().empty());
    }

    // The header's arrow is on the column sorted by and points up for
    // ascending, after every tap, also when a tap moves it to another
    // column.
    void sortArrowFollowsTheTaps_data()
    {
        QTest::addColumn<QList<int>>("sections"); // header sections tapped in turn
        QTest::newRow("size twice, then name") << QList<int> {2, 2, 0};
        QTest::newRow("name, then modified") << QList<int> {0, 1};
        QTest::newRow("modified, size, size, modified, modified") << QList<int> {1, 2, 2, 1, 1};
    }

    void sortArrowFollowsTheTaps()
    {
        QFETCH(QList<int>, sections);
        auto core = std::make_shared<FakeFileCore>();
        FileModel model(FileModel::Ports {core, std::make_shared<FakeSession>(), std::make_shared<FakeTimers>(), std::make_shared<JobID>()});
        FileDirectory d;
        d.path = "/f";
        for (const char* name : {"a", "b"}) {
            auto e = std::make_shared<Entry>();
            e->name = QString::fromLatin1(name);
            e->path = "/f/" + e->name;
            d.entries.push_back(e);
        }
        model.localController->directory.set(d);
        FileManagerView pane(std::make_unique<FilePaneModel>(FilePaneModel::Deps {model.localController.get(), nullptr,
                                                                                  [] { return QDateTime::currentMSecsSinceEpoch(); }, 500, "1"}),
                             nullptr);
        pane.resize(620, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QHeaderView* header = pane.table()->header();
        // The pane starts sorted by name, ascending.
        int column = 0;
        bool ascending = true;
        for (int section : sections) {
            ascending = section == column ? !ascending : true;
            column = section;
            const QPoint at(header->sectionViewportPosition(section) + 20, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(model.localController->sortAscending, ascending);
            QVERIFY(header->isSortIndicatorShown());
            QCOMPARE(header->sortIndicatorSection(), section);
            // Qt draws its ascending order as a downward arrow.
            QCOMPARE(header->sortIndicatorOrder(), ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
        }
    }

    // A pane of a big folder keeps its place: a new reading of the same
    // folder leaves the scroll position and the focus where they were;
    // another folder starts at its top. Send looks enabled only when it is.
    void paneKeepsItsPlace()
    {
        auto core = std::make_shared<FakeFileCore>();
        FileModel model(FileModel::Ports {core, std::make_shared<FakeSession>(), std::make_shared<FakeTimers>(), std::make_shared<JobID>()});
        QJsonArray entries;
        for (int i = 0; i < 2000; ++i)
            entries.append(QJsonObject {{"name", QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0'))}, {"entry_type", 4}, {"size", i}, {"modified_time", 1}});
        const QString big = QString::fromUtf8(QJsonDocument(QJsonObject {{"id", 0}, {"path", "/big"}, {"entries", entries}}).toJson());
        core->localListings.insert("/big", big);
        core->localListings.insert("/other", R"({"id":0,"path":"/other","entries":[{"name":"x","entry_type":4,"size":1,"modified_time":1}]})");
        FileManagerView pane(std::make_unique<FilePaneModel>(FilePaneModel::Deps {model.localController.get(), nullptr,
                                                                                  [] { return QDateTime::currentMSecsSinceEpoch(); }, 500, "1"}),
                             nullptr);
        pane.resize(520, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto open = [&](const QString& path) {
            bool done = false;
            [](QCoro::Task<bool> t, bool* d) -> QCoro::Task<> { co_await std::move(t); *d = true; }(model.localController->openDirectory(path), &done);
            QTRY_VERIFY(done);
        };
        open("/big");
        QTreeView* table = pane.table();
        QCOMPARE(table->model()->rowCount(), 2000);
        table->setFocus();
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
        const int value = table->verticalScrollBar()->value();
        QVERIFY(value > 0);
        open("/big");
        QCoreApplication::processEvents();
        QCOMPARE(table->verticalScrollBar()->value(), value);
        QVERIFY(table->hasFocus());
        open("/other");
        QCoreApplication::processEvents();
        QCOMPARE(table->verticalScrollBar()->value(), 0);

        // No folder on the other side yet: Send is disabled and looks it.
        QPushButton* send = pane.sendButton();
        model.localController->selectedItems().add(model.localController->directory.value().entries[0]);
        QVERIFY(!send->isEnabled());
        QVERIFY(send->styleSheet().contains("#AA0071FF"));
        FileDirectory remote;
        remote.path = "/in";
        pane.watchOtherSide(*model.remoteController);
        model.remoteController->directory.set(remote);
        QVERIFY(send->isEnabled());
        QVERIFY(send->styleSheet().contains("#FF0071FF"));
    }

    // The overwrite question: its texts (the peer's path as plain text,
    // the note for an identical file), the box, and what each button
    // answers.
    void overwriteDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("identical");
        QTest::addColumn<int>("decision"); // -1: skip (no decision)
        QTest::newRow("OK") << "OK" << false << false << 1;
        QTest::newRow("OK for all") << "OK" << true << false << 1;
        QTest::newRow("Skip, identical") << "Skip" << false << true << -1;
        QTest::newRow("Cancel for all") << "Cancel" << true << false << 0;
    }

    void overwriteDialog()
    {
        QFETCH(QString, button);
        QFETCH(bool, tick);
        QFETCH(bool, identical);
        QFETCH(int, decision);
        QWidget host;
        host.resize(700, 500);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        OverlayDialogManager dialogs;
        auto overlay = std::make_shared<OverlayKeyState>();
        overlay->attach(&host);
        dialogs.setOverlayState(overlay);
        std::optional<FileSessionPort::ConfirmAnswer> answer;
        [](QCoro::Task<FileSessionPort::ConfirmAnswer> t, std::optional<FileSessionPort::ConfirmAnswer>* out) -> QCoro::Task<> {
            *out = co_await std::move(t);
        }(showFileConfirmDialog(dialogs, "Overwrite", "C:\\in\\<b>bold</b>.txt", identical, false), &answer);
        QWidget* d = nullptr;
        QTRY_VERIFY((d = host.findChild<QWidget*>("overwriteDialog")) && d->isVisible());
        QStringList texts;
        for (QLabel* l : d->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY(texts.contains("Overwrite"));
        QVERIFY(texts.contains("This file exists, skip or overwrite this file?"));
        QCOMPARE(texts.contains("This file is identical with the peer's one.") || texts.contains("identical_file_tip"), identical);
        auto* path = d->findChild<QLabel*>("overwritePath");
        QCOMPARE(path->text(), QString("C:\\in\\<b>bold</b>.txt"));
        QCOMPARE(path->textFormat(), Qt::PlainText);
        auto* box = d->findChild<QCheckBox*>();
        QVERIFY(box && !box->isChecked());
        QCOMPARE(box->text(), QString("其他文件也同样操作"));
        QStringList buttons;
        for (QPushButton* b : d->findChildren<QPushButton*>())
            buttons << b->text();
        QCOMPARE(buttons, (QStringList {"Cancel", "Skip", "OK"}));
        if (tick)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == button)
                QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(answer);
        QCOMPARE(answer->remember, tick);
        QCOMPARE(answer->decision.has_value(), decision >= 0);
        if (decision >= 0)
            QCOMPARE(*answer->decision, decision == 1);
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
        testing::await(page.handler().handle("onDestroy", QVariant(), 0));
        QVERIFY(keys(page).isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rx::SharedRegistry::instance().find<FFI>("ft_111"));
    }
};

QTEST_MAIN(TestFileWindow)
#include "test_file_window.moc"
