#pragma once

#include <QString>
#include <QVariantMap>

class ChatModel;
class CmFileModel;
class ServerModel;

// Hands an event of the incoming-connection, chat and transfer-log kind to
// the session's server and chat models; transfer-log reports go to the log
// of the instance's global aggregate. False when the event is none of
// these, so the caller can try others.
bool routeServerEvent(ServerModel& server, ChatModel& chat, CmFileModel& globalLog, const QString& name, const QVariantMap& event);
