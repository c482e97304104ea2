// What a remote-desktop window asks of its session's peer besides input:
// display switches, lock, Ctrl+Alt+Del, restart and screen recording. The
// simulated peer answers and writes each request into its journal.
#include "core.h"
#include "sim_peer.h"
#include "sim_peer_journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

Core::Session* sessionFor(Core& core, const Call& k)
{
    return core.session(k.sessionKey(0));
}

void journal(Core& core, const Call& k, const QString& what, QJsonObject extra = {})
{
    if (Core::Session* s = sessionFor(core, k)) {
        extra.insert(QStringLiteral("op"), what);
        recordPeerEvent(core, s->peerId, extra);
    }
}

QString videoFolder(Core& core)
{
    const QString chosen = core.store(Core::StoreId::Global).text(QStringLiteral("video-save-directory"));
    if (!chosen.isEmpty())
        return chosen;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/Videos");
    return dir + QStringLiteral("/Vantiro");
}

// The peer ID as a part of a file name. It comes from outside (a link
// names it): a separator or a control character becomes "_", so that no
// ID names a level of its own, "." and ".." included.
QString fileNamePart(const QString& peerId)
{
    QString out = peerId;
    for (QChar& c : out) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return out;
}

// A recording is a small file in the video folder, named after the peer
// and the time it started; answers its path, "" when it cannot be written.
QString startRecordingFile(Core& core, const Core::Session& s)
{
    const QString dir = QDir::cleanPath(videoFolder(core));
    QDir().mkpath(dir);
    const QString file = dir + QLatin1Char('/') + fileNamePart(s.peerId) + QLatin1Char('_')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral(".webm");
    // Whatever the name, the file stays in the folder.
    if (QFileInfo(QDir::cleanPath(file)).path() != dir)
        return QString();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.write(QByteArrayLiteral("simulated recording of ") + s.peerId.toUtf8() + '\n');
    return file;
}

} // namespace

void registerRemoteSessionOps(OpRegistry& r)
{
    r.add("session_switch_display", [](Core& c, const Call& k) {
        const int index = int(k.number(1));
        journal(c, k, QStringLiteral("switch_display"), {{QStringLiteral("display"), index}});
        if (Core::Session* s = sessionFor(c, k); s && s->sim)
            s->sim->switchDisplay(index);
        return CoreValue();
    });
    r.add("session_lock_screen", [](Core& c, const Call& k) {
        journal(c, k, QStringLiteral("lock_screen"));
        return CoreValue();
    });
    r.add("session_ctrl_alt_del", [](Core& c, const Call& k) {
        journal(c, k, QStringLiteral("ctrl_alt_del"));
        return CoreValue();
    });
    r.add("session_restart_remote_device", [](Core& c, const Call& k) {
        journal(c, k, QStringLiteral("restart"));
        return CoreValue();
    });
    // Switching the status on starts a recording of the shown display, as
    // a real core does with the refresh that follows.
    r.add("session_record_status", [](Core& c, const Call& k) {
        QJsonObject entry {{QStringLiteral("status"), k.flag(1)}};
        if (k.flag(1)) {
            if (Core::Session* s = sessionFor(c, k)) {
                const QString file = startRecordingFile(c, *s);
                if (!file.isEmpty())
                    entry.insert(QStringLiteral("file"), file);
            }
        }
        journal(c, k, QStringLiteral("record_status"), entry);
        return CoreValue();
    });
    r.add("session_record_screen", [](Core& c, const Call& k) {
        Core::Session* s = sessionFor(c, k);
        if (!s)
            return CoreValue();
        const bool start = k.flag(1);
        QJsonObject entry {{QStringLiteral("start"), start},
                           {QStringLiteral("width"), double(k.number(2))},
                           {QStringLiteral("height"), double(k.number(3))}};
        if (start) {
            const QString file = startRecordingFile(c, *s);
            if (!file.isEmpty())
                entry.insert(QStringLiteral("file"), file);
        }
        journal(c, k, QStringLiteral("record_screen"), entry);
        return CoreValue();
    });
}
