// The port-forward window's tab page over recording kit and core ports and
// the stand-in core beside the test: one tab per peer, calls from other
// windows (never printing a password), closing, and forwards that carry
// real TCP through the simulated peer, with the core's refusals shown.
#include "../windows/fakes.h"
#include "bridge_core_bindings.h"
#include "desktop_multi_window.h"
#include "desktop_tab_controller.h"
#include "ffi.h"
#include "loopback_round_trip.h"
#include "platform_ffi_access.h"
#include "port_forward_page.h"
#include "port_forward_page_model.h"
#include "port_forward_params.h"
#include "port_forward_tab_page.h"
#include "port_forward_table_model.h"
#include "shared_registry.h"
#include "windows_runtime.h"

#include "await_task.h"
#include "wait_until.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList gLog;

void capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    gLog << text;
}

QString args(const QString& id, bool isRDP = false, const QString& password = {})
{
    return QString::fromUtf8(QJsonDocument(QJsonObject {{"id", id}, {"isRDP", isRDP}, {"password", password.isEmpty() ? QJsonValue() : QJsonValue(password)}, {"forceRelay", QJsonValue::Null}}).toJson());
}

// The bridge's bindings, keeping what they handed out, so that a test can
// tell which ports a page's session and model run over.
class KeepingCoreBindings : public BridgeCoreBindings {
public:
    SessionPorts sessionPorts() override
    {
        sessions.push_back(BridgeCoreBindings::sessionPorts());
        return sessions.back();
    }
    std::shared_ptr<PortForwardCorePort> portForwardCore() override
    {
        forwardCores.push_back(BridgeCoreBindings::portForwardCore());
        return forwardCores.back();
    }

    std::vector<SessionPorts> sessions;
    std::vector<std::shared_ptr<PortForwardCorePort>> forwardCores;
};

} // namespace

