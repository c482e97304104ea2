// Recent peers, favourites and the address-book cache.
#include "core.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace {

using S = Core::StoreId;

QString compact(const QJsonValue& v)
{
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

// Writes JSON in UTF-8, `depth` times over: at depth 1 the JSON itself, at
// depth 2 that JSON as the text of a JSON string (its quotes left to the
// caller), as an event carries the list nested in it. Runs of characters
// that need no escape are copied whole, at any depth, ASCII narrowed in
// place, and the whole goes to the wire as it is (CoreValue::Utf8).
class JsonWriter {
    // JSON in a text in a text at most: the escapes' room is fixed.
    static constexpr int kMaxDepth = 3;

public:
    JsonWriter(QByteArray& out, int depth) :
        out_(out), depth_(std::clamp(depth, 1, kMaxDepth))
    {
        for (int times = 1; times <= depth_; ++times) {
            for (char16_t c = 0; c < 0x80; ++c)
                asciiEscapes_[times - 1][c] = escapeOf(c, times);
        }
    }

    // JSON punctuation and keys.
    void raw(QLatin1String json)
    {
        if (depth_ <= 1)
            out_.append(json.data(), json.size());
        else
            escaped(QString(json), depth_ - 1);
    }
    // A text as a JSON string.
    void text(QStringView text)
    {
        raw(QLatin1String("\""));
        escaped(text, depth_);
        raw(QLatin1String("\""));
    }

private:
    // An escape as written at some depth: at most six units, each of its
    // quotes and backslashes written 2^(depth - 1) times.
    struct Escape {
        char bytes[6 << (kMaxDepth - 1)];
        int size = 0;
    };

    void escaped(QStringView text, int times)
    {
        if (times <= 0) {
            utf8(text);
            return;
        }
        // Escapes gather here and go out together: a text may be nothing
        // but escapes.
        char pending[4096];
        int used = 0;
        const auto flush = [&] {
            out_.append(pending, used);
            used = 0;
        };
        const QChar* run = text.begin();
        const QChar* const end = text.end();
        for (const QChar* p = text.begin(); p != end; ++p) {
            if (end - p >= 4 && plain4(p)) {
                p += 3;
                continue;
            }
            const char16_t c = p->unicode();
            if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c))
                continue;
            if (QChar::isHighSurrogate(c) && end - p >= 2 && p[1].isLowSurrogate()) {
                ++p; // a whole pair goes as UTF-8
                continue;
            }
            if (p > run) {
                flush();
                utf8(QStringView(run, p - run));
            }
            run = p + 1;
            Escape made;
            const Escape& e = c < 0x80 ? asciiEscapes_[times - 1][c] : (made = escapeOf(c, times));
            if (used + e.size > int(sizeof pending))
                flush();
            std::memcpy(pending + used, e.bytes, size_t(e.size));
            used += e.size;
        }
        flush();
        utf8(QStringView(run, end - run));
    }

    // The escape of one unit, written `times` times over: in JSON escaped
    // k times more, a quote or a backslash of it has 2^k - 1 backslashes
    // put before it. Half a pair on its own is written as its escape,
    // which reads back as that unit: UTF-8 has no form for it.
    static Escape escapeOf(char16_t c, int times)
    {
        char escape[6] = {'\\', 0, 0, 0, 0, 0};
        int length = 2;
        switch (c) {
        case u'"':
        case u'\\':
            escape[1] = char(c);
            break;
        case u'\n':
            escape[1] = 'n';
            break;
        case u'\r':
            escape[1] = 'r';
            break;
        case u'\t':
            escape[1] = 't';
            break;
        default:
            escape[1] = 'u';
            for (int i = 0; i < 4; ++i)
                escape[2 + i] = "0123456789abcdef"[(c >> (12 - 4 * i)) & 15];
            length = 6;
        }
        const int backslashes = (1 << (times - 1)) - 1;
        Escape out;
        for (int i = 0; i < length; ++i) {
            if (escape[i] == '"' || escape[i] == '\\') {
                std::memset(out.bytes + out.size, '\\', size_t(backslashes));
                out.size += backslashes;
            }
            out.bytes[out.size++] = escape[i];
        }
        return out;
    }

    // A text in UTF-8: ASCII narrowed in place, four units at a time, from
    // the first other unit on through Qt's converter (pieces are cut at
    // escapes only, so a pair is never split).
    void utf8(QStringView text)
    {
        const QChar* const p = text.data();
        const qsizetype n = text.size();
        if (n == 0)
            return;
        const int at = out_.size();
        out_.resize(at + int(n));
        char* const to = out_.data() + at;
        qsizetype i = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        for (; n - i >= 4; i += 4) {
            std::uint64_t x;
            std::memcpy(&x, p + i, sizeof x);
            if (x & 0xFF80FF80FF80FF80u)
                break;
            const std::uint64_t y = x | (x >> 8);
            const auto bytes = std::uint32_t((y & 0xFFFFu) | ((y >> 16) & 0xFFFF0000u));
            std::memcpy(to + i, &bytes, sizeof bytes);
        }
#endif
        for (; i < n && p[i].unicode() < 0x80; ++i)
            to[i] = char(p[i].unicode());
        if (i < n) {
            out_.resize(at + int(i));
            out_ += text.mid(i).toUtf8();
        }
    }

    // Whether four units need no escape, looked at at once (0x8000 and
    // above then each looked at alone).
    static bool plain4(const QChar* p)
    {
        constexpr std::uint64_t ones = 0x0001000100010001u;
        constexpr std::uint64_t highs = 0x8000800080008000u;
        std::uint64_t x;
        std::memcpy(&x, p, sizeof x);
        const auto hasZero = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
        return !(((x - ones * 0x20) & ~x & highs) | hasZero(x ^ (ones * u'"')) | hasZero(x ^ (ones * u'\\')) | (x & highs));
    }

    QByteArray& out_;
    const int depth_;
    // The escapes of ASCII at each depth (used for those that need one).
    Escape asciiEscapes_[kMaxDepth][0x80];
};

