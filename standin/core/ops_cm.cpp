// The connection-manager family: the simulated incoming clients.
#include "core.h"
#include "sim_clients.h"

// Each handler forwards to the core's simulated clients: argument 0 is the client number as an
// int, and later arguments are flags or texts in order. Handlers that only act answer the default
// value.
void registerCmOps(OpRegistry& r)
{
    r.add("cm_get_clients_state", [](Core& c, const Call&) { return CoreValue(c.simClients().clientsState()); });
    r.add("cm_check_clients_length", [](Core& c, const Call& k) {
        const int n = c.simClients().count();
        // A matching count answers the default value, and any other count answers a text with the
        // real one: asked for 2 while 3 clients exist, it gives "clients: 3".
        return k.number(0) == n ? CoreValue() : CoreValue(QStringLiteral("clients: %1").arg(n));
    });
    r.add("cm_get_clients_length", [](Core& c, const Call&) { return CoreValue(qint64(c.simClients().count())); });
    r.add("cm_login_res", [](Core& c, const Call& k) {
        c.simClients().loginRes(int(k.number(0)), k.flag(1));
        return CoreValue();
    });
    r.add("cm_close_connection", [](Core& c, const Call& k) {
        c.simClients().closeConnection(int(k.number(0)));
        return CoreValue();
    });
    r.add("cm_remove_disconnected_connection", [](Core& c, const Call& k) {
        c.simClients().removeDisconnected(int(k.number(0)));
        return CoreValue();
    });
    r.add("cm_switch_permission", [](Core& c, const Call& k) {
        c.simClients().switchPermission(int(k.number(0)), k.text(1), k.flag(2));
        return CoreValue();
    });
    r.add("cm_switch_back", [](Core& c, const Call& k) {
        c.simClients().switchBack(int(k.number(0)));
        return CoreValue();
    });
    r.add("cm_elevate_portable", [](Core& c, const Call& k) {
        c.simClients().elevate(int(k.number(0)));
        return CoreValue();
    });
    r.add("cm_handle_incoming_voice_call", [](Core& c, const Call& k) {
        c.simClients().voiceCall(int(k.number(0)), k.flag(1));
        return CoreValue();
    });
    r.add("cm_close_voice_call", [](Core& c, const Call& k) {
        c.simClients().closeVoiceCall(int(k.number(0)));
        return CoreValue();
    });
    r.add("cm_send_chat", [](Core& c, const Call& k) {
        c.simClients().sendChat(int(k.number(0)), k.text(1));
        return CoreValue();
    });
    r.add("cm_can_elevate", [](Core& c, const Call&) { return CoreValue(c.simClients().canElevate()); });
    // The guard compares a click with the last pointer move by remote input,
    // which the control message "remote_input" sets.
    r.add("cm_check_click_time", [](Core&, const Call&) { return CoreValue(); });
    // The time the "remote_input" control message last set, per the note above.
    r.add("cm_get_click_time", [](Core& c, const Call&) { return CoreValue(c.simClients().clickTime()); });
}
