#include "test_hooks.h"

#include "core.h"
#include "export_attribute.h"
#include "sim_address_book.h"
#include "sim_peer.h"

// Declared here, with no header, for use by tessaro_test_seed_recent_peer.
void seedRecentPeer(Core& core, const QJsonObject& seed);

#include <QJsonObject>

#include <QJsonDocument>
#include <cstdlib>
#include <cstring>

namespace {

char* copyText(const QByteArray& text)
{
    // Copies size()+1 bytes, which includes QByteArray's terminating NUL, so the result is a C
    // string the caller releases with tessaro_test_free.
    char* out = static_cast<char*>(std::malloc(size_t(text.size()) + 1));
    std::memcpy(out, text.constData(), size_t(text.size()) + 1);
    return out;
}

QString sessionKey(const char* sessionId)
{
    // Session IDs are matched in lowercase, so "ABC" and "abc" name the same session; null is
    // treated as the empty ID.
    return QString::fromUtf8(sessionId ? sessionId : "").toLower();
}

} // namespace

TESSARO_EXPORT void tessaro_test_journal_enable(int on)
{
    Core::instance().setJournalEnabled(on != 0);
}

TESSARO_EXPORT char* tessaro_test_journal(void)
{
    // The journal is serialized to compact JSON and handed over as a malloc'd copy.
    return copyText(QJsonDocument(Core::instance().journalEntries()).toJson(QJsonDocument::Compact));
}

TESSARO_EXPORT void tessaro_test_journal_clear(void)
{
    Core::instance().clearJournal();
}

TESSARO_EXPORT void tessaro_test_free(char* text)
{
    std::free(text);
}

TESSARO_EXPORT void tessaro_test_fail_next(const char* op, const char* code, const char* message)
{
    Core::instance().failNext(QByteArray(op), CoreFailure {QString::fromUtf8(code), QString::fromUtf8(message)});
}

TESSARO_EXPORT void tessaro_test_answer_next_raw(const char* op, const char* raw)
{
    // The raw text is parsed into a CoreValue now, when the hook is called, not when the operation
    // later runs.
    Core::instance().answerNextRaw(QByteArray(op), CoreValue::fromJsonText(QByteArray(raw)));
}

TESSARO_EXPORT void tessaro_test_post_raw(int64_t port, const char* raw)
{
    Core::instance().poster().enqueue(port, CoreValue::fromJsonText(QByteArray(raw)));
}

TESSARO_EXPORT int tessaro_test_inject_global_event(const char* appType, const char* json)
{
    // A null appType stays a null QString rather than an empty one; the header gives that case as
    // "every global stream".
    return Core::instance().postGlobalEventText(QString::fromUtf8(json), appType ? QString::fromUtf8(appType) : QString());
}

TESSARO_EXPORT int tessaro_test_sync_peer_password(const char* id, const char* password)
{
    return SimAddressBook::syncPeerPassword(Core::instance(), QString::fromUtf8(id ? id : ""), QString::fromUtf8(password ? password : ""));
}

TESSARO_EXPORT int64_t tessaro_test_global_stream_port(const char* appType)
{
    Core& core = Core::instance();
    std::lock_guard lock(core.mutex());
    const QString type = QString::fromUtf8(appType ? appType : "");
    // The list is walked from the back, so the last matching entry wins. The held mutex keeps the
    // list fixed during the walk.
    for (auto it = core.globalStreams().rbegin(); it != core.globalStreams().rend(); ++it) {
        if (it->appType == type)
            return it->port;
    }
    return 0;
}

TESSARO_EXPORT int tessaro_test_inject_session_event(const char* sessionId, const char* json)
{
    Core& core = Core::instance();
    std::lock_guard lock(core.mutex());
    Core::Session* s = core.session(sessionKey(sessionId));
    // A stream port of 0 means the session has no stream, and it is treated like a missing
    // session.
    if (!s || !s->streamPort)
        return -1;
    // The event is posted to the stream port as a two-element list: 0, then the JSON text.
    core.postSuccess(s->streamPort, CoreValue(std::vector<CoreValue> {qint64(0), QString::fromUtf8(json)}));
    return 1;
}