// A recent peer's record as the device list gets it: {"alias", "hash",
// "hostname", "id", "platform", "username"} (the order a JSON writer gives).
constexpr const char* kRecordKeys[] = {"alias", "hash", "hostname", "id", "platform", "username"};
using RecordTexts = std::array<QString, std::size(kRecordKeys)>;

RecordTexts recordTexts(const QJsonObject& peers, const QString& id)
{
    const QJsonObject peer = peers.value(id).toObject();
    const QJsonObject info = peer.value(QStringLiteral("info")).toObject();
    const QJsonObject options = peer.value(QStringLiteral("options")).toObject();
    return {options.value(QStringLiteral("alias")).toString(), peer.value(QStringLiteral("hash")).toString(),
            info.value(QStringLiteral("hostname")).toString(), id,
            info.value(QStringLiteral("platform")).toString(), info.value(QStringLiteral("username")).toString()};
}

QStringList recentIds(Core& core)
{
    QStringList ids;
    for (const QJsonValue& v : core.store(S::Recent).read().value(QStringLiteral("recent")).toArray())
        ids.append(v.toString());
    return ids;
}

// Appends the records of the recent peers (of those in `only` when given)
// as a JSON list, written at `depth` (JsonWriter) from the stores as read
// once, into a text made large enough at once: a list of thousands, some with names of megabytes,
// is neither built as JSON values and written again nor grown step by step.
void writeRecentRecords(QByteArray& out, int depth, const QJsonObject& peers, const QStringList& ids, const QStringList& only = {})
{
    std::vector<RecordTexts> records;
    qsizetype size = 0;
    for (const QString& id : ids) {
        if (only.isEmpty() || only.contains(id)) {
            records.push_back(recordTexts(peers, id));
            for (const QString& text : records.back())
                size += text.size() + 16;
        }
    }
    out.reserve(int(std::min<qsizetype>(out.size() + size + 16, std::numeric_limits<int>::max())));
    JsonWriter write(out, depth);
    write.raw(QLatin1String("["));
    for (const RecordTexts& record : records) {
        if (&record != &records.front())
            write.raw(QLatin1String(","));
        write.raw(QLatin1String("{"));
        for (size_t i = 0; i < record.size(); ++i) {
            write.raw(QLatin1String(i ? ",\"" : "\""));
            write.raw(QLatin1String(kRecordKeys[i]));
            write.raw(QLatin1String("\":"));
            write.text(record[i]);
        }
        write.raw(QLatin1String("}"));
    }
    write.raw(QLatin1String("]"));
}

// What a device's record keeps of a text as it comes in: no ID, host name
// (at most 253 characters), user name, platform or note name is longer
// than a line, so one of millions of characters is kept no further than
// that, never ending in half a pair.
constexpr int kMaxRecordText = 1000;

QString cutToRecord(const QString& text)
{
    if (text.size() <= kMaxRecordText)
        return text;
    return text.left(text.at(kMaxRecordText - 1).isHighSurrogate() ? kMaxRecordText - 1 : kMaxRecordText);
}

} // namespace