class TestPortForwardWindow : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeKit> kit_;
    std::shared_ptr<FakeCore> core_;
    QTemporaryDir dir_;

    QStringList keys(PortForwardTabPage& page)
    {
        QStringList out;
        for (const TabInfo& t : page.tabController().state.value().tabs)
            out << t.key;
        return out;
    }

    PortForwardPage* pageOf(PortForwardTabPage& tabs, const QString& id)
    {
        for (auto* p : tabs.findChildren<PortForwardPage*>())
            if (p->id() == id)
                return p;
        return nullptr;
    }

    // Types into the entry row as a user would and presses "Add".
    void typeAndAdd(PortForwardPage* page, const QString& local, const QString& host, const QString& remote)
    {
        QTest::keyClicks(page->localPortField(), local);
        QTest::keyClicks(page->remoteHostField(), host);
        QTest::keyClicks(page->remotePortField(), remote);
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
    }

    QString shownError(PortForwardPage* page)
    {
        auto* l = page->findChild<QLabel*>("forwardError");
        return l && !l->isHidden() ? l->text() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(dir_.path() + "/state"));
        testing::await(platformFFI().init(QStringLiteral("port forward"), 5));
        QVERIFY(platformFFI().ffiBind.isBound());
    }

    void init()
    {
        kit_ = std::make_shared<FakeKit>();
        core_ = std::make_shared<FakeCore>();
        windowServices().kit = kit_;
        windowServices().core = core_;
        windowServices().bindings = std::make_shared<BridgeCoreBindings>();
    }

    void tabsPerPeerAndCalls()
    {
        PortForwardTabPage page({{"id", "111"}, {"windowId", 5}, {"isRDP", false}});
        QCOMPARE(keys(page), QStringList {"111"});
        QVERIFY(!kit_->calls.filter(QRegularExpression("^setTitle 5 111")).isEmpty());
        QVERIFY(rx::SharedRegistry::instance().find<FFI>("pf_111"));

        qInstallMessageHandler(capture);
        gLog.clear();
        // The same peer again: the window to the front, no second tab.
        testing::await(page.handler().handle("new_port_forward", args("111", false, "s3cr3t-pw"), 0));
        QCOMPARE(keys(page), QStringList {"111"});
        QVERIFY(kit_->calls.contains("focus 5"));
        QVERIFY(gLog.contains("port forward 111 exists"));
        // Another peer as an RDP tab.
        testing::await(page.handler().handle("new_port_forward", args("222", true, "s3cr3t-pw"), 3));
        qInstallMessageHandler(nullptr);
        QCOMPARE(keys(page), (QStringList {"111", "222"}));
        QVERIFY(gLog.contains("[Port Forward] call new_port_forward from window 3"));
        QVERIFY(gLog.filter("s3cr3t-pw").isEmpty());
        PortForwardPage* rdp = pageOf(page, "222");
        QVERIFY(rdp && rdp->model().isRdp());
        QVERIFY(rdp->findChild<QPushButton*>("newRdp"));
        QVERIFY(!rdp->localPortField());

        // Arguments that name no peer add nothing; other methods do nothing.
        QVERIFY_EXCEPTION_THROWN(testing::await(page.handler().handle("new_port_forward", QString("{\"id\":\"\"}"), 0)), std::exception);
        testing::await(page.handler().handle("get_remote_list", QVariant(), 0));
        QCOMPARE(keys(page), (QStringList {"111", "222"}));

        // Closing one tab ends its session; the last one closes the window.
        page.tabController().closeBy(QString("222"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rx::SharedRegistry::instance().find<FFI>("pf_222"));
        QVERIFY(!kit_->calls.contains("close 5"));
        page.tabController().closeBy(QString("111"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(kit_->calls.contains("close 5"));
    }

    // A page opens its session over the window's bindings, one bundle per
    // tab, and its forwards go through the port the bindings made.
    void pagesTakeTheirPortsFromTheWindow()
    {
        const auto bindings = std::make_shared<KeepingCoreBindings>();
        windowServices().bindings = bindings;
        PortForwardTabPage page({{"id", "121"}, {"windowId", 5}, {"isRDP", false}});
        page.addTab(*PortForwardParams::fromJson(args("122")));
        QCOMPARE(keys(page), (QStringList {"121", "122"}));
        QCOMPARE(bindings->sessions.size(), std::size_t(2));
        QCOMPARE(bindings->forwardCores.size(), std::size_t(2));
        const auto first = rx::SharedRegistry::instance().find<FFI>("pf_121");
        const auto second = rx::SharedRegistry::instance().find<FFI>("pf_122");
        QVERIFY(first && second);
        QCOMPARE(first->ports().core, bindings->sessions[0].core);
        QCOMPARE(second->ports().core, bindings->sessions[1].core);
        QVERIFY(first->ports().core != second->ports().core);
        QVERIFY(first->ports().dialogs);
        page.tabController().closeBy(QString("121"));
        page.tabController().closeBy(QString("122"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void onDestroyKeepsTheWindow()
    {
        PortForwardTabPage page({{"id", "111"}, {"windowId", 7}, {"isRDP", false}});
        page.addTab(*PortForwardParams::fromJson(args("222")));
        testing::await(page.handler().handle("onDestroy", QVariant(), 0));
        QVERIFY(keys(page).isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rx::SharedRegistry::instance().find<FFI>("pf_111"));
        QVERIFY(!rx::SharedRegistry::instance().find<FFI>("pf_222"));
    }

    // Through the bridge and the stand-in core: the forward listens on the
    // loopback, the simulated peer relays to an echo server and the bytes
    // come back; the peer's record keeps the forward, removing it stops
    // the listener.
    void forwardCarriesTcp()
    {
        QTcpServer echo;
        QVERIFY(echo.listen(QHostAddress::LocalHost, 0));
        connect(&echo, &QTcpServer::newConnection, &echo, [&echo] {
            while (QTcpSocket* s = echo.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
        });
        const quint16 local = testing::freeLoopbackPort();
        PortForwardTabPage tabs({{"id", "333"}, {"windowId", 8}, {"isRDP", false}});
        tabs.resize(800, 500);
        tabs.show();
        // A user presses "Add" in a window that is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        PortForwardPage* page = pageOf(tabs, "333");
        QVERIFY(page);
        QVERIFY(page->banner()->isHidden());
        typeAndAdd(page, QString::number(local), "127.0.0.1", QString::number(echo.serverPort()));
        QVERIFY(waitUntil([&] { return page->model().pfs.value().size() == 1; }));
        QVERIFY(page->localPortField()->text().isEmpty());
        QVERIFY(!page->banner()->isHidden());
        QCOMPARE(page->tableModel()->rowCount(), 1);
        QCOMPARE(page->tableModel()->index(0, PortForwardTableModel::LocalPortColumn).data().toString(), QString::number(local));
        // The first row is shaded, and the shade shows against the table's
        // own background below it.
        auto* table = page->findChild<QTableView*>("forwardTable");
        QVERIFY(table);
        const QImage shot = table->viewport()->grab().toImage();
        const int rowTop = table->rowViewportPosition(0);
        const QColor shaded = shot.pixelColor(2, rowTop + table->rowHeight(0) / 2);
        const QColor below = shot.pixelColor(2, rowTop + table->rowHeight(0) + 10);
        QVERIFY2(shaded != below, qPrintable(shaded.name() + " on " + below.name()));

        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, local);
        QVERIFY(client.waitForConnected(5000));
        const QByteArray sent("hello through the peer \x01\x02\xff", 26);
        client.write(sent);
        QByteArray got;
        QVERIFY(waitUntil([&] {
            got += client.readAll();
            return got.size() >= sent.size();
        }));
        QCOMPARE(got, sent);
        client.close();

        const QJsonObject record = QJsonDocument::fromJson(testing::await(platformFFI().ffiBind.mainGetPeer("333")).toUtf8()).object();
        QCOMPARE(record.value("port_forwards").toArray(), (QJsonArray {QJsonArray {local, "127.0.0.1", echo.serverPort()}}));

        // The same local port again: the core refuses, the page shows why
        // and keeps what was typed.
        typeAndAdd(page, QString::number(local), "", "80");
        QVERIFY(waitUntil([&] { return !shownError(page).isEmpty(); }));
        QVERIFY2(shownError(page).contains(QString::number(local)), qPrintable(shownError(page)));
        QCOMPARE(page->localPortField()->text(), QString::number(local));
        QCOMPARE(page->model().pfs.value().size(), size_t(1));

        // Removed: the row and the listener go.
        testing::await(page->model().remove(local));
        QVERIFY(page->model().pfs.value().empty());
        QVERIFY(waitUntil([&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, local);
            return !probe.waitForConnected(500);
        }));
    }

    // A connection the forward carried, ended by the far side, leaves the
    // forwarded port in TIME_WAIT: the port can be forwarded again at once,
    // and a window opened again at once listens on its stored forward.
    void portForwardedAgainAtOnce()
    {
        QTcpServer echo;
        QVERIFY(echo.listen(QHostAddress::LocalHost, 0));
        testing::echoAndHangUp(echo);
        const quint16 local = testing::freeLoopbackPort();
        // One connection through the forward, hung up by the far side.
        const auto carryOne = [&] { QCOMPARE(testing::roundTripUntilHungUp(local, "ping"), QByteArray("ping")); };
        {
            PortForwardTabPage tabs({{"id", "666"}, {"windowId", 11}, {"isRDP", false}});
            PortForwardPage* page = pageOf(tabs, "666");
            typeAndAdd(page, QString::number(local), "127.0.0.1", QString::number(echo.serverPort()));
            QVERIFY(waitUntil([&] { return page->model().pfs.value().size() == 1; }));
            carryOne();
            // Removed and added again at once.
            testing::await(page->model().remove(local));
            typeAndAdd(page, QString::number(local), "127.0.0.1", QString::number(echo.serverPort()));
            QVERIFY(waitUntil([&] { return page->model().pfs.value().size() == 1 || !shownError(page).isEmpty(); }));
            QVERIFY2(shownError(page).isEmpty(), qPrintable(shownError(page)));
            carryOne();
            tabs.tabController().closeBy(QString("666"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The window again, at once: its stored forward listens.
        PortForwardTabPage tabs({{"id", "666"}, {"windowId", 12}, {"isRDP", false}});
        PortForwardPage* page = pageOf(tabs, "666");
        QVERIFY(waitUntil([&] { return page->model().pfs.value().size() == 1; }));
        QCoreApplication::processEvents();
        QVERIFY2(shownError(page).isEmpty(), qPrintable(shownError(page)));
        QVERIFY(!page->banner()->isHidden());
        carryOne();
        testing::await(page->model().remove(local));
    }

    // A stored forward whose port another program holds when the window
    // opens does not listen: no "Listening ..." over it, and the page says
    // why. Once the port is free, adding it again makes it listen.
    void storedForwardThatCannotListen()
    {
        const quint16 local = testing::freeLoopbackPort();
        {
            PortForwardTabPage tabs({{"id", "777"}, {"windowId", 13}, {"isRDP", false}});
            PortForwardPage* page = pageOf(tabs, "777");
            typeAndAdd(page, QString::number(local), "", "22");
            QVERIFY(waitUntil([&] { return page->model().pfs.value().size() == 1; }));
            tabs.tabController().closeBy(QString("777"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        auto taken = std::make_unique<QTcpServer>();
        QVERIFY(taken->listen(QHostAddress::LocalHost, local));
        PortForwardTabPage tabs({{"id", "777"}, {"windowId", 14}, {"isRDP", false}});
        PortForwardPage* page = pageOf(tabs, "777");
        QVERIFY(waitUntil([&] { return page->model().pfs.value().size() == 1 && !shownError(page).isEmpty(); }));
        QVERIFY2(shownError(page).contains(QString::number(local)) && shownError(page).contains("in use"), qPrintable(shownError(page)));
        QVERIFY(page->banner()->isHidden());
        QCOMPARE(page->tableModel()->rowCount(), 1); // still stored, shown idle

        taken.reset();
        typeAndAdd(page, QString::number(local), "", "22");
        // The listener says it listens before the add's answer clears the
        // note.
        QVERIFY(waitUntil([&] { return !page->banner()->isHidden() && shownError(page).isEmpty(); }));
        QCOMPARE(page->model().pfs.value().size(), size_t(1));
        testing::await(page->model().remove(local));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("portTaken");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a host off the loopback") << "10.0.0.2" << false << "10.0.0.2";
        QTest::newRow("a name that is no loopback") << "example.com" << false << "example.com";
        QTest::newRow("a local port in use") << "" << true << "in use";
    }

    void refusals()
    {
        QFETCH(QString, host);
        QFETCH(bool, portTaken);
        QFETCH(QString, shown);
        QTcpServer taken;
        quint16 local = testing::freeLoopbackPort();
        if (portTaken) {
            QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
            local = taken.serverPort();
        }
        PortForwardTabPage tabs({{"id", "444"}, {"windowId", 9}, {"isRDP", false}});
        PortForwardPage* page = pageOf(tabs, "444");
        typeAndAdd(page, QString::number(local), host, "22");
        QVERIFY(waitUntil([&] { return !shownError(page).isEmpty(); }));
        QVERIFY2(shownError(page).contains(shown), qPrintable(shownError(page)));
        QVERIFY(page->model().pfs.value().empty());
        QCOMPARE(page->remotePortField()->text(), QString("22"));
    }

    // Edits that break the pattern leave the field empty; "Add" with port 0
    // says why it does nothing.
    void portFieldEdits()
    {
        PortForwardTabPage tabs({{"id", "555"}, {"windowId", 10}, {"isRDP", false}});
        PortForwardPage* page = pageOf(tabs, "555");
        QTest::keyClicks(page->localPortField(), "6553");
        QCOMPARE(page->localPortField()->text(), QString("6553"));
        QTest::keyClicks(page->localPortField(), "6");
        QVERIFY(page->localPortField()->text().isEmpty());
        QTest::keyClicks(page->localPortField(), "0");
        QCOMPARE(page->localPortField()->text(), QString("0"));
        QTest::keyClicks(page->localPortField(), "1");
        QVERIFY(page->localPortField()->text().isEmpty());
        typeAndAdd(page, "0", "", "80");
        QVERIFY(waitUntil([&] { return !shownError(page).isEmpty(); }));
        QCOMPARE(shownError(page), PortForwardPageModel::portRangeMessage());
    }
};

QTEST_MAIN(TestPortForwardWindow)
#include "test_port_forward_window.moc"
