// The file-transfer, port-forward and main windows' answers to calls from
// other windows, over a recording tab page or main window.
#include "desktop_tab_controller.h"
#include "file_transfer_window_handler.h"
#include "kit_vocabulary.h"
#include "main_window_method_handler.h"
#include "port_forward_params.h"
#include "port_forward_window_handler.h"

#include "await_task.h"
#include "recording_main_window.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <stdexcept>

namespace {

// Both hosts in one: tabs go into the controller as the pages do it.
class RecordingHost : public FileTransferWindowHandler::Host, public PortForwardWindowHandler::Host {
public:
    // Shared with both handlers built in calls, so tabs that a handler adds or clears show up in
    // keys afterwards.
    std::shared_ptr<DesktopTabController> controller;
    // Each host request as text, in order, compared with the row's hostCalls.
    QStringList calls;

    // Seeds tab A before each call and backs both addTab overloads.
    void add(const QString& id)
    {
        TabInfo t;
        t.key = id;
        t.label = id;
        t.closable = true;
        controller->add(t);
    }
    // An absent password or relay flag prints as -, and a relay flag prints as 0 or 1, so the
    // first row expects "addTab B pw 1".
    void addTab(const QString& id, std::optional<QString> password, std::optional<bool> forceRelay) override
    {
        calls << QStringLiteral("addTab %1 %2 %3")
                     .arg(id, password.value_or(QStringLiteral("-")),
                          forceRelay ? QString::number(*forceRelay) : QStringLiteral("-"));
        add(id);
    }
    void addTab(const PortForwardParams& p) override
    {
        // An absent password prints as -, and isRDP prints as 1 or 0.
        calls << QStringLiteral("addTab %1 %2 rdp=%3").arg(p.id, p.password.value_or(QStringLiteral("-"))).arg(p.isRDP);
        add(p.id);
    }
    // Records the window id and finishes at once, so the handler's await never waits.
    QCoro::Task<> windowOnTop(int windowId) override
    {
        calls << QStringLiteral("windowOnTop %1").arg(windowId);
        co_return;
    }
    void rebuild() override { calls << QStringLiteral("rebuild"); }
};

// Compact JSON text, the form in which the handlers take their argument.
QString json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Tab keys in list order, read after the call.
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
        // True runs the port-forward handler over a port-forward controller; false runs the
        // file-transfer handler over a file-transfer controller.
        QTest::addColumn<bool>("portForward");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("hostCalls");
        QTest::addColumn<QStringList>("tabsAfter");
        // none stands for both no host calls and no tabs.
        const QStringList a {"A"}, ab {"A", "B"}, none;
        // Each window's method name; some rows below send one kind's name to the other kind.
        const QString ft = kit::call::newFileTransfer, pf = kit::call::newPortForward;

        // The host first raises window 9, the id both handlers are built with, and then adds the
        // tab with the password and relay flag.
        QTest::newRow("file: a new peer") << false << ft << json({{"id", "B"}, {"password", "pw"}, {"forceRelay", true}})
                                          << false << QStringList {"windowOnTop 9", "addTab B pw 1"} << ab;
        // JSON nulls count as absent and print as -.
        QTest::newRow("file: null password and relay") << false << ft
                                                       << json({{"id", "B"}, {"password", QJsonValue()}, {"forceRelay", QJsonValue()}})
                                                       << false << QStringList {"windowOnTop 9", "addTab B - -"} << ab;
        // The page selects the peer's tab that is there.
        QTest::newRow("file: the same peer") << false << ft << json({{"id", "A"}}) << false
                                             << QStringList {"windowOnTop 9", "addTab A - -"} << a;
        // Bad input throws invalid_argument before any host call, so tab A is left alone.
        QTest::newRow("file: no JSON") << false << ft << "{not json" << true << none << a;
        QTest::newRow("file: no object") << false << ft << "[]" << true << none << a;
        QTest::newRow("file: peer id no text") << false << ft << json({{"id", 5}}) << true << none << a;
        // onDestroy clears the tabs without any host call.
        QTest::newRow("file: onDestroy") << false << kit::call::onDestroy << "" << false << none << none;
        QTest::newRow("file: rebuild") << false << kit::call::rebuild << "" << false << QStringList {"rebuild"} << a;
        // A method this window does not answer is neither refused nor acted on.
        QTest::newRow("file: another window's call") << false << kit::call::getRemoteList << "" << false << none << a;

