// The main family: option stores, this device, its service and servers, and
// the start-up steps.
#include "core.h"
#include "instance_bus.h"

#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

using S = Core::StoreId;

// Reads one key of the chosen store as the op's answer. The option ops in registerMainOps differ
// only in which store they pass and which argument is the key.
CoreValue getText(Core& core, S store, const QString& key)
{
    return core.store(store).text(key);
}

// A failed write throws CoreFailure with code "STORE" and the store's file path, so the UI gets an
// error instead of an empty answer. A successful write answers with an empty value.
CoreValue setText(Core& core, S store, const QString& key, const QString& value)
{
    if (!core.store(store).setText(key, value))
        throw CoreFailure {QStringLiteral("STORE"), QStringLiteral("cannot write ") + core.store(store).path()};
    return CoreValue();
}

// The service counts as stopped only when the global "stop-service" text is exactly "Y".
// main_stop_service writes "Y" and main_start_service writes an empty text, so any other value
// reads as running.
bool serviceStopped(Core& core)
{
    return core.store(S::Global).text(QStringLiteral("stop-service")) == QLatin1String("Y");
}

} // namespace

void registerMainOps(OpRegistry& r)
{
    // Option stores.
    r.add("main_get_option", [](Core& c, const Call& k) { return getText(c, S::Global, k.text(0)); });
    r.add("main_set_option", [](Core& c, const Call& k) { return setText(c, S::Global, k.text(0), k.text(1)); });
    r.add("main_get_local_option", [](Core& c, const Call& k) { return getText(c, S::Local, k.text(0)); });
    r.add("main_set_local_option", [](Core& c, const Call& k) { return setText(c, S::Local, k.text(0), k.text(1)); });
    r.add("main_get_user_default_option", [](Core& c, const Call& k) { return getText(c, S::UserDefault, k.text(0)); });
    r.add("main_set_user_default_option",
          [](Core& c, const Call& k) { return setText(c, S::UserDefault, k.text(0), k.text(1)); });
    r.add("get_local_ui_option", [](Core& c, const Call& k) { return getText(c, S::LocalUi, k.text(0)); });
    r.add("set_local_ui_option", [](Core& c, const Call& k) { return setText(c, S::LocalUi, k.text(0), k.text(1)); });
    r.add("option_synced", [](Core&, const Call&) { return CoreValue(true); });
    // The variable name is handed over as UTF-8. An unset variable answers with an empty text.
    r.add("main_get_env", [](Core&, const Call& k) { return CoreValue(qEnvironmentVariable(k.text(0).toUtf8().constData())); });

    // This device.
    r.add("main_get_my_id", [](Core& c, const Call&) { return CoreValue(c.deviceId()); });
    r.add("main_get_uuid", [](Core& c, const Call&) { return CoreValue(c.deviceUuid()); });
    r.add("main_get_app_name", [](Core&, const Call&) { return CoreValue("Vantiro"); });
    r.add("main_get_home_dir", [](Core&, const Call&) { return CoreValue(QDir::homePath()); });
    // Starts from the platform's movies folder, or home + "/Videos" when Qt reports none, and then
    // adds a "Vantiro" folder. For example, a movies folder of /home/u/Movies gives
    // /home/u/Movies/Vantiro.
    r.add("main_default_video_save_directory", [](Core&, const Call&) {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        if (dir.isEmpty())
            dir = QDir::homePath() + QStringLiteral("/Videos");
        return CoreValue(dir + QStringLiteral("/Vantiro"));
    });
    // The permanent password lives in the Device store under its own key, so writing it goes
    // through setText and fails with the same "STORE" error.
    r.add("main_get_permanent_password",
          [](Core& c, const Call&) { return getText(c, S::Device, QStringLiteral("permanent_password")); });
    r.add("main_set_permanent_password",
          [](Core& c, const Call& k) { return setText(c, S::Device, QStringLiteral("permanent_password"), k.text(0)); });
    r.add("main_get_temporary_password", [](Core& c, const Call&) { return CoreValue(c.temporaryPassword()); });
    // Answers with nothing; the UI reads the renewed password back through
    // main_get_temporary_password.
    r.add("main_update_temporary_password", [](Core& c, const Call&) {
        c.renewTemporaryPassword();
        return CoreValue();
    });

    // Service and servers.
    r.add("main_start_service", [](Core& c, const Call&) { return setText(c, S::Global, QStringLiteral("stop-service"), {}); });
    r.add("main_stop_service",
          [](Core& c, const Call&) { return setText(c, S::Global, QStringLiteral("stop-service"), QStringLiteral("Y")); });
    r.add("main_get_connect_status", [](Core& c, const Call&) {
        // A test may script the status: {"sim":"connect_status","status":n}
        // on the bus, or TESSARO_SIM_CONNECT_STATUS from the start.
        int num = serviceStopped(c) ? -1 : 1;
        // num starts at -1 when the service is stopped and 1 otherwise, and a scripted integer
        // replaces it.
        bool ok = false;
        // A "sim_connect_status" entry in the runtime map wins, and the environment variable is
        // only the fallback. For example, a runtime value of "0" gives status_num 0 even with the
        // service stopped, while "abc" fails toInt and keeps -1 or 1.
        const QString scripted = c.runtime().value(QStringLiteral("sim_connect_status"), qEnvironmentVariable("TESSARO_SIM_CONNECT_STATUS"));
        const int n = scripted.toInt(&ok);
        if (ok)
            num = n;
        const QJsonObject status {{QStringLiteral("status_num"), num}};
        // The answer is compact JSON text such as {"status_num":1}.
        return CoreValue(QString::fromUtf8(QJsonDocument(status).toJson(QJsonDocument::Compact)));
    });
    r.add("main_is_using_public_server", [](Core& c, const Call&) {
        // Answers true exactly when no custom rendezvous server is stored.
        return CoreValue(c.store(S::Global).text(QStringLiteral("custom-rendezvous-server")).isEmpty());
    });
    r.add("main_get_api_server", [](Core& c, const Call&) { return getText(c, S::Global, QStringLiteral("api-server")); });
    r.add("main_test_if_valid_server", [](Core& c, const Call& k) {
        // A scripted answer in the runtime map replaces the whole check, even when it is an empty
        // text.
        if (c.runtime().contains(QStringLiteral("sim_server_check")))
            return CoreValue(c.runtime().value(QStringLiteral("sim_server_check")));
        // host, host:port or [v6]:port; empty means the default server.
        static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:]+\\](:[0-9]{1,5})?$"));
        // The server text is trimmed first, and an empty answer means valid. For example,
        // "host.example:21116" matches the first pattern and "[::1]:80" matches the second, while
        // "a b" gives "Invalid server".
        const QString server = k.text(0).trimmed();
        if (server.isEmpty() || valid.match(server).hasMatch())
            return CoreValue(QString());
        return CoreValue("Invalid server");
    });

    // Start-up.
    r.add("main_device_id", [](Core& c, const Call& k) {
        // The start-up ops only store their argument in the runtime map under their own key, and
        // each answers with nothing.
        c.runtime().insert(QStringLiteral("device_id"), k.text(0));
        return CoreValue();
    });
    r.add("main_device_name", [](Core& c, const Call& k) {
        c.runtime().insert(QStringLiteral("device_name"), k.text(0));
        return CoreValue();
    });
    r.add("main_set_home_dir", [](Core& c, const Call& k) {
        c.runtime().insert(QStringLiteral("home_dir"), k.text(0));
        return CoreValue();
    });
    r.add("main_init", [](Core& c, const Call& k) {
        c.runtime().insert(QStringLiteral("app_dir"), k.text(0));
        return CoreValue();
    });
    r.add("start_global_event_stream", [](Core& c, const Call& k) {
        // The stream's port and name are kept in the core's list, then the instance bus is joined
        // with the state folder and that same name.
        c.globalStreams().push_back(Core::GlobalStream {k.port, k.text(0)});
        c.bus().join(c.stateDir(), k.text(0));
        return CoreValue();
    });
    // The main window's theme reaches every other instance as "theme".
    r.add("main_change_theme", [](Core& c, const Call& k) {
        // The "dark" field carries the argument as given text; it is not parsed into a boolean.
        const QJsonObject event {{QStringLiteral("name"), QStringLiteral("theme")}, {QStringLiteral("dark"), k.text(0)}};
        c.bus().broadcast(QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact)));
        return CoreValue();
    });
    // A link that an instance leaves to the core goes to one main instance.
    r.add("send_url_scheme", [](Core& c, const Call& k) {
        const QJsonObject event {{QStringLiteral("name"), QStringLiteral("on_url_scheme_received")},
                                 {QStringLiteral("url"), k.text(0)}};
        const QString text = QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
        // The event is first posted to local streams named "main". Only when none took it (a count
        // of 0) does it go out on the bus to "main", so the link is not delivered both ways.
        if (c.postGlobalEventText(text, QStringLiteral("main")) == 0)
            c.bus().broadcast(text, QStringLiteral("main"), true);
        return CoreValue();
    });
    // The mouse time is when a peer last drove this computer's pointer. No
    // peer is ever at the controls of the stand-in, so it is always 0 and the
    // UI never covers an area against remote input.
    r.add("main_check_mouse_time", [](Core&, const Call&) { return CoreValue(); });
    // Always answers 0.0 as a number, matching the comment above.
    r.add("main_get_mouse_time", [](Core&, const Call&) { return CoreValue(0.0); });
}
