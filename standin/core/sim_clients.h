#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class Core;

// Simulated incoming clients of the connection-manager instance: the list
// behind the cm operations, the events the real core would send about them
// and a chat echo. Driven by control messages on the instance bus
// ({"sim": "add_client", ...}); every change is written to sim_clients.json
// in the state folder, so a test in another process can watch what the UI
// asked for. Guarded by the core's mutex.
class SimClients {
public:
    explicit SimClients(Core& core) :
        core_(core) { }

    // A bus message with a "sim" command is handled here and not posted as
    // an event; false for anything else.
    bool handleControl(const QString& json);

    QString clientsState();
    int count();
    void loginRes(int id, bool accept);
    void closeConnection(int id);
    void removeDisconnected(int id);
    void switchPermission(int id, const QString& name, bool enabled);
    void switchBack(int id);
    void elevate(int id);
    void voiceCall(int id, bool accept);
    void closeVoiceCall(int id);
    void sendChat(int id, const QString& text);
    void sessionChat(const QString& sessionKey, const QString& text);
    double clickTime();
    bool canElevate();

private:
    int indexOf(int id) const;
    void record(const QString& what);
    void save();
    void post(const QJsonObject& event);
    static QJsonObject normalised(const QJsonObject& client);

    Core& core_;
    QJsonArray clients_;
    QStringList journal_;
    // When remote input last moved the pointer, in ms since the epoch.
    double remoteInputMs_ = 0;
    bool canElevate_ = false;
};
