// Ordinary text in many scripts (ordinary_texts.h) drawn by the views that
// show text from outside, on an X server of the test's own with the fonts
// the program finds there: each shows as written (no code) in the chat, the
// connection manager's tab and card, the transfer log, the device list, a
// file pane and the file window's list of transfers, and the rows of the
// lists are as high as the fonts the texts are drawn in, so that no mark is
// cut away.
#include "chat_message_list_model.h"
#include "chat_page.h"
#include "chat_view.h"
#include "connection_card.h"
#include "connection_manager.h"
#include "desktop_tab.h"
#include "desktop_tab_item.h"
#include "device_list_item_model.h"
#include "device_list_model.h"
#include "device_list_view.h"
#include "device_peer_search_text.h"
#include "eliding_label.h"
#include "file_fakes.h"
#include "file_model.h"
#include "file_pane_model.h"
#include "file_table_model.h"
#include "file_transfer_log_page.h"
#include "job_controller.h"
#include "job_list_model.h"
#include "job_row_delegate.h"
#include "platform_ffi_access.h"
#include "pressed_keys.h"
#include "tallest_line.h"

#include "await_task.h"
#include "cm_window_fixture.h"
#include "device_list_fixtures.h"
#include "fake_device_list_core.h"
#include "fake_timers.h"
#include "ordinary_texts.h"
#include "own_x_server_main.h"

#include "../windows/fakes.h"
#include "windows_runtime.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

QVariantMap arrival(int id, const QString& name, bool fileTransfer)
{
    const QJsonObject o {{"id", id}, {"authorized", true}, {"is_file_transfer", fileTransfer}, {"port_forward", ""}, {"name", name}, {"peer_id", "P" + QString::number(id)}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", false}};
    return {{"client", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))}};
}

QString report(int connId, const QString& path)
{
    const QJsonObject job {{"connId", connId}, {"id", 1}, {"path", path}, {"finishedSize", 10}, {"totalSize", 1000}, {"transferred", 10}};
    return QString::fromUtf8(QJsonDocument(QJsonArray {job}).toJson(QJsonDocument::Compact));
}

class NoKeys : public PressedKeys {
public:
    bool isLeftShiftDown() const override { return false; }
    bool isLeftControlDown() const override { return false; }
};

} // namespace

