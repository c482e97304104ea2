/*
 * Simulates the clients connected to this machine as the connection-manager window sees them: a
 * JSON list of client objects, changed by a test's control messages and by the manager's own
 * calls. handleControl parses the message and first offers it to the simulated peer and the
 * address book. It then updates the list under the core's mutex and posts the matching event to
 * the "cm" global streams. Each change rewrites sim_clients.json in the state directory with the
 * list and a journal of the manager's calls. indexOf, record, save and post take no lock and are
 * called with it held.
 */
#include "sim_clients.h"

#include "sim_address_book.h"
#include "sim_peer.h"

#include "core.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

void seedRecentPeer(Core& core, const QJsonObject& seed);

namespace {

// Events carry clients and logs as compact JSON text. Any value that is not an array, a missing
// one included, is read as an empty object and gives "{}".
QString compact(const QJsonValue& v)
{
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

// The boolean fields every client sent to the UI carries.
const char* const kFlags[] = {"authorized", "is_file_transfer", "keyboard", "clipboard", "audio", "file", "restart",
                              "recording", "disconnected", "from_switch", "in_voice_call", "incoming_voice_call"};

} // namespace

QJsonObject SimClients::normalised(const QJsonObject& client)
{
    // Every key the UI needs, with defaults for those the test left out.
    QJsonObject c = client;
    // The command key is dropped, so the UI sees only client fields.
    c.remove(QStringLiteral("sim"));
    if (!c.contains(QStringLiteral("name")))
        c[QStringLiteral("name")] = QStringLiteral("Guest");
    if (!c.contains(QStringLiteral("peer_id")))
        c[QStringLiteral("peer_id")] = QStringLiteral("987654321");
    if (!c.contains(QStringLiteral("port_forward")))
        c[QStringLiteral("port_forward")] = QString();
    // A missing flag defaults to false, except keyboard and clipboard, which default to true:
    // {"sim":"add_client","id":3} gets keyboard true and audio false.
    for (const char* f : kFlags) {
        const QString key = QString::fromLatin1(f);
        if (!c.contains(key))
            c[key] = key == QLatin1String("keyboard") || key == QLatin1String("clipboard");
    }
    return c;
}

// Linear search on the "id" field. A client without one reads as id 0, and among duplicate ids the
// first wins; -1 when none matches.
int SimClients::indexOf(int id) const
{
    for (int i = 0; i < clients_.size(); ++i) {
        if (clients_[i].toObject().value(QStringLiteral("id")).toInt() == id)
            return i;
    }
    return -1;
}

// Every caller holds the core's mutex, so journal entries keep the order of the calls.
void SimClients::record(const QString& what)
{
    journal_ << what;
    save();
}

void SimClients::save()
{
    // QSaveFile replaces the target only on commit, so a reader never sees half a state. A file
    // that cannot be opened leaves the old state on disk and the change only in memory.
    QSaveFile file(core_.stateDir() + QStringLiteral("/sim_clients.json"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    const QJsonObject state {{QStringLiteral("clients"), clients_}, {QStringLiteral("calls"), QJsonArray::fromStringList(journal_)}};
    file.write(QJsonDocument(state).toJson());
    file.commit();
}

void SimClients::post(const QJsonObject& event)
{
    core_.postGlobalEvent(event, QStringLiteral("cm"));
}

bool SimClients::handleControl(const QString& json)
{
    // Malformed JSON or a non-object yields an empty object with no "sim" key, so the message is
    // answered false.
    const QJsonObject msg = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString cmd = msg.value(QStringLiteral("sim")).toString();
    if (cmd.isEmpty())
        return false;
    // These two handlers run before the lock is taken, and a command either one knows never
    // reaches the client list.
    if (SimPeer::handleControl(core_, msg) || SimAddressBook::handleControl(core_, msg))
        return true;
    std::lock_guard lock(core_.mutex());
    // A missing id reads as 0. The client is looked up once, before any branch changes the list.
    const int id = msg.value(QStringLiteral("id")).toInt();
    const int i = indexOf(id);
    if (cmd == QLatin1String("add_client")) {
        const QJsonObject c = normalised(msg);
        // An id already listed is replaced whole in its place; fields are not merged.
        if (i >= 0)
            clients_[i] = c;
        else
            clients_.append(c);
        save();
        post({{QStringLiteral("name"), QStringLiteral("add_connection")}, {QStringLiteral("client"), compact(c)}});
    } else if (cmd == QLatin1String("remove_client")) {
        // Without "close", close counts as true and the client is removed. With false it stays,
        // marked disconnected, until removeDisconnected drops it. An unknown id changes nothing,
        // yet the state is saved and the event posted.
        const bool close = msg.value(QStringLiteral("close")).toBool(true);
        if (i >= 0) {
            if (close) {
                clients_.removeAt(i);
            } else {
                QJsonObject c = clients_[i].toObject();
                c[QStringLiteral("disconnected")] = true;
                clients_[i] = c;
            }
        }
        save();
        // "silent": the core drops the client without telling the UI, which
        // finds out at its next client-list check.
        if (!msg.value(QStringLiteral("silent")).toBool()) {
            post({{QStringLiteral("name"), QStringLiteral("on_client_remove")},
                  {QStringLiteral("id"), QString::number(id)},
                  {QStringLiteral("close"), close ? QStringLiteral("true") : QStringLiteral("false")}});
        }
    } else if (cmd == QLatin1String("voice_call")) {
        // A call for an unknown client counts as handled, with nothing saved or posted.
        if (i < 0)
            return true;
        QJsonObject c = clients_[i].toObject();
        c[QStringLiteral("incoming_voice_call")] = msg.value(QStringLiteral("incoming")).toBool();
        c[QStringLiteral("in_voice_call")] = msg.value(QStringLiteral("in_call")).toBool();
        clients_[i] = c;
        save();
        post({{QStringLiteral("name"), QStringLiteral("update_voice_call_state")}, {QStringLiteral("client"), compact(c)}});
    } else if (cmd == QLatin1String("show_elevation")) {
        post({{QStringLiteral("name"), QStringLiteral("show_elevation")},
              {QStringLiteral("show"), msg.value(QStringLiteral("show")).toBool() ? QStringLiteral("true") : QStringLiteral("false")}});
    } else if (cmd == QLatin1String("chat")) {
        post({{QStringLiteral("name"), QStringLiteral("chat_server_mode")},
              {QStringLiteral("id"), QString::number(id)},
              {QStringLiteral("text"), msg.value(QStringLiteral("text")).toString()}});
    } else if (cmd == QLatin1String("transfer_log")) {
        post({{QStringLiteral("name"), QStringLiteral("cm_file_transfer_log")}, {QStringLiteral("log"), compact(msg.value(QStringLiteral("log")))}});
    } else if (cmd == QLatin1String("connect_status")) {
        // What main_get_connect_status answers from now on; null goes back
        // to the service's own state.
        const QJsonValue status = msg.value(QStringLiteral("status"));
        // Only a number is kept, as its integer text (1 becomes "1"). A string or any other type
        // clears the override as null does.
        if (status.isDouble())
            core_.runtime().insert(QStringLiteral("sim_connect_status"), QString::number(status.toInt()));
        else
            core_.runtime().remove(QStringLiteral("sim_connect_status"));
    } else if (cmd == QLatin1String("server_check")) {
        // What main_test_if_valid_server answers from now on (a text is a
        // rejection); null goes back to the built-in check.
        const QJsonValue answer = msg.value(QStringLiteral("answer"));
        // Any value that is not a string clears the override.
        if (answer.isString())
            core_.runtime().insert(QStringLiteral("sim_server_check"), answer.toString());
        else
            core_.runtime().remove(QStringLiteral("sim_server_check"));
    } else if (cmd == QLatin1String("recent_peer")) {
        // {"sim":"recent_peer","id":..,"hostname":..,"platform":..,"alias":..,"online":..}
        seedRecentPeer(core_, msg);
    } else if (cmd == QLatin1String("can_elevate")) {
        canElevate_ = msg.value(QStringLiteral("can")).toBool();
    } else if (cmd == QLatin1String("remote_input")) {
        // Stored as the epoch milliseconds of the input: now minus "ago_ms", so 1500 gives
        // now−1500, and a missing ago_ms means now.
        remoteInputMs_ = double(QDateTime::currentMSecsSinceEpoch() - msg.value(QStringLiteral("ago_ms")).toInt());
    }
    // Any command that reaches here counts as handled, an unknown one included.
    return true;
}

QString SimClients::clientsState()
{
    std::lock_guard lock(core_.mutex());
    return compact(clients_);
}

int SimClients::count()
{
    std::lock_guard lock(core_.mutex());
    return clients_.size();
}

// Accepting marks the client authorized and refusing removes it. The call is journalled even for
// an unknown id, and no event is posted.
void SimClients::loginRes(int id, bool accept)
{
    std::lock_guard lock(core_.mutex());
    const int i = indexOf(id);
    if (i >= 0) {
        if (accept) {
            QJsonObject c = clients_[i].toObject();
            c[QStringLiteral("authorized")] = true;
            clients_[i] = c;
        } else {
            clients_.removeAt(i);
        }
    }
    record(QStringLiteral("cm_login_res %1 %2").arg(id).arg(accept ? "true" : "false"));
}

// The call is journalled for any id, but on_client_remove is posted only for a client that was
// listed.
void SimClients::closeConnection(int id)
{
    std::lock_guard lock(core_.mutex());
    const int i = indexOf(id);
    if (i >= 0)
        clients_.removeAt(i);
    record(QStringLiteral("cm_close_connection %1").arg(id));
    if (i >= 0) {
        post({{QStringLiteral("name"), QStringLiteral("on_client_remove")},
              {QStringLiteral("id"), QString::number(id)},
              {QStringLiteral("close"), QStringLiteral("true")}});
    }
}

// Only a client already marked disconnected is removed; a live client with that id stays.
void SimClients::removeDisconnected(int id)
{
    std::lock_guard lock(core_.mutex());
    const int i = indexOf(id);
    if (i >= 0 && clients_[i].toObject().value(QStringLiteral("disconnected")).toBool())
        clients_.removeAt(i);
    record(QStringLiteral("cm_remove_disconnected_connection %1").arg(id));
}

// name is taken as given: an unknown field name is added to the client as a new field.
void SimClients::switchPermission(int id, const QString& name, bool enabled)
{
    std::lock_guard lock(core_.mutex());
    const int i = indexOf(id);
    if (i >= 0) {
        QJsonObject c = clients_[i].toObject();
        c[name] = enabled;
        clients_[i] = c;
    }
    record(QStringLiteral("cm_switch_permission %1 %2 %3").arg(id).arg(name, enabled ? "true" : "false"));
}

void SimClients::switchBack(int id)
{
    std::lock_guard lock(core_.mutex());
    record(QStringLiteral("cm_switch_back %1").arg(id));
}

void SimClients::elevate(int id)
{
    std::lock_guard lock(core_.mutex());
    record(QStringLiteral("cm_elevate_portable %1").arg(id));
}

// incoming_voice_call is cleared and in_voice_call follows accept. The UI hears of this only for a
// known client.
void SimClients::voiceCall(int id, bool accept)
{
    std::lock_guard lock(core_.mutex());
    const int i = indexOf(id);
    if (i >= 0) {
        QJsonObject c = clients_[i].toObject();
        c[QStringLiteral("incoming_voice_call")] = false;
        c[QStringLiteral("in_voice_call")] = accept;
        clients_[i] = c;
        post({{QStringLiteral("name"), QStringLiteral("update_voice_call_state")}, {QStringLiteral("client"), compact(c)}});
    }
    record(QStringLiteral("cm_handle_incoming_voice_call %1 %2").arg(id).arg(accept ? "true" : "false"));
}

void SimClients::closeVoiceCall(int id)
{
    std::lock_guard lock(core_.mutex());
    const int i = indexOf(id);
    if (i >= 0) {
        QJsonObject c = clients_[i].toObject();
        c[QStringLiteral("in_voice_call")] = false;
        clients_[i] = c;
        post({{QStringLiteral("name"), QStringLiteral("update_voice_call_state")}, {QStringLiteral("client"), compact(c)}});
    }
    record(QStringLiteral("cm_close_voice_call %1").arg(id));
}

// The text is journalled even for an unknown id. Only a known client echoes it back as a
// chat_server_mode event.
void SimClients::sendChat(int id, const QString& text)
{
    std::lock_guard lock(core_.mutex());
    record(QStringLiteral("cm_send_chat %1 %2").arg(id).arg(text));
    // The client answers in kind.
    if (indexOf(id) >= 0) {
        post({{QStringLiteral("name"), QStringLiteral("chat_server_mode")},
              {QStringLiteral("id"), QString::number(id)},
              {QStringLiteral("text"), QStringLiteral("echo: ") + text}});
    }
}

// A remote session's chat is echoed on that session's own stream as the success reply [0, event],
// not on the global streams. A session without a stream port drops it.
void SimClients::sessionChat(const QString& sessionKey, const QString& text)
{
    std::lock_guard lock(core_.mutex());
    Core::Session* s = core_.session(sessionKey);
    if (!s || !s->streamPort)
        return;
    const QJsonObject event {{QStringLiteral("name"), QStringLiteral("chat_client_mode")}, {QStringLiteral("text"), QStringLiteral("echo: ") + text}};
    core_.postSuccess(s->streamPort, CoreValue(std::vector<CoreValue> {qint64(0), compact(event)}));
}

// Answers the time set by the last remote_input command.
double SimClients::clickTime()
{
    std::lock_guard lock(core_.mutex());
    return remoteInputMs_;
}

bool SimClients::canElevate()
{
    std::lock_guard lock(core_.mutex());
    return canElevate_;
}