TESSARO_EXPORT void tessaro_test_connect_clock_manual(int on)
{
    Core::instance().connectAttempts().setManualClock(on != 0);
}

TESSARO_EXPORT void tessaro_test_connect_clock_advance(long long ms)
{
    Core::instance().connectAttempts().advance(ms);
}

TESSARO_EXPORT int64_t tessaro_test_session_stream_port(const char* sessionId)
{
    Core& core = Core::instance();
    std::lock_guard lock(core.mutex());
    Core::Session* s = core.session(sessionKey(sessionId));
    return s ? s->streamPort : 0;
}

TESSARO_EXPORT int tessaro_test_push_frame(const char* sessionId, int width, int height, const uint8_t* bgra)
{
    if (width <= 0 || height <= 0)
        return 0;
    // The size in bytes is 4 per pixel; for example, 640x480 gives 1228800.
    const qsizetype size = qsizetype(width) * height * 4;
    QByteArray frame;
    // A caller's buffer must hold at least width*height*4 bytes; those bytes are copied.
    if (bgra) {
        frame = QByteArray(reinterpret_cast<const char*>(bgra), int(size));
    } else {
        // Horizontal blue and vertical green ramps over opaque black.
        frame.resize(int(size));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                char* p = frame.data() + (qsizetype(y) * width + x) * 4;
                // Blue rises from 0 at the left column to 255 at the right. qMax keeps a width of
                // 1 from dividing by zero. For example, with width 256, x=128 gives 128*255/255 =
                // 128.
                p[0] = char(x * 255 / qMax(1, width - 1));
                p[1] = char(y * 255 / qMax(1, height - 1));
                p[2] = 0;
                p[3] = char(0xFF);
            }
        }
    }
    return Core::instance().pushFrame(sessionKey(sessionId), frame, width, height) ? 1 : 0;
}

TESSARO_EXPORT void tessaro_test_wait_idle(void)
{
    Core::instance().poster().waitIdle();
}

TESSARO_EXPORT void tessaro_test_reset(void)
{
    Core::instance().reset();
}

TESSARO_EXPORT char* tessaro_test_state_dir(void)
{
    return copyText(Core::instance().stateDir().toUtf8());
}

TESSARO_EXPORT void tessaro_test_sim_configure(int enabled, int width, int height, int fps)
{
    // This also puts connection attempts under test control, so sessions without a simulated peer
    // fail only on the manual clock.
    SimPeer::setEnabled(enabled != 0);
    Core::instance().connectAttempts().setDrivenByTest();
    // Starts from a default-constructed Config, not the stored one, which is why earlier peer and
    // input settings are forgotten. A width or height of 0 or less, or an fps below 0, keeps the
    // Config's own value.
    SimPeer::Config c;
    c.width = width > 0 ? width : c.width;
    c.height = height > 0 ? height : c.height;
    c.fps = fps >= 0 ? fps : c.fps;
    SimPeer::setDefaultConfig(c);
}

TESSARO_EXPORT void tessaro_test_sim_configure_peer(const char* password, int osLogin, const char* osPassword, int displays,
                                                    int failReconnects)
{
    // Reads the stored default and changes only these fields, so the result builds on the last
    // tessaro_test_sim_configure.
    SimPeer::Config c = SimPeer::defaultConfig();
    c.password = QString::fromUtf8(password ? password : "");
    c.osLogin = osLogin != 0;
    c.osPassword = QString::fromUtf8(osPassword ? osPassword : "");
    c.profile.twoDisplays = displays >= 2;
    // A negative count is stored as 0, meaning no reconnects fail.
    c.failReconnects = failReconnects >= 0 ? failReconnects : 0;
    SimPeer::setDefaultConfig(c);
}

TESSARO_EXPORT void tessaro_test_sim_configure_input(int cursorMoves, const char* keyboardMode)
{
    SimPeer::Config c = SimPeer::defaultConfig();
    c.cursorMoves = cursorMoves != 0;
    // A null mode keeps the stored one; any other text is stored as given.
    if (keyboardMode)
        c.keyboardMode = QString::fromUtf8(keyboardMode);
    SimPeer::setDefaultConfig(c);
}

