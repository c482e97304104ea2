// The core's events of incoming clients, chat and transfer log reach their
// models; a bad key is dropped with a debug line.
#include "chat_model.h"
#include "cm_file_model.h"
#include "fake_server_core.h"
#include "server_events.h"
#include "server_model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

QString clientText(int id)
{
    const QJsonObject o {{"id", id}, {"authorized", true}, {"is_file_transfer", false}, {"port_forward", ""}, {"name", "u"}, {"peer_id", "P"}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", true}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

class TestServerEvents : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeServerCore> core = std::make_shared<FakeServerCore>();
    std::unique_ptr<ServerModel> server;
    std::unique_ptr<ChatModel> chat;
    std::unique_ptr<CmFileModel> log;

    bool route(const QString& name, const QVariantMap& event) { return routeServerEvent(*server, *chat, *log, name, event); }

private slots:
    void init()
    {
        ServerModel::Services s;
        s.core = core;
        server = std::make_unique<ServerModel>(s, false);
        ChatModel::Services c;
        c.core = core;
        chat = std::make_unique<ChatModel>(QUuid::createUuid(), c);
        server->setChatModel(chat.get());
        chat->setServerModel(server.get());
        log = std::make_unique<CmFileModel>([] { return qint64(0); });
        log->setServerModel(server.get());
    }

    void routes()
    {
        QVERIFY(route("add_connection", {{"client", clientText(3)}}));
        QCOMPARE(server->clients.size(), size_t(1));
        QVERIFY(route("update_voice_call_state", {{"client", clientText(3)}}));
        QVERIFY(server->clients.front()->incomingVoiceCall);
        QVERIFY(route("show_elevation", {{"show", "true"}}));
        QVERIFY(server->showElevation);
        QVERIFY(route("chat_server_mode", {{"id", "3"}, {"text", "hi"}}));
        QTRY_COMPARE(chat->messages(MessageKey {"P", 3})->chatMessages.size(), 1);
        QVERIFY(route("cm_file_transfer_log", {{"log", "{\"connId\":3,\"id\":1,\"totalSize\":10}"}}));
        QCOMPARE(log->jobTable(3)->size(), size_t(1));
        QVERIFY(route("on_voice_call_waiting", {}));
        QCOMPARE(chat->voiceCallStatus.value(), VoiceCallStatus::waitingForResponse);
        QVERIFY(route("on_client_remove", {{"id", "3"}, {"close", "true"}}));
        QVERIFY(server->clients.empty());
        QVERIFY(!route("peer_info", {}));
    }

    void badKeysDropped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("event");
        QTest::newRow("chat id not a number") << "chat_server_mode" << QVariantMap {{"id", "x"}, {"text", "hi"}};
        QTest::newRow("chat from the controlling side's id") << "chat_server_mode" << QVariantMap {{"id", "-1"}, {"text", "hi"}};
        QTest::newRow("chat without id") << "chat_server_mode" << QVariantMap {{"text", "hi"}};
        QTest::newRow("log not a text") << "cm_file_transfer_log" << QVariantMap {{"log", QVariantList {1}}};
        QTest::newRow("log missing") << "cm_file_transfer_log" << QVariantMap {};
    }

    void badKeysDropped()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, event);
        QVERIFY(route(name, event));
        QTest::qWait(10);
        QVERIFY(chat->conversations().empty());
        QCOMPARE(log->jobTable(0), nullptr);
        QVERIFY(core->callsNamed("cm").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServerEvents)
#include "test_server_events.moc"
