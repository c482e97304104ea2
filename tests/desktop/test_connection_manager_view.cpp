// The connection-manager window's views over recording fakes: what a user
// sees for each client and the pointer keeping the window up.
#include "chat_model.h"
#include "cm_file_model.h"
#include "connection_card.h"
#include "connection_manager.h"
#include "connection_manager_state.h"
#include "desktop_tab.h"
#include "platform_ffi.h"
#include "server_model.h"

#include "await_task.h"

#include "../models/fake_server_core.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

QVariantMap arrival(int id, bool authorized, bool fileTransfer = false)
{
    const QJsonObject o {{"id", id}, {"authorized", authorized}, {"is_file_transfer", fileTransfer}, {"port_forward", ""}, {"name", "<b>user</b>"}, {"peer_id", "P" + QString::number(id)}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", false}};
    return {{"client", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))}};
}

struct Fixture {
    std::shared_ptr<FakeServerCore> core = std::make_shared<FakeServerCore>();
    std::shared_ptr<FakeServerWindow> window = std::make_shared<FakeServerWindow>();
    ServerModel server {[this] {
                            ServerModel::Services s;
                            s.core = core;
                            return s;
                        }(),
                        false};
    ChatModel chat {QUuid::createUuid(), {}};
    CmFileModel files;
    std::unique_ptr<ConnectionManagerState> state;
    std::unique_ptr<ConnectionManager> view;

    Fixture()
    {
        server.bindConnectionManager(window);
        server.setChatModel(&chat);
        chat.setServerModel(&server);
        ConnectionManagerState::Services s;
        s.core = core;
        state = std::make_unique<ConnectionManagerState>(server, chat, files, s);
        server.cardBuilder = [this](std::shared_ptr<Client> c) -> QWidget* { return new ConnectionCard(std::move(c), &server, state.get()); };
        state->start();
        view = std::make_unique<ConnectionManager>(&server, &chat, &files, state.get());
        view->resize(300, 490);
        view->show();
    }

    QStringList visibleButtons() const
    {
        QStringList out;
        for (const char* name : {"Accept and Elevate", "Accept", "Cancel", "Disconnect", "Close", "聊天", "键盘鼠标权限", "复制/粘贴", "关闭远程"}) {
            for (QWidget* w : view->findChildren<QWidget*>(QString::fromUtf8(name))) {
                if (w->isVisible())
                    out << QString::fromUtf8(name);
            }
        }
        return out;
    }
};

} // namespace

class TestConnectionManagerView : public QObject {
    Q_OBJECT
    QTemporaryDir state_;

private slots:
    // The views translate their labels through the core.
    void initTestCase()
    {
        QVERIFY(state_.isValid());
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(state_.path()));
        testing::await(platformFFI().init(QStringLiteral("cm")));
        QVERIFY(platformFFI().ffiBind.isBound());
    }

    void waitingUntilAClientComes()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        bool waiting = false;
        for (QLabel* l : f.view->findChildren<QLabel*>())
            waiting = waiting || (l->text() == QStringLiteral("Waiting") && l->isVisible());
        QVERIFY(waiting);
        f.server.addConnection(arrival(1, false));
        QTRY_VERIFY(f.view->tabs()->isVisible());
    }

    void cards_data()
    {
        QTest::addColumn<QString>("approveMode");
        QTest::addColumn<bool>("authorized");
        QTest::addColumn<bool>("fileTransfer");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("request") << "" << false << false << QStringList {"Accept", "Cancel", "键盘鼠标权限", "复制/粘贴", "关闭远程"};
        QTest::newRow("request, password approval") << "password" << false << false << QStringList {"Cancel", "键盘鼠标权限", "复制/粘贴", "关闭远程"};
        QTest::newRow("connected") << "" << true << false << QStringList {"Disconnect", "聊天", "键盘鼠标权限", "复制/粘贴", "关闭远程"};
        QTest::newRow("file transfer: no board") << "" << true << true << QStringList {"Disconnect"};
    }

    void cards()
    {
        QFETCH(QString, approveMode);
        QFETCH(bool, authorized);
        QFETCH(bool, fileTransfer);
        QFETCH(QStringList, buttons);
        Fixture f;
        f.server.approveMode = approveMode;
        f.server.addConnection(arrival(1, authorized, fileTransfer));
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        QTRY_COMPARE(f.visibleButtons(), buttons);
        // The name comes from the other side: shown as it is, not as markup.
        bool plain = false;
        for (QLabel* l : f.view->findChildren<QLabel*>())
            plain = plain || (l->text().contains("<b>user</b>") && l->textFormat() == Qt::PlainText);
        QVERIFY(plain);
    }

    void pointerKeepsTheWindowUp()
    {
        Fixture f;
        f.server.setCmHiddenDelay(300);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.server.addConnection(arrival(1, true));
        QVERIFY(f.server.cmHiddenTimerPending());
        QTRY_VERIFY(f.view->tabs()->isVisible());
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.view->tabs(), &move);
        QVERIFY(!f.server.cmHiddenTimerPending());
        QTest::qWait(400);
        QVERIFY(!f.window->calls.contains("minimize"));
    }

    void arrowsFromTwoClients()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.server.addConnection(arrival(1, true));
        QWidget* arrow = nullptr;
        for (QLabel* l : f.view->findChildren<QLabel*>()) {
            if (l->property("step").isValid())
                arrow = l;
        }
        QVERIFY(arrow);
        QTRY_VERIFY(!arrow->isVisible());
        f.server.addConnection(arrival(2, true));
        QTRY_VERIFY(arrow->isVisible());
    }
};

QTEST_MAIN(TestConnectionManagerView)
#include "test_connection_manager_view.moc"