        QTest::newRow("forward: a new peer") << true << pf << json({{"id", "B"}, {"password", "pw"}, {"isRDP", true}})
                                             << false << QStringList {"windowOnTop 9", "addTab B pw rdp=1"} << ab;
        // A peer already shown keeps its tab and its forwards.
        QTest::newRow("forward: the same peer") << true << pf << json({{"id", "A"}}) << false
                                                << QStringList {"windowOnTop 9"} << a;
        // An empty peer id fails for a port forward.
        QTest::newRow("forward: empty peer id") << true << pf << json({{"id", ""}}) << true << none << a;
        QTest::newRow("forward: no JSON") << true << pf << "{not json" << true << none << a;
        QTest::newRow("forward: onDestroy") << true << kit::call::onDestroy << "" << false << none << none;
        QTest::newRow("forward: rebuild") << true << kit::call::rebuild << "" << false << QStringList {"rebuild"} << a;
        // Not answered here, even though an argument is given.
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
        // Both handlers share the controller and host; only the one the row picks is called.
        FileTransferWindowHandler fileHandler(9, host.controller, host);
        PortForwardWindowHandler forwardHandler(9, host.controller, host);
        QStringList log;
        // One sink serves both handlers, so the checks below see whichever handler ran.
        fileHandler.log = forwardHandler.log = [&](const QString& line) { log << line; };

