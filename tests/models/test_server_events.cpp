// The core's events of incoming clients, chat and transfer log reach their
// models through the connection manager's dispatcher (the rows of the
// session's event table that are theirs); a bad key is dropped with a debug
// line.
#include "bridge_session_core_port.h"
#include "chat_model.h"
#include "cm_file_model.h"
#include "fake_server_core.h"
#include "ffi.h"
#include "ffi_model.h"
#include "server_model.h"
#include "shared_registry.h"

#include "await_task.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// Builds the compact JSON text of one client with the given id, in the form that add_connection
// and update_voice_call_state carry. The peer id "P" and the incoming voice-call flag set to true
// let the tests check the chat key and the call state.
QString clientText(int id)
{
    const QJsonObject o {{"id", id}, {"authorized", true}, {"is_file_transfer", false}, {"port_forward", ""}, {"name", "u"}, {"peer_id", "P"}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", true}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Texts caught by captureDebug during one route call; route clears it before each dispatch.
QStringList gDebug;

// Message handler used by route: it keeps the text of every message, whatever its type or context.
void captureDebug(QtMsgType, const QMessageLogContext&, const QString& text)
{
    gDebug << text;
}

} // namespace

class TestServerEvents : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeServerCore> core = std::make_shared<FakeServerCore>();
    // Made anew in init through the shared registry and dropped in cleanup.
    std::shared_ptr<FFI> ffi;
    ServerModel* server = nullptr;
    ChatModel* chat = nullptr;
    CmFileModel* log = nullptr;
    // The listener taken from the FFI's own model; each call takes one event map and returns a
    // task, which route awaits.
    FfiModel::Dispatcher dispatch;

    // True when the dispatcher took the event, false when it names one
    // that is not the connection manager's.
    bool route(const QString& name, QVariantMap event)
    {
        // The dispatcher reads the event's name from the map itself, so the name is put into the
        // payload before the call.
        event.insert("name", name);
        gDebug.clear();
        // The handler is swapped only around the dispatch, so debug lines from other steps do not
        // count, and the previous handler is put back afterwards.
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        testing::await(dispatch(event));
        qInstallMessageHandler(previous);
        // Only a line starting with "Unknown event name: " marks a refused event; any other debug
        // output, such as a line about a dropped bad key, still counts as routed.
        return gDebug.filter(QRegularExpression("^Unknown event name: ")).isEmpty();
    }

private slots:
    void init()
    {
        // Clearing the registry first gives each test a fresh FFI, with no models left over from
        // the previous test.
        rx::SharedRegistry::instance().clear();
        // The window's own FFI: the transfer log is its.
        ffi = rx::SharedRegistry::instance().put<FFI>(FFI::create(bridgeSessionPorts()));
        ServerModel::Services s;
        s.core = core;
        ffi->serverModel = std::make_unique<ServerModel>(s, false);
        ChatModel::Services c;
        c.core = core;
        ffi->chatModel = std::make_unique<ChatModel>(QUuid::createUuid(), c);
        // The transfer log gets a clock that always returns zero.
        ffi->cmFileModel = std::make_unique<CmFileModel>([] { return qint64(0); });
        server = ffi->serverModel.get();
        chat = ffi->chatModel.get();
        log = ffi->cmFileModel.get();
        // The three models are linked to one another before the listener is taken, so every event
        // routed below meets fully wired models.
        server->setChatModel(chat);
        chat->setServerModel(server);
        log->setServerModel(server);
        dispatch = ffi->ffiModel->startIncomingEventListener();
    }

    void cleanup()
    {
        // The dispatcher is dropped before the FFI it came from, and the registry is cleared last.
        dispatch = nullptr;
        ffi.reset();
        rx::SharedRegistry::instance().clear();
    }

    void routes()
    {
        // Client 3 is added here, and each later step in this test acts on this one entry.
        QVERIFY(route("add_connection", {{"client", clientText(3)}}));
        QCOMPARE(server->clients.size(), size_t(1));
        // Sent again for the same client, the voice-call flag ends up on the front entry of the
        // list.
        QVERIFY(route("update_voice_call_state", {{"client", clientText(3)}}));
        QVERIFY(server->clients.front()->incomingVoiceCall);
        QVERIFY(route("show_elevation", {{"show", "true"}}));
        QVERIFY(server->showElevation);
        // The id arrives as the text "3"; with the client's peer id "P" it forms the key
        // MessageKey {"P", 3}. QTRY_COMPARE retries, so the message may land after the awaited
        // dispatch.
        QVERIFY(route("chat_server_mode", {{"id", "3"}, {"text", "hi"}}));
        QTRY_COMPARE(chat->messages(MessageKey {"P", 3})->chatMessages.size(), 1);
        // The log is itself JSON text, and its connId of 3 selects the job table checked next.
        QVERIFY(route("cm_file_transfer_log", {{"log", "{\"connId\":3,\"id\":1,\"totalSize\":10}"}}));
        QCOMPARE(log->jobTable(3)->size(), size_t(1));
        QVERIFY(route("on_voice_call_waiting", {}));
        QCOMPARE(chat->voiceCallStatus.value(), VoiceCallStatus::waitingForResponse);
        // Removing client 3 empties the list that was built at the start of this test.
        QVERIFY(route("on_client_remove", {{"id", "3"}, {"close", "true"}}));
        QVERIFY(server->clients.empty());
        // A session's own events are not the connection manager's.
        QVERIFY(!route("peer_info", {}));
        QVERIFY(!route("msgbox", {{"type", "error"}, {"title", "t"}, {"text", "x"}}));
    }

    // Every row the connection manager takes is a row of the one table.
    void incomingRowsAreTheTablesRows()
    {
        // Collects the names of the rows flagged as incoming, sorted so the check does not depend
        // on the table's order.
        QStringList incoming;
        for (const auto& r : FfiModel::routes())
            if (r.incoming)
                incoming << QString::fromLatin1(r.name);
        incoming.sort();
        QCOMPARE(incoming, (QStringList {"add_connection", "chat_client_mode", "chat_server_mode", "cm_file_transfer_log", "on_client_remove", "on_voice_call_closed", "on_voice_call_incoming", "on_voice_call_started", "on_voice_call_waiting", "show_elevation", "update_voice_call_state"}));
    }

    void badKeysDropped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("event");
        // The rows cover a chat id that is not a number, an id of -1, a missing id, a log that is
        // not text and a missing log.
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
        // A bad key still comes with a known event name, so route reports true; the drop shows
        // only in the checks that follow.
        QVERIFY(route(name, event));
        // The short wait gives any asynchronous handling a chance to run before checking that
        // nothing was stored.
        QTest::qWait(10);
        QVERIFY(chat->conversations().empty());
        // jobTable returns null for id 0, so no job table was created there.
        QCOMPARE(log->jobTable(0), nullptr);
        // None of the bad events led to a call named "cm" on the core.
        QVERIFY(core->callsNamed("cm").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestServerEvents)
#include "test_server_events.moc"
