// A port-forward window for real, on its own X server, over the stand-in
// core: a forward typed into the entry row maps a local port through the
// simulated peer to an echo server on the loopback, and the bytes come
// back; an RDP window shows its one fixed row.
#include "bridge_core_bindings.h"
#include "desktop_port_forward_screen.h"
#include "platform_ffi_access.h"
#include "port_forward_page.h"
#include "port_forward_page_model.h"
#include "windows_runtime.h"

#include "await_task.h"
#include "loopback_round_trip.h"
#include "own_x_server_main.h"
#include "wait_until.h"
#include "xvfb_display.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QTemporaryDir* gRoot = nullptr;

} // namespace

// Each slot builds its own DesktopPortForwardScreen from a map of id, windowId and isRDP, shows it
// on the test's X server and drives it either by QTest key and mouse events or through its page
// model. initTestCase installs the core bindings once, before any screen is built.
class TestE2ePortForward : public QObject {
    Q_OBJECT

    void screenshot(QWidget* w, const QString& name)
    {
        // E2E_SHOTS names a folder. When it is unset or empty no picture is taken, so a run
        // without it skips every screenshot; otherwise the whole top-level window is grabbed and
        // saved under the given name.
        const QString dir = qEnvironmentVariable("E2E_SHOTS");
        if (!dir.isEmpty())
            w->window()->grab().save(dir + "/" + name);
    }

private slots:
    // The platform layer is initialised and awaited first and its binding is checked, so a failure
    // stops the test case before any window exists. Only then are the bindings set in
    // windowServices for the screens.
    void initTestCase()
    {
        testing::await(platformFFI().init(QStringLiteral("port forward"), 1));
        QVERIFY(platformFFI().ffiBind.isBound());
        windowServices().bindings = std::make_shared<BridgeCoreBindings>();
    }