TESSARO_EXPORT int tessaro_test_sim_mismatched_frame(const char* sessionId)
{
    Core& core = Core::instance();
    std::lock_guard lock(core.mutex());
    Core::Session* s = core.session(sessionKey(sessionId));
    if (!s || !s->sim)
        return 0;
    s->sim->sendMismatchedFrame();
    return 1;
}

TESSARO_EXPORT int tessaro_test_sim_hostile_cursor(const char* sessionId, int kind)
{
    // A well-formed 2x2 cursor with 16 colors, 4 per pixel, is the base that each kind then
    // spoils. Every field is a string.
    QJsonObject event {{QStringLiteral("name"), QStringLiteral("cursor_data")},
                       {QStringLiteral("id"), QStringLiteral("7")},
                       {QStringLiteral("hotx"), QStringLiteral("0")},
                       {QStringLiteral("hoty"), QStringLiteral("0")},
                       {QStringLiteral("width"), QStringLiteral("2")},
                       {QStringLiteral("height"), QStringLiteral("2")},
                       {QStringLiteral("colors"), QStringLiteral("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]")}};
    // Any kind outside 0 to 4 falls to the default case, which sets width 0 and an empty color
    // list.
    switch (kind) {
    case 0:
        event.insert(QStringLiteral("colors"), QStringLiteral("[1,2,3]"));
        break;
    case 1:
        event.insert(QStringLiteral("colors"), QStringLiteral("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,300]"));
        break;
    case 2:
        event.insert(QStringLiteral("width"), QStringLiteral("5000"));
        event.insert(QStringLiteral("height"), QStringLiteral("5000"));
        break;
    case 3:
        event.insert(QStringLiteral("id"), QStringLiteral("7.5"));
        break;
    case 4:
        event.insert(QStringLiteral("colors"), QStringLiteral("not a list"));
        break;
    default:
        event.insert(QStringLiteral("width"), QStringLiteral("0"));
        event.insert(QStringLiteral("colors"), QStringLiteral("[]"));
        break;
    }
    const QByteArray json = QJsonDocument(event).toJson(QJsonDocument::Compact);
    // This hook takes no lock itself; the injection hook takes it. The return is therefore 1, or
    // -1 when there is no session or stream.
    return tessaro_test_inject_session_event(sessionId, json.constData());
}

TESSARO_EXPORT long long tessaro_test_sim_frames_sent(const char* sessionId)
{
    Core& core = Core::instance();
    std::lock_guard lock(core.mutex());
    Core::Session* s = core.session(sessionKey(sessionId));
    return s && s->sim ? s->sim->framesSent() : -1;
}

TESSARO_EXPORT char* tessaro_test_sim_input_journal(const char* sessionId)
{
    Core& core = Core::instance();
    std::lock_guard lock(core.mutex());
    Core::Session* s = core.session(sessionKey(sessionId));
    if (!s || !s->sim)
        return nullptr;
    return copyText(QJsonDocument(s->sim->inputJournal()).toJson(QJsonDocument::Compact));
}

TESSARO_EXPORT void tessaro_test_sim_input_journal_clear(const char* sessionId)
{
    Core& core = Core::instance();
    std::lock_guard lock(core.mutex());
    // For a missing session, or one without a simulated peer, this does nothing.
    if (Core::Session* s = core.session(sessionKey(sessionId)); s && s->sim)
        s->sim->clearInputJournal();
}

TESSARO_EXPORT int tessaro_test_sim_set_keyboard_mode(const char* sessionId, const char* mode)
{
    const QString m = QString::fromUtf8(mode ? mode : "");
    // The mode is checked before the lock is taken, so a bad mode returns 0 whether or not the
    // session exists.
    if (m != QLatin1String("legacy") && m != QLatin1String("map"))
        return 0;
    Core& core = Core::instance();
    std::lock_guard lock(core.mutex());
    Core::Session* s = core.session(sessionKey(sessionId));
    if (!s || !s->sim)
        return 0;
    s->sim->setKeyboardMode(m);
    return 1;
}

TESSARO_EXPORT void tessaro_test_seed_recent_peer(const char* json)
{
    // Null text, text that is not JSON, or JSON that is not an object reaches seedRecentPeer as an
    // empty object.
    seedRecentPeer(Core::instance(), QJsonDocument::fromJson(QByteArray(json ? json : "")).object());
}
