/*
 * Routes one named core event to the server model, the chat model or the global transfer log. It
 * returns true whenever the name is one of its own, even when the event is then dropped for a bad
 * id, so the caller stops looking. An unknown name returns false with nothing done.
 */
#include "server_events.h"

#include "chat_model.h"
#include "cm_file_model.h"
#include "detached_task.h"
#include "server_model.h"

#include <QtDebug>

namespace {

// A missing or null value yields empty text.
QString textOf(const QVariantMap& event, const char* key)
{
    const QVariant v = event.value(QLatin1String(key));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

bool routeServerEvent(ServerModel& server, ChatModel& chat, CmFileModel& globalLog, const QString& name, const QVariantMap& event)
{
    if (name == QLatin1String("add_connection")) {
        server.addConnection(event);
    } else if (name == QLatin1String("on_client_remove")) {
        server.onClientRemove(event);
    } else if (name == QLatin1String("update_voice_call_state")) {
        server.updateVoiceCallState(event);
    } else if (name == QLatin1String("show_elevation")) {
        // Only the exact text "true" shows elevation; anything else hides it.
        server.setShowElevation(textOf(event, "show") == QLatin1String("true"));
    } else if (name == QLatin1String("chat_client_mode")) {
        // clientModeID marks the controlling side's own conversation.
        runDetached(chat.receive(clientModeID, textOf(event, "text")), QStringLiteral("chat receive"));
    } else if (name == QLatin1String("chat_server_mode")) {
        // A non-numeric or missing id fails the parse and is dropped below.
        bool ok = false;
        const int id = textOf(event, "id").toInt(&ok);
        // The controlling side's id cannot come from a client.
        if (!ok || id == clientModeID) {
            qDebug().noquote() << QStringLiteral("chat_server_mode with a bad id dropped: ") + textOf(event, "id");
            return true;
        }
        runDetached(chat.receive(id, textOf(event, "text")), QStringLiteral("chat receive"));
    } else if (name == QLatin1String("on_voice_call_waiting")) {
        chat.onVoiceCallWaiting();
    } else if (name == QLatin1String("on_voice_call_started")) {
        chat.onVoiceCallStarted();
    } else if (name == QLatin1String("on_voice_call_closed")) {
        chat.onVoiceCallClosed();
    } else if (name == QLatin1String("on_voice_call_incoming")) {
        chat.onVoiceCallIncoming();
    } else if (name == QLatin1String("cm_file_transfer_log")) {
        // The raw value is passed on, and that overload drops anything that is not text.
        globalLog.onFileTransferLog(event.value(QStringLiteral("log")));
    } else {
        return false;
    }
    return true;
}