    void bytesComeBack()
    {
        QTcpServer echo;
        // Port 0 lets the system pick a free port, which is read back later through serverPort().
        QVERIFY(echo.listen(QHostAddress::LocalHost, 0));
        // Each accepted socket writes back whatever it reads, so bytes return in the order
        // received. The loop drains every pending connection, not just one.
        connect(&echo, &QTcpServer::newConnection, &echo, [&echo] {
            while (QTcpSocket* s = echo.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
        });
        // A free loopback port for the forward's local side; 0 means none was found and the test
        // stops here.
        const quint16 local = testing::freeLoopbackPort();
        QVERIFY(local != 0);

        // isRDP false gives the plain page with its entry row. The banner is hidden at first
        // because no forward exists yet.
        DesktopPortForwardScreen screen({{"id", "123456789"}, {"windowId", 1}, {"isRDP", false}});
        screen.resize(900, 500);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen, 30000));
        // The focus comparisons below need the window to be active, so the test waits for
        // activation.
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen, 30000));
        auto* page = screen.findChild<PortForwardPage*>();
        QVERIFY(page);
        QVERIFY(page->banner()->isHidden());
        screenshot(&screen, "e2e-forward-empty.png");

        // Typed key by key, as a user does, then "Add" clicked.
        QTest::mouseClick(page->localPortField(), Qt::LeftButton);
        QTest::keyClicks(page->localPortField(), QString::number(local));
        // Tab must move from the local port field to the remote host field and then to the remote
        // port field. The comparisons check that order, and the next keys go to whatever has
        // focus.
        QTest::keyClick(page->localPortField(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page->remoteHostField());
        QTest::keyClicks(QApplication::focusWidget(), "localhost");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page->remotePortField());
        QTest::keyClicks(QApplication::focusWidget(), QString::number(echo.serverPort()));
        // Checks that the typed digits survive the port field's filter unchanged.
        QCOMPARE(page->remotePortField()->text(), QString::number(echo.serverPort()));
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        // Add finishes asynchronously, so the test polls until the model lists exactly one forward
        // and the banner shows that it listens.
        QVERIFY(waitUntil([&] { return page->model().pfs.value().size() == 1; }));
        QVERIFY(waitUntil([&] { return page->banner()->isVisible(); }));
        QTest::qWait(200);
        screenshot(&screen, "e2e-forward-listening.png");

        QTcpSocket client;
        // The client connects to the forward's local port, not to the echo server, so the bytes
        // reach the echo server only through the forward.
        client.connectToHost(QHostAddress::LocalHost, local);
        QVERIFY(client.waitForConnected(5000));
        QByteArray sent;
        // 200,000 bytes of varying values, so a dropped, repeated or reordered chunk fails the
        // comparison, and the data has to cross in many reads.
        for (int i = 0; i < 200000; ++i)
            sent.append(char(i * 7 + i / 251));
        client.write(sent);
        QByteArray got;
        // readAll is called inside the poll because the echo arrives in pieces. Polling stops once
        // at least as many bytes came back as were sent, and QCOMPARE then checks length and
        // content.
        QVERIFY(waitUntil([&] {
            got += client.readAll();
            return got.size() >= sent.size();
        }));
        QCOMPARE(got, sent);
    }

    // The window closed after a connection used its forward and opened
    // again at once listens on the stored forward; opened while another
    // program holds the port, it shows no "Listening ..." and says why.
    void reopenedWindowShowsWhatListens()
    {
        QTcpServer echo;
        QVERIFY(echo.listen(QHostAddress::LocalHost, 0));
        testing::echoAndHangUp(echo);
        const quint16 local = testing::freeLoopbackPort();
        QVERIFY(local != 0);
        // Each carry sends "ping" through the local port and expects the same bytes back before
        // the echo side hangs up.
        const auto carry = [&] { QCOMPARE(testing::roundTripUntilHungUp(local, "ping"), QByteArray("ping")); };
        // All three windows use the same id, so each later window finds the forward that the first
        // window stored for this peer.
        const QVariantMap args {{"id", "222333444"}, {"windowId", 3}, {"isRDP", false}};
        {
            // The enclosing block destroys this window when it ends, so the next window opens
            // after a real close.
            DesktopPortForwardScreen screen(args);
            screen.resize(900, 500);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen, 30000));
            auto* page = screen.findChild<PortForwardPage*>();
            QVERIFY(page);
            // The fields are set through the model and add is awaited directly, skipping the
            // widgets. The remote host is left empty, which the model turns into localhost.
            page->model().localPortField.set(QString::number(local));
            page->model().remotePortField.set(QString::number(echo.serverPort()));
            QVERIFY(testing::await(page->model().add()));
            carry();
        }
        {
            DesktopPortForwardScreen screen(args);
            screen.resize(900, 500);
            screen.show();
            QVERIFY(QTest::qWaitForWindowExposed(&screen, 30000));
            auto* page = screen.findChild<PortForwardPage*>();
            // This window adds nothing itself, so its one row and its visible banner can only come
            // from the forward stored for the id.
            QVERIFY(waitUntil([&] { return page->model().pfs.value().size() == 1; }));
            QVERIFY(waitUntil([&] { return page->banner()->isVisible(); }));
            carry();
            QTest::qWait(200);
            screenshot(&screen, "e2e-forward-reopened.png");
        }
        QTcpServer taken;
        // Binding the forward's local port before the third window opens makes that window's
        // listen on the stored forward fail.
        QVERIFY(taken.listen(QHostAddress::LocalHost, local));
        DesktopPortForwardScreen screen(args);
        screen.resize(900, 500);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen, 30000));
        auto* page = screen.findChild<PortForwardPage*>();
        auto* error = page->findChild<QLabel*>("forwardError");
        QVERIFY(error);
        // The stored forward still lists as one row while the error label shows, and that label's
        // text must contain the port number.
        QVERIFY(waitUntil([&] { return page->model().pfs.value().size() == 1 && error->isVisible(); }));
        QVERIFY2(error->text().contains(QString::number(local)), qPrintable(error->text()));
        QVERIFY(!page->banner()->isVisible());
        QTest::qWait(200);
        screenshot(&screen, "e2e-forward-port-taken.png");
        // Removing the forward at the end leaves no stored forward for this id.
        testing::await(page->model().remove(local));
    }

    void rdpWindow()
    {
        // isRDP true: the banner shows at once with no forward added, and the button named
        // "newRdp" is visible.
        DesktopPortForwardScreen screen({{"id", "987654321"}, {"windowId", 2}, {"isRDP", true}});
        screen.resize(900, 400);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen, 30000));
        auto* page = screen.findChild<PortForwardPage*>();
        QVERIFY(page && page->banner()->isVisible());
        auto* rdp = page->findChild<QPushButton*>("newRdp");
        QVERIFY(rdp && rdp->isVisible());
        QTest::qWait(200);
        screenshot(&screen, "e2e-forward-rdp.png");
    }
};

// The test's own X server, so the window is real; none without Xvfb.
int main(int argc, char** argv)
{
    // The callback receives the temporary root before the tests run. It points HOME at a folder
    // inside that root and creates the folder, so whatever the program writes under HOME stays
    // inside the temporary root.
    return testing::runOnOwnXServer<TestE2ePortForward>(argc, argv, QSize(1280, 800), [](QTemporaryDir& root) {
        gRoot = &root;
        qputenv("HOME", QFile::encodeName(root.path() + "/home"));
        QDir().mkpath(root.path() + "/home");
    });
}

#include "test_e2e_port_forward.moc"
