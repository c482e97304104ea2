// The session family: one connection to a peer, its event stream, its
// options and its frames. Simulated peers will grow here.
#include "core.h"
#include "fs_names.h"
#include "sim_files.h"
#include "sim_peer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

void rememberRecentPeer(Core& core, const QString& id);
QString peerOption(Core& core, const QString& id, const char* group, const QString& key);
bool setPeerOption(Core& core, const QString& id, const char* group, const QString& key, const QString& value);
void startStoredForwards(Core& core, Core::Session& session);

namespace {

Core::Session& sessionOf(Core& core, const Call& k)
{
    Core::Session* s = core.session(k.sessionKey(0));
    if (!s)
        throw CoreFailure {QStringLiteral("NO_SESSION"), QStringLiteral("no session ") + k.sessionKey(0)};
    return *s;
}

CoreValue optText(const QString& v)
{
    return v.isEmpty() ? CoreValue() : CoreValue(v);
}

// A session this core was never given (every window's own FFI carries an id
// that is never added) has nothing stored: its getters answer as for a
// value that was never set, never with an error.
const Core::Session* knownSession(Core& core, const Call& k)
{
    return core.session(k.sessionKey(0));
}

// A toggle the session never changed has its peer's stored value; a
// simulated peer's profile says what that is.
std::optional<bool> toggleOf(const Core::Session& s, const QString& key)
{
    if (s.toggles.contains(key))
        return s.toggles.value(key);
    if (SimPeer::enabled()) {
        const QHash<QString, bool> stored = SimPeerProfile::forPeer(s.peerId).toggles;
        if (stored.contains(key))
            return stored.value(key);
    }
    return std::nullopt;
}

} // namespace