class TestOrdinaryTextsX11 : public QObject {
    Q_OBJECT
private slots:
    // The views translate their labels through the core.
    void initTestCase()
    {
        testing::await(platformFFI().init(QStringLiteral("cm")));
        QVERIFY(platformFFI().ffiBind.isBound());
        // The tab bar asks the window about its state a while after it came.
        windowServices().mainWindow = std::make_shared<FakeMainWindow>();
    }

    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asName");
        for (const testing::OrdinaryText& t : testing::ordinaryTexts())
            QTest::newRow(t.what) << t.text << t.asName;
    }

    // A client named so, writing so, sending a file so named.
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(bool, asName);
        testing::CmWindowFixture f({700, 490});
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        const QString name = asName ? text : QStringLiteral("Guest");
        f.server.addConnection(arrival(1, name, false));
        QTRY_COMPARE(f.view->tabs()->tabItems().size(), 1);
        QCOMPARE(f.server.tabController->state.value().tabs.front().label, name);
        auto* card = qobject_cast<ConnectionCard*>(f.server.tabController->widget(QStringLiteral("1")));
        QVERIFY(card);
        auto* cardName = card->findChild<ElidingLabel*>("cmClientName");
        QCOMPARE(cardName->fullText(), name);
        // The name's line as high as its fonts: no mark above or below it cut.
        QTRY_VERIFY(cardName->isVisible());
        QTRY_VERIFY2(cardName->height() >= TallestLine::of(cardName->text(), cardName->font()),
                     qPrintable(QStringLiteral("%1 < %2").arg(cardName->height()).arg(TallestLine::of(cardName->text(), cardName->font()))));

        testing::await(f.chat.receive(1, text));
        QTRY_VERIFY(f.view->sidePage()->isVisible());
        ChatMessageListModel* messages = f.view->chatPage()->view()->listModel();
        QTRY_COMPARE(messages->rowCount(), 1);
        QCOMPARE(messages->index(0).data(Qt::DisplayRole).toString(), text);

        if (!asName)
            return;
        f.server.addConnection(arrival(2, name, true));
        QTRY_COMPARE(f.view->tabs()->tabItems().size(), 2);
        f.files.onFileTransferLog(report(2, QStringLiteral("/data/") + text));
        f.server.jumpTo(2);
        QTRY_VERIFY(f.view->logPage() && f.view->logPage()->isVisible());
        QListView* log = f.view->logPage()->list();
        QTRY_COMPARE(log->model()->rowCount(), 1);
        const QModelIndex job = log->model()->index(0, 0);
        const QString shown = job.data(Qt::DisplayRole).toString();
        QVERIFY2(shown.endsWith(text), qPrintable(shown));
        // The row holds the name's line, as high as its fonts, above the
        // line of sizes.
        const int line = TallestLine::of(shown, log->font());
        QTRY_VERIFY2(log->visualRect(job).height() >= line + 2 * 6 + 14, qPrintable(QString::number(line)));
        if (qEnvironmentVariableIsSet("E2E_SHOTS")) {
            f.server.jumpTo(1);
            QTest::qWait(200);
            f.view->grab().save(qEnvironmentVariable("E2E_SHOTS") + QStringLiteral("/ordinary-chat-%1.png").arg(QTest::currentDataTag()));
            f.server.jumpTo(2);
            QTest::qWait(200);
            f.view->grab().save(qEnvironmentVariable("E2E_SHOTS") + QStringLiteral("/ordinary-log-%1.png").arg(QTest::currentDataTag()));
        }
    }

    // A device so named, and a file so named in a pane.
    void devicesAndFiles_data() { texts_data(); }

    void devicesAndFiles()
    {
        QFETCH(QString, text);
        QFETCH(bool, asName);
        if (!asName)
            QSKIP("a message, no name");
        DeviceListModel::Services s;
        auto core = std::make_shared<FakeDeviceListCore>();
        s.core = core;
        s.ui = std::make_shared<RecordingDeviceListUi>();
        s.timers = std::make_shared<FakeTimers>();
        s.search = std::make_shared<DevicePeerSearchText>();
        DeviceListModel list(s);
        DeviceListItemModel rows(list);
        testing::loadRecentPeers(core->events, {QStringLiteral("123|") + text + QStringLiteral("|host|Windows")});
        QTRY_COMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.index(0).data(Qt::DisplayRole).toString(), text);
        DeviceListView view;
        view.setModel(&rows);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.visualRect(rows.index(0)).height() >= TallestLine::of(text, view.font()));

        auto fileCore = std::make_shared<FakeFileCore>();
        FileModel files(FileModel::Ports {fileCore, std::make_shared<FakeSession>(), std::make_shared<FakeTimers>(), std::make_shared<JobID>()});
        FilePaneModel pane(FilePaneModel::Deps {files.localController.get(), std::make_shared<NoKeys>(), [] { return qint64(1000000); }, 500, "123"});
        FileDirectory d;
        d.path = QStringLiteral("/f");
        auto e = std::make_shared<Entry>();
        e->name = text;
        e->entryType = 4;
        e->path = QStringLiteral("/f/") + text;
        d.entries.push_back(e);
        pane.controller().directory.set(d);
        FileTableModel table(pane, {});
        QTRY_COMPARE(table.rowCount(), 1);
        const QModelIndex file = table.index(0, FileTableModel::NameColumn);
        QString name = file.data(Qt::DisplayRole).toString();
        // Blanks show as no-break spaces, so that a name does not wrap.
        QCOMPARE(QString(name).replace(QChar(0x00A0), QLatin1Char(' ')), text);
        QTreeView paneView;
        paneView.setModel(&table);
        paneView.setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(FilePaneModel::rowHeight));
        paneView.resize(600, 200);
        paneView.show();
        QVERIFY(QTest::qWaitForWindowExposed(&paneView));
        QVERIFY(paneView.visualRect(file).height() >= TallestLine::of(name, paneView.font()));

        // The job that sends it, in the file window's list of transfers.
        JobListModel jobs(*files.jobController, {[](const QString& k) { return k; }, [](double v) { return QString::number(v); }});
        files.jobController->add(*e, false, false);
        QTRY_COMPARE(jobs.rowCount(), 1);
        const QModelIndex job = jobs.index(0);
        QCOMPARE(job.data(Qt::DisplayRole).toString(), text);
        QListView jobView;
        jobView.setItemDelegate(new JobRowDelegate(&jobView));
        jobView.setUniformItemSizes(true);
        jobView.setModel(&jobs);
        jobView.resize(600, 200);
        jobView.show();
        QVERIFY(QTest::qWaitForWindowExposed(&jobView));
        const int line = TallestLine::of(text, jobView.font()) + 2 + QFontMetrics(jobView.font()).height();
        QTRY_VERIFY2(jobView.visualRect(job).height() >= line, qPrintable(QString::number(line)));
    }
};

int main(int argc, char** argv)
{
    return testing::runOnOwnXServer<TestOrdinaryTextsX11>(argc, argv, QSize(1280, 800), [](QTemporaryDir&) {});
}

#include "test_ordinary_texts_x11.moc"