// Also used by the session family when a session is added.
void rememberRecentPeer(Core& core, const QString& id)
{
    core.store(S::Recent).update([&](QJsonObject& data) {
        QJsonArray recent = data.value(QStringLiteral("recent")).toArray();
        for (int i = recent.size() - 1; i >= 0; --i) {
            if (recent.at(i).toString() == id)
                recent.removeAt(i);
        }
        recent.prepend(id);
        data.insert(QStringLiteral("recent"), recent);
        data.insert(QStringLiteral("last_remote_id"), id);
        QJsonArray fresh = data.value(QStringLiteral("new_stored")).toArray();
        if (!fresh.contains(id))
            fresh.append(id);
        data.insert(QStringLiteral("new_stored"), fresh);
    });
}

QString peerOption(Core& core, const QString& id, const char* group, const QString& key)
{
    return core.store(S::Peers).read().value(id).toObject().value(QLatin1String(group)).toObject().value(key).toString();
}

bool setPeerOption(Core& core, const QString& id, const char* group, const QString& key, const QString& value)
{
    return core.store(S::Peers).update([&](QJsonObject& data) {
        QJsonObject peer = data.value(id).toObject();
        QJsonObject options = peer.value(QLatin1String(group)).toObject();
        if (value.isEmpty())
            options.remove(key);
        else
            options.insert(key, value);
        peer.insert(QLatin1String(group), options);
        data.insert(id, peer);
    });
}

// A recent device as a test describes it: {"id", "username", "hostname",
// "platform", "alias", "hash", "online"}; it becomes the newest recent
// peer. "online" (true or false) stands for what the real core would learn
// from the rendezvous server; without it the device is not reported.
void seedRecentPeer(Core& core, const QJsonObject& seed)
{
    const QString id = cutToRecord(seed.value(QStringLiteral("id")).toString());
    if (id.isEmpty())
        return;
    core.store(S::Peers).update([&](QJsonObject& data) {
        QJsonObject peer = data.value(id).toObject();
        QJsonObject info = peer.value(QStringLiteral("info")).toObject();
        for (const char* key : {"username", "hostname", "platform"}) {
            if (seed.contains(QLatin1String(key)))
                info.insert(QLatin1String(key), cutToRecord(seed.value(QLatin1String(key)).toString()));
        }
        peer.insert(QStringLiteral("info"), info);
        if (seed.contains(QStringLiteral("alias"))) {
            QJsonObject options = peer.value(QStringLiteral("options")).toObject();
            options.insert(QStringLiteral("alias"), cutToRecord(seed.value(QStringLiteral("alias")).toString()));
            peer.insert(QStringLiteral("options"), options);
        }
        if (seed.contains(QStringLiteral("hash")))
            peer.insert(QStringLiteral("hash"), cutToRecord(seed.value(QStringLiteral("hash")).toString()));
        if (seed.value(QStringLiteral("online")).isBool())
            peer.insert(QStringLiteral("online"), seed.value(QStringLiteral("online")).toBool());
        else
            peer.remove(QStringLiteral("online"));
        data.insert(id, peer);
    });
    rememberRecentPeer(core, id);
}

