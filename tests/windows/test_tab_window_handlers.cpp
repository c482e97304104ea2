// The file-transfer and port-forward windows' answers to calls from other
// windows, over a recording tab page.
#include "desktop_tab_controller.h"
#include "file_transfer_window_handler.h"
#include "kit_vocabulary.h"
#include "port_forward_params.h"
#include "port_forward_window_handler.h"

#include "await_task.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <stdexcept>

namespace {

// Both hosts in one: tabs go into the controller as the pages do it.
class RecordingHost : public FileTransferWindowHandler::Host, public PortForwardWindowHandler::Host {
public:
    std::shared_ptr<DesktopTabController> controller;
    QStringList calls;

    void add(const QString& id)
    {
        TabInfo t;
        t.key = id;
        t.label = id;
        t.closable = true;
        controller->add(t);
    }
    void addTab(const QString& id, std::optional<QString> password, std::optional<bool> forceRelay) override
    {
        calls << QStringLiteral("addTab %1 %2 %3")
                     .arg(id, password.value_or(QStringLiteral("-")),
                          forceRelay ? QString::number(*forceRelay) : QStringLiteral("-"));
        add(id);
    }
    void addTab(const PortForwardParams& p) override
    {
        calls << QStringLiteral("addTab %1 %2 rdp=%3").arg(p.id, p.password.value_or(QStringLiteral("-"))).arg(p.isRDP);
        add(p.id);
    }
    QCoro::Task<> windowOnTop(int windowId) override
    {
        calls << QStringLiteral("windowOnTop %1").arg(windowId);
        co_return;
    }
    void rebuild() override { calls << QStringLiteral("rebuild"); }
};

QString json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QStringList keys(const DesktopTabController& c)
{
    QStringList out;
    for (const TabInfo& t : c.state.value().tabs)
        out << t.key;
    return out;
}

} // namespace

class TestTabWindowHandlers : public QObject {
    Q_OBJECT

private slots:
    // Each window starts with peer "A"'s tab and answers one call.
    void calls_data()
    {
        QTest::addColumn<bool>("portForward");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("hostCalls");
        QTest::addColumn<QStringList>("tabsAfter");
        const QStringList a {"A"}, ab {"A", "B"}, none;
        const QString ft = kit::call::newFileTransfer, pf = kit::call::newPortForward;

        QTest::newRow("file: a new peer") << false << ft << json({{"id", "B"}, {"password", "pw"}, {"forceRelay", true}})
                                          << false << QStringList {"windowOnTop 9", "addTab B pw 1"} << ab;
        QTest::newRow("file: null password and relay") << false << ft
                                                       << json({{"id", "B"}, {"password", QJsonValue()}, {"forceRelay", QJsonValue()}})
                                                       << false << QStringList {"windowOnTop 9", "addTab B - -"} << ab;
        // The page selects the peer's tab that is there.
        QTest::newRow("file: the same peer") << false << ft << json({{"id", "A"}}) << false
                                             << QStringList {"windowOnTop 9", "addTab A - -"} << a;
        QTest::newRow("file: no JSON") << false << ft << "{not json" << true << none << a;
        QTest::newRow("file: no object") << false << ft << "[]" << true << none << a;
        QTest::newRow("file: peer id no text") << false << ft << json({{"id", 5}}) << true << none << a;
        QTest::newRow("file: onDestroy") << false << kit::call::onDestroy << "" << false << none << none;
        QTest::newRow("file: rebuild") << false << kit::call::rebuild << "" << false << QStringList {"rebuild"} << a;
        QTest::newRow("file: another window's call") << false << kit::call::getRemoteList << "" << false << none << a;

        QTest::newRow("forward: a new peer") << true << pf << json({{"id", "B"}, {"password", "pw"}, {"isRDP", true}})
                                             << false << QStringList {"windowOnTop 9", "addTab B pw rdp=1"} << ab;
        // A peer already shown keeps its tab and its forwards.
        QTest::newRow("forward: the same peer") << true << pf << json({{"id", "A"}}) << false
                                                << QStringList {"windowOnTop 9"} << a;
        QTest::newRow("forward: empty peer id") << true << pf << json({{"id", ""}}) << true << none << a;
        QTest::newRow("forward: no JSON") << true << pf << "{not json" << true << none << a;
        QTest::newRow("forward: onDestroy") << true << kit::call::onDestroy << "" << false << none << none;
        QTest::newRow("forward: rebuild") << true << kit::call::rebuild << "" << false << QStringList {"rebuild"} << a;
        QTest::newRow("forward: another window's call") << true << kit::call::activeSession << "A" << false << none << a;
        // The names are the other window's: one kind never takes the other's.
        QTest::newRow("file: a port forward") << false << pf << json({{"id", "B"}}) << false << none << a;
        QTest::newRow("forward: a file transfer") << true << ft << json({{"id", "B"}}) << false << none << a;
    }

    void calls()
    {
        QFETCH(bool, portForward);
        QFETCH(QString, method);
        QFETCH(QString, argument);
        QFETCH(bool, fails);
        QFETCH(QStringList, hostCalls);
        QFETCH(QStringList, tabsAfter);
        RecordingHost host;
        host.controller = std::make_shared<DesktopTabController>(portForward ? DesktopTabType::portForward
                                                                             : DesktopTabType::fileTransfer);
        host.add("A");
        FileTransferWindowHandler fileHandler(9, host.controller, host);
        PortForwardWindowHandler forwardHandler(9, host.controller, host);
        QStringList log;
        fileHandler.log = forwardHandler.log = [&](const QString& line) { log << line; };

        auto call = [&] {
            return testing::await(portForward ? forwardHandler.handle(method, argument, 4)
                                              : fileHandler.handle(method, argument, 4));
        };
        if (fails) {
            QVERIFY_EXCEPTION_THROWN(call(), std::invalid_argument);
        } else {
            QVERIFY(!call().isValid());
        }
        QCOMPARE(host.calls, hostCalls);
        QCOMPARE(keys(*host.controller), tabsAfter);
        // Every call is logged with its caller, never with its arguments.
        QVERIFY(!log.isEmpty());
        QVERIFY2(log.first().contains(method) && log.first().contains("from window 4"), qPrintable(log.first()));
        for (const QString& line : log)
            QVERIFY2(!line.contains("pw"), qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestTabWindowHandlers)
#include "test_tab_window_handlers.moc"