void registerSessionOps(OpRegistry& r)
{
    r.add("session_add_sync", [](Core& c, const Call& k) {
        Core::Session s;
        s.peerId = k.text(1);
        s.isFileTransfer = k.flag(2);
        s.isPortForward = k.flag(3);
        c.sessions().insert(k.sessionKey(0), s);
        rememberRecentPeer(c, s.peerId);
        return CoreValue(QString());
    });
    r.add("session_start", [](Core& c, const Call& k) {
        // A session taken over from another window starts without add.
        Core::Session& s = c.sessions()[k.sessionKey(0)];
        if (s.peerId.isEmpty())
            s.peerId = k.text(1);
        s.streamPort = k.port;
        if (s.isFileTransfer)
            fileSimSessionStarted(c, k.sessionKey(0));
        if (s.isPortForward)
            startStoredForwards(c, s);
        if (s.sim)
            s.sim->setPort(k.port);
        else if (SimPeer::enabled() && !s.isFileTransfer && !s.isPortForward) {
            SimPeer::Config config = SimPeer::defaultConfig();
            config.profile = SimPeerProfile::forPeer(s.peerId);
            if (config.profile.touchMode)
                s.options.insert(QStringLiteral("touch-mode"), QStringLiteral("Y"));
            s.sim = std::make_shared<SimPeer>(c, k.sessionKey(0), k.port, config);
        } else if (!s.isFileTransfer && !s.isPortForward) {
            c.connectAttempts().begin(k.sessionKey(0));
        }
        return CoreValue();
    });
    r.add("session_send_chat", [](Core& c, const Call& k) {
        c.simClients().sessionChat(k.sessionKey(0), k.text(1));
        return CoreValue();
    });
    r.add("session_close", [](Core& c, const Call& k) {
        const QString key = k.sessionKey(0);
        QString peer;
        if (Core::Session* s = c.session(key)) {
            peer = s->peerId;
            if (s->sim) {
                // The peer stops first, so that "close" is its last word.
                s->sim->stop();
                if (s->streamPort)
                    c.postSuccess(s->streamPort, CoreValue(std::vector<CoreValue> {qint64(0), QStringLiteral("close")}));
            }
            if (s->streamPort)
                c.postEnd(s->streamPort);
            c.connectAttempts().end(key);
            c.sessions().remove(key);
        }
        fileSimSessionClosed(key, peer);
        return CoreValue();
    });

    // What a simulated peer answers; without one these do nothing.
    r.add("session_login", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0)); s && s->sim)
            s->sim->login(k.text(1), k.text(2), k.text(3));
        return CoreValue();
    });
    r.add("session_reconnect", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0)); s && s->sim)
            s->sim->reconnect();
        else if (s && !s->isFileTransfer && !s->isPortForward)
            c.connectAttempts().begin(k.sessionKey(0));
        return CoreValue();
    });
    r.add("session_elevate_direct", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0)); s && s->sim)
            s->sim->elevate(QString(), QString());
        return CoreValue();
    });
    r.add("session_elevate_with_logon", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0)); s && s->sim)
            s->sim->elevate(k.text(1), k.text(2));
        return CoreValue();
    });

    r.add("session_get_rgba_size", [](Core& c, const Call& k) {
        Core::Session* s = c.session(k.sessionKey(0));
        if (!s || !s->frameReady)
            return CoreValue(qint64(0));
        return CoreValue(qint64(s->width) * s->height * 4);
    });
    r.add("session_next_rgba", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0))) {
            if (s->pending) {
                std::tie(s->frame, s->width, s->height) = *s->pending;
                s->pending.reset();
            } else {
                s->frameReady = false;
            }
            if (s->sim)
                s->sim->frameConsumed();
        }
        return CoreValue();
    });
    r.add("session_register_texture", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0)))
            s->texture = quint64(k.number(1));
        return CoreValue();
    });

    // Options kept with the session's peer.
    r.add("session_peer_option", [](Core& c, const Call& k) {
        setPeerOption(c, sessionOf(c, k).peerId, "options", k.text(1), k.text(2));
        return CoreValue();
    });
    r.add("session_get_peer_option", [](Core& c, const Call& k) {
        const Core::Session* s = knownSession(c, k);
        return CoreValue(s ? peerOption(c, s->peerId, "options", k.text(1)) : QString());
    });
    r.add("session_get_option", [](Core& c, const Call& k) {
        const Core::Session* s = knownSession(c, k);
        if (!s)
            return CoreValue();
        const QString key = k.text(1);
        if (s->options.contains(key))
            return CoreValue(s->options.value(key));
        return optText(peerOption(c, s->peerId, "options", key));
    });
    r.add("session_get_toggle_option", [](Core& c, const Call& k) {
        const Core::Session* s = knownSession(c, k);
        const std::optional<bool> on = s ? toggleOf(*s, k.text(1)) : std::nullopt;
        return on ? CoreValue(*on) : CoreValue();
    });
    r.add("session_get_toggle_option_sync", [](Core& c, const Call& k) {
        const Core::Session* s = knownSession(c, k);
        return CoreValue(s ? toggleOf(*s, k.text(1)).value_or(false) : false);
    });
    r.add("session_toggle_option", [](Core& c, const Call& k) {
        Core::Session& s = sessionOf(c, k);
        s.toggles.insert(k.text(1), !toggleOf(s, k.text(1)).value_or(false));
        return CoreValue();
    });
    r.add("session_set_ui_option", [](Core& c, const Call& k) {
        setPeerOption(c, sessionOf(c, k).peerId, "ui", k.text(1), k.text(2));
        return CoreValue();
    });
    r.add("session_get_ui_option_by_peer_id",
          [](Core& c, const Call& k) { return optText(peerOption(c, k.text(0), "ui", k.text(1))); });
    // A peer without a style of its own takes its simulated profile's, when
    // it has one.
    r.add("session_get_view_style", [](Core& c, const Call& k) {
        const Core::Session* s = knownSession(c, k);
        if (!s)
            return CoreValue();
        QString style = peerOption(c, s->peerId, "options", QStringLiteral("view-style"));
        if (style.isEmpty())
            style = SimPeerProfile::forPeer(s->peerId).viewStyle;
        // A real core always has a style for a peer: its default one when
        // nothing is stored. A simulated peer's picture shows the same way.
        if (style.isEmpty() && SimPeer::enabled())
            style = QStringLiteral("original");
        return optText(style);
    });
    r.add("session_set_view_style", [](Core& c, const Call& k) {
        setPeerOption(c, sessionOf(c, k).peerId, "options", QStringLiteral("view-style"), k.text(1));
        return CoreValue();
    });
    r.add("session_get_scroll_style", [](Core& c, const Call& k) {
        const Core::Session* s = knownSession(c, k);
        if (!s)
            return CoreValue();
        const QString style = peerOption(c, s->peerId, "options", QStringLiteral("scroll-style"));
        return optText(style.isEmpty() ? SimPeerProfile::forPeer(s->peerId).scrollStyle : style);
    });
    r.add("session_set_scroll_style", [](Core& c, const Call& k) {
        // The window's own session of a main window is never added, so its
        // style has nowhere to go.
        if (Core::Session* s = c.session(k.sessionKey(0)))
            setPeerOption(c, s->peerId, "options", QStringLiteral("scroll-style"), k.text(1));
        return CoreValue();
    });

    // Input: the simulated peer keeps what it receives; without one the
    // messages go nowhere, as to a peer that ignores them.
    r.add("session_get_keyboard_mode", [](Core& c, const Call& k) {
        const Core::Session* s = knownSession(c, k);
        return s && s->sim ? CoreValue(s->sim->keyboardMode()) : CoreValue();
    });
    r.add("session_input_key", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0)); s && s->sim)
            s->sim->receiveLegacyKey(k.text(1), k.flag(2), k.flag(3), k.flag(4), k.flag(5), k.flag(6), k.flag(7));
        return CoreValue();
    });
    r.add("session_handle_ui_key_event", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0)); s && s->sim)
            s->sim->receiveMapKey(k.text(1), int(k.number(2)), int(k.number(3)), int(k.number(4)), k.flag(5));
        return CoreValue();
    });
    r.add("session_send_mouse", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0)); s && s->sim)
            s->sim->receiveMouse(k.text(1));
        return CoreValue();
    });
    r.add("session_send_pointer", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0)); s && s->sim)
            s->sim->receivePointer(k.text(1));
        return CoreValue();
    });
    r.add("session_enter_or_leave", [](Core& c, const Call& k) {
        if (Core::Session* s = c.session(k.sessionKey(0)); s && s->sim)
            s->sim->receiveEnterOrLeave(k.flag(1));
        return CoreValue();
    });

    r.add("session_read_local_dir_sync", [](Core& c, const Call& k) {
        const QString path = k.text(1).isEmpty() ? QDir::homePath() : k.text(1);
        const bool showHidden = k.flag(2);
        const QByteArray folder = encodeFsName(path);
        struct stat st { };
        const bool isDir = ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        // A file manager must tell a missing folder from an empty one.
        const Core::Session* session = c.session(k.sessionKey(0));
        if (session && session->isFileTransfer && !isDir)
            throw CoreFailure {QStringLiteral("PATH"), QStringLiteral("Not a folder: ") + path};
        // Read by bytes: a name that is no UTF-8 is listed too, and its
        // path leads back to it. Folders and regular files, links to them
        // followed; what cannot be copied (a pipe, a socket, a dangling
        // link) is not shown.
        struct Found {
            QString name;
            bool isDir;
            qint64 size;
            qint64 time;
        };
        std::vector<Found> found;
        if (DIR* dir = isDir ? ::opendir(folder.constData()) : nullptr) {
            while (dirent* e = ::readdir(dir)) {
                const char* name = e->d_name;
                if (!std::strcmp(name, ".") || !std::strcmp(name, "..") || (name[0] == '.' && !showHidden))
                    continue;
                struct stat entry { };
                if (::fstatat(::dirfd(dir), name, &entry, 0) != 0 || !(S_ISDIR(entry.st_mode) || S_ISREG(entry.st_mode)))
                    continue;
                const bool d = S_ISDIR(entry.st_mode);
                found.push_back(Found {decodeFsName(QByteArray(name)), d, d ? 0 : qint64(entry.st_size), qint64(entry.st_mtime)});
            }
            ::closedir(dir);
        }
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.name < b.name; });
        QJsonArray entries;
        for (const Found& f : found) {
            entries.append(QJsonObject {{QStringLiteral("name"), f.name},
                                        {QStringLiteral("entry_type"), f.isDir ? 0 : 4},
                                        {QStringLiteral("modified_time"), f.time},
                                        {QStringLiteral("size"), f.size}});
        }
        const QJsonObject dir {{QStringLiteral("id"), 0}, {QStringLiteral("path"), path}, {QStringLiteral("entries"), entries}};
        return CoreValue(QString::fromUtf8(QJsonDocument(dir).toJson(QJsonDocument::Compact)));
    });
}