void registerPeerOps(OpRegistry& r)
{
    r.add("main_get_peer_option", [](Core& c, const Call& k) { return CoreValue(peerOption(c, k.text(0), "options", k.text(1))); });
    r.add("main_get_peer_option_sync",
          [](Core& c, const Call& k) { return CoreValue(peerOption(c, k.text(0), "options", k.text(1))); });
    r.add("main_get_peer_ui_option_sync",
          [](Core& c, const Call& k) { return CoreValue(peerOption(c, k.text(0), "ui", k.text(1))); });
    r.add("main_set_peer_ui_option_sync", [](Core& c, const Call& k) {
        if (!setPeerOption(c, k.text(0), "ui", k.text(1), k.text(2)))
            throw CoreFailure {QStringLiteral("STORE"), QStringLiteral("cannot write the peer store")};
        return CoreValue();
    });
    r.add("main_set_peer_alias", [](Core& c, const Call& k) {
        setPeerOption(c, k.text(0), "options", QStringLiteral("alias"), cutToRecord(k.text(1)));
        return CoreValue();
    });

    r.add("main_load_recent_peers", [](Core& c, const Call&) {
        const QJsonObject peers = c.store(S::Peers).read();
        const QStringList ids = recentIds(c);
        // {"name":"load_recent_peers","peers":"<the list as JSON text>"},
        // the list written into its place at once.
        QByteArray event("{\"name\":\"load_recent_peers\",\"peers\":\"");
        writeRecentRecords(event, 2, peers, ids);
        event += "\"}";
        c.postGlobalEventText(CoreValue::Utf8 {std::move(event)});
        // The real core answers online queries on its own; here a peer's
        // stored "online" flag (true or false) stands for that answer, and
        // peers without one are not reported.
        QStringList onlines, offlines;
        for (const QString& id : ids) {
            const QJsonValue online = peers.value(id).toObject().value(QStringLiteral("online"));
            if (online.isBool())
                (online.toBool() ? onlines : offlines).append(id);
        }
        if (!onlines.isEmpty() || !offlines.isEmpty())
            c.postGlobalEvent(QJsonObject {{QStringLiteral("name"), QStringLiteral("callback_query_onlines")},
                                           {QStringLiteral("onlines"), onlines.join(QLatin1Char(','))},
                                           {QStringLiteral("offlines"), offlines.join(QLatin1Char(','))}});
        return CoreValue();
    });
    r.add("main_load_recent_peers_sync", [](Core& c, const Call&) {
        QByteArray text("{\"peers\":");
        writeRecentRecords(text, 1, c.store(S::Peers).read(), recentIds(c));
        return CoreValue(CoreValue::Utf8 {text + '}'});
    });
    r.add("main_load_recent_peers_for_ab", [](Core& c, const Call& k) {
        QStringList only;
        for (const QJsonValue& v : QJsonDocument::fromJson(k.text(0).toUtf8()).array())
            only.append(v.toString());
        QByteArray records;
        writeRecentRecords(records, 1, c.store(S::Peers).read(), recentIds(c), only);
        return CoreValue(CoreValue::Utf8 {records.size() <= 2 ? QByteArray() : records});
    });
    r.add("main_get_new_stored_peers", [](Core& c, const Call&) {
        QJsonArray fresh;
        c.store(S::Recent).update([&](QJsonObject& data) {
            fresh = data.value(QStringLiteral("new_stored")).toArray();
            data.remove(QStringLiteral("new_stored"));
        });
        return CoreValue(fresh.isEmpty() ? QString() : compact(fresh));
    });
    r.add("main_get_peer", [](Core& c, const Call& k) {
        QJsonObject peer = c.store(S::Peers).read().value(k.text(0)).toObject();
        if (!peer.contains(QStringLiteral("port_forwards")))
            peer.insert(QStringLiteral("port_forwards"), QJsonArray());
        return CoreValue(compact(peer));
    });
    r.add("main_remove_peer", [](Core& c, const Call& k) {
        const QString id = k.text(0);
        c.store(S::Peers).update([&](QJsonObject& data) { data.remove(id); });
        c.store(S::Recent).update([&](QJsonObject& data) {
            QJsonArray recent = data.value(QStringLiteral("recent")).toArray();
            for (int i = recent.size() - 1; i >= 0; --i) {
                if (recent.at(i).toString() == id)
                    recent.removeAt(i);
            }
            data.insert(QStringLiteral("recent"), recent);
        });
        return CoreValue();
    });
    r.add("main_get_fav", [](Core& c, const Call&) {
        QStringList favs;
        for (const QJsonValue& v : c.store(S::Recent).read().value(QStringLiteral("fav")).toArray())
            favs.append(v.toString());
        return CoreValue::list(favs);
    });
    r.add("main_store_fav", [](Core& c, const Call& k) {
        c.store(S::Recent).update([&](QJsonObject& data) { data.insert(QStringLiteral("fav"), QJsonArray::fromStringList(k.list(0))); });
        return CoreValue();
    });
    r.add("main_get_last_remote_id",
          [](Core& c, const Call&) { return CoreValue(c.store(S::Recent).read().value(QStringLiteral("last_remote_id")).toString()); });
    r.add("main_handle_relay_id", [](Core&, const Call& k) {
        // A trailing "/r" asks for the relay.
        QString id = k.text(0);
        if (id.endsWith(QLatin1String("/r")))
            id.chop(2);
        return CoreValue(id);
    });
    r.add("main_save_ab", [](Core& c, const Call& k) {
        c.store(S::AddressBook).setText(QStringLiteral("ab"), k.text(0));
        return CoreValue();
    });
    r.add("main_load_ab", [](Core& c, const Call&) { return CoreValue(c.store(S::AddressBook).text(QStringLiteral("ab"))); });
    r.add("main_clear_ab", [](Core& c, const Call&) {
        c.store(S::AddressBook).setText(QStringLiteral("ab"), {});
        return CoreValue();
    });
}
