#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>

// What a device is named by: its user, its host and its note name.
struct StoredNames {
    QString username;
    QString hostname;
    QString alias;
};

inline void writeJsonFile(const QString& path, const QJsonObject& content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    f.write(QJsonDocument(content).toJson(QJsonDocument::Compact));
}

// The peers and recent stores in `dir` of `count` devices, the ids
// 100000000 and up, each named as `names` says for its index and id.
inline void writeStores(const QString& dir, int count, const std::function<StoredNames(int, const QString&)>& names)
{
    QJsonObject peers;
    QJsonArray recent;
    for (int i = 0; i < count; ++i) {
        const QString id = QString::number(100000000 + i);
        const StoredNames n = names(i, id);
        peers.insert(id, QJsonObject {{"hash", QString()}, {"info", QJsonObject {{"username", n.username}, {"hostname", n.hostname}, {"platform", "Windows"}}}, {"options", QJsonObject {{"alias", n.alias}}}});
        recent.append(id);
    }
    writeJsonFile(dir + "/peers.json", peers);
    writeJsonFile(dir + "/recent.json", QJsonObject {{"recent", recent}});
}

// A device's info as it comes in from the peer (what the core keeps of it).
inline QByteArray cameInInfo(const QString& id, const StoredNames& n)
{
    return QJsonDocument(QJsonObject {{"id", id}, {"username", n.username}, {"hostname", n.hostname}, {"platform", "Windows"}, {"alias", n.alias}}).toJson(QJsonDocument::Compact);
}

// Only warnings and worse are printed.
inline void printWarningsOnly()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
}
