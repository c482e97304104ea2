/*
 * Appends one event to a simulated peer's JSON journal file. The peer ID becomes the file name,
 * with every character that is not a letter or digit turned into '_'. The existing array is read,
 * the entry is stamped with the peer and the time, and the whole array is written back through
 * QSaveFile.
 */
#include "sim_peer_journal.h"

#include "core.h"

#include <QChar>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

void recordPeerEvent(Core& core, const QString& peerId, QJsonObject entry)
{
    QString safe;
    for (QChar c : peerId)
        safe += c.isLetterOrNumber() ? c : QLatin1Char('_');
    const QString path = core.stateDir() + QStringLiteral("/sim_peer_") + safe + QStringLiteral(".json");
    QJsonArray all;
    {
        QFile in(path);
        // A missing file, or text that is not a JSON array, starts a new empty array.
        if (in.open(QIODevice::ReadOnly))
            all = QJsonDocument::fromJson(in.readAll()).array();
    }
    entry.insert(QStringLiteral("peer"), peerId);
    entry.insert(QStringLiteral("at"), QDateTime::currentMSecsSinceEpoch());
    all.append(entry);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    out.commit();
}