        // Window 4 is the caller, and the first log line must name it.
        auto call = [&] {
            return testing::await(portForward ? forwardHandler.handle(method, argument, 4)
                                              : fileHandler.handle(method, argument, 4));
        };
        if (fails) {
            // Failing rows must throw invalid_argument out of the awaited task.
            QVERIFY_EXCEPTION_THROWN(call(), std::invalid_argument);
        } else {
            // A call that succeeds returns an invalid QVariant.
            QVERIFY(!call().isValid());
        }
        QCOMPARE(host.calls, hostCalls);
        QCOMPARE(keys(*host.controller), tabsAfter);
        // Every call is logged with its caller, never with its arguments.
        QVERIFY(!log.isEmpty());
        // The first line must name both the method and the caller.
        QVERIFY2(log.first().contains(method) && log.first().contains("from window 4"), qPrintable(log.first()));
        // pw is the password in two rows, so no log line may contain it.
        for (const QString& line : log)
            QVERIFY2(!line.contains("pw"), qPrintable(line));
    }

    // The main window's answers, over a recording window.
    void mainWindowCalls_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("fails");
        // Builds a QVariantMap argument from key and value pairs.
        const auto map = [](std::initializer_list<std::pair<QString, QVariant>> l) {
            QVariantMap m;
            for (const auto& [k, v] : l)
                m.insert(k, v);
            return QVariant(m);
        };
        // A null forceRelay QVariant shows up as relay=null in the recorded connect.
        const QVariant connectArgs = map({{"id", "123"}, {"isFileTransfer", false}, {"isTcpTunneling", false}, {"isRDP", true}, {"forceRelay", QVariant()}});
        QTest::newRow("on top") << "main_window_on_top" << QVariant() << QStringList {"onTop"} << false;
        QTest::newRow("rebuild") << "rebuild" << QVariant() << QStringList {"rebuild"} << false;
        // show registers the id, and hide unregisters it.
        QTest::newRow("show") << "show" << map({{"id", 3}}) << QStringList {"register 3"} << false;
        // A whole-valued double id is taken as the integer 3, while 3.5 below fails.
        QTest::newRow("show, id as JSON number") << "show" << map({{"id", 3.0}}) << QStringList {"register 3"} << false;
        QTest::newRow("hide") << "hide" << map({{"id", qlonglong(4)}}) << QStringList {"unregister 4"} << false;
        QTest::newRow("show without id") << "show" << map({}) << QStringList {} << true;
        // An id given as text is refused for show.
        QTest::newRow("show, id a text") << "show" << map({{"id", "3"}}) << QStringList {} << true;
        QTest::newRow("hide, id a fraction") << "hide" << map({{"id", 3.5}}) << QStringList {} << true;
        // Arguments that are not a map are refused.
        QTest::newRow("hide, no map") << "hide" << QVariant(5) << QStringList {} << true;
        QTest::newRow("connect") << "connect" << connectArgs << QStringList {"connect 123 relay=null ft=0 tcp=0 rdp=1"} << false;
        QTest::newRow("connect, relay forced") << "connect"
                                               << map({{"id", "9"}, {"isFileTransfer", true}, {"isTcpTunneling", false}, {"isRDP", false}, {"forceRelay", true}})
                                               << QStringList {"connect 9 relay=true ft=1 tcp=0 rdp=0"} << false;
        // connect needs the id as text, unlike show.
        QTest::newRow("connect, id a number") << "connect"
                                              << map({{"id", 9}, {"isFileTransfer", true}, {"isTcpTunneling", false}, {"isRDP", false}})
                                              << QStringList {} << true;
        // A missing isTcpTunneling flag makes connect fail.
        QTest::newRow("connect, flag missing") << "connect" << map({{"id", "9"}, {"isFileTransfer", true}, {"isRDP", false}})
                                               << QStringList {} << true;
        // forceRelay given as text fails.
        QTest::newRow("connect, relay a text") << "connect"
                                               << map({{"id", "9"}, {"isFileTransfer", true}, {"isTcpTunneling", false}, {"isRDP", false}, {"forceRelay", "yes"}})
                                               << QStringList {} << true;
        // An unknown method neither fails nor touches the window.
        QTest::newRow("other method") << "whatever" << map({{"id", 1}}) << QStringList {} << false;
    }

    void mainWindowCalls()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QStringList, calls);
        QFETCH(bool, fails);
        RecordingMainWindow window;
        MainWindowMethodHandler handler(window);
        QStringList log;
        handler.log = [&](const QString& line) { log << line; };
        // Set only by invalid_argument; any other exception escapes and fails the test.
        bool failed = false;
        QVariant result;
        try {
            result = testing::await(handler.handle(method, arguments, 2));
        } catch (const std::invalid_argument&) {
            failed = true;
        }
        QCOMPARE(failed, fails);
        QCOMPARE(window.calls, calls);
        if (!fails)
            QVERIFY(!result.isValid());
        // Exactly one log line per call, whether it failed or not.
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(method) && log.first().contains("from window 2"), qPrintable(log.first()));
    }

    void mainWindowInfo()
    {
        RecordingMainWindow window;
        MainWindowMethodHandler handler(window);
        // With no screen set, the info is an empty string.
        QCOMPARE(testing::await(handler.handle("get_window_info", {}, 1)).toString(), QString());
        // The frame, visible frame and scale factor, read back from the JSON below.
        window.screen = MainWindowActions::Screen {QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1040), 1.5};
        const QString info = testing::await(handler.handle("get_window_info", {}, 1)).toString();
        const QJsonObject o = QJsonDocument::fromJson(info.toUtf8()).object();
        QCOMPARE(o.value("scaleFactor").toDouble(), 1.5);
        // b of the visible frame is its top plus its height, 0 + 1040.
        QCOMPARE(o.value("visibleFrame").toObject().value("b").toDouble(), 1040.0);
        // r of the frame is its left plus its width, 0 + 1920.
        QCOMPARE(o.value("frame").toObject().value("r").toDouble(), 1920.0);
    }
};

QTEST_GUILESS_MAIN(TestTabWindowHandlers)
#include "test_tab_window_handlers.moc"
