#pragma once

#include "observable.h"

#include <QJsonObject>
#include <QString>

#include <memory>

enum class ClientType { remote,
                        file,
                        portForward };

// One incoming connection as the core reports it. Views hold the record
// itself (shared), so a change the server model makes shows at their next
// rebuild.
class ShownTexts;

class Client {
public:
    int id = 0;
    bool authorized = false;
    bool isFileTransfer = false;
    QString portForward;
    QString name;
    QString peerId;
    bool keyboard = false;
    bool clipboard = false;
    bool audio = false;
    bool file = false;
    bool restart = false;
    bool recording = false;
    bool disconnected = false;
    bool fromSwitch = false;
    bool inVoiceCall = false;
    bool incomingVoiceCall = false;
    rx::RxInt unreadChatCount {0};
    // Arrived while the user was typing to another client, and not chosen
    // since: its tab says so until the user chooses it (not in JSON).
    bool unseen = false;

    ClientType type_() const;

    // Needs all sixteen keys with their types (an integer "id", texts for
    // "port_forward", "name" and "peer_id", bools for the rest); otherwise
    // null with the reason in *error. The texts are kept as outsideLine
    // makes them: bounded, on one line, their controls shown; through
    // `shown` when given, so that a text seen before is not decided again.
    static std::shared_ptr<Client> fromJson(const QJsonObject& json, QString* error, ShownTexts* shown = nullptr);
    // Decodes the JSON text of one client.
    static std::shared_ptr<Client> fromJsonText(const QString& text, QString* error, ShownTexts* shown = nullptr);
    // The core's writer form: "is_start" for the authorized flag, no
    // voice-call flags.
    QJsonObject toJson() const;
};
