/*
 * Simulates the remote end of a session: each instance owns a thread that waits for a login, posts
 * a scripted series of JSON events to the session's port, then renders BGRA frames and hands them
 * to the core's session one at a time, paced by frameConsumed(). Input the UI sends is decoded and
 * appended to a journal under inputMutex_, and the last position it gave is drawn into the next
 * frame as a red cross. The core's recursive mutex guards the sessions; waitMutex_ and wake_ carry
 * the consumed, login and stop signals to the thread. Static helpers build the events, answer
 * control messages and hold a process-wide default configuration and enabled flag that a test can
 * override.
 */
#include "sim_peer.h"

#include "core.h"

#include "../../src/bridge/texture_sink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// The colour field moves on every so many frames; in between only the
// square moves.
constexpr qint64 kFramesPerShift = 8;

// Guards both overrides below; once a test sets one, the environment is no longer read for it.
std::mutex g_configMutex;
std::optional<SimPeer::Config> g_config;
std::optional<bool> g_enabled;

// Serialises without whitespace; the events built in this file pass through here before postEvent.
QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Produces size*size*4 numbers, four per pixel, from the top byte of rgba down to the lowest; for
// size 3 only the centre pixel keeps its fourth value, the eight around it get 0 there.
QString colorsText(int size, uint32_t rgba)
{
    // A filled square with a one-pixel transparent rim, as text: the peer
    // sends every value of its events as text.
    QStringList values;
    values.reserve(size * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // With size 1 the single pixel is rim, so its fourth value is 0.
            const bool rim = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            values << QString::number((rgba >> 24) & 0xFF) << QString::number((rgba >> 16) & 0xFF)
                   << QString::number((rgba >> 8) & 0xFF) << QString::number(rim ? 0 : (rgba & 0xFF));
        }
    }
    // The result is a JSON-array-shaped string, not a QJsonArray, so it lands in the event as
    // text.
    return QLatin1Char('[') + values.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

// Without a test override the environment is read again on every call, so each new peer sees its
// current values.
SimPeer::Config SimPeer::defaultConfig()
{
    std::lock_guard lock(g_configMutex);
    if (g_config)
        return *g_config;
    Config c;
    const QStringList size = QString::fromLocal8Bit(qgetenv("TESSARO_SIM_DISPLAY")).split(QLatin1Char('x'));
    // Both parts must be positive integers: "1280x720" gives 1280 by 720, while "1280x" or "0x720"
    // keeps the defaults.
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        c.width = size[0].toInt();
        c.height = size[1].toInt();
    }
    const QString mode = QString::fromLocal8Bit(qgetenv("TESSARO_SIM_KEYBOARD_MODE"));
    // Any other keyboard mode text is ignored and the default stays.
    if (mode == QLatin1String("map") || mode == QLatin1String("legacy"))
        c.keyboardMode = mode;
    // Only a set variable changes the default; any nonzero integer turns moves on, and a
    // non-numeric value reads as 0 and turns them off.
    if (qEnvironmentVariableIsSet("TESSARO_SIM_CURSOR_MOVES"))
        c.cursorMoves = qEnvironmentVariableIntValue("TESSARO_SIM_CURSOR_MOVES") != 0;
    bool ok = false;
    // ok is reused for each variable; an unset or non-numeric value leaves it false and keeps the
    // default.
    const int every = qEnvironmentVariableIntValue("TESSARO_SIM_CURSOR_EVERY_MS", &ok);
    if (ok && every > 0)
        c.cursorEveryMs = every;
    const int fps = qEnvironmentVariableIntValue("TESSARO_SIM_FPS", &ok);
    // Zero is accepted here, unlike the cursor interval, and means frames are not paced.
    if (ok && fps >= 0)
        c.fps = fps;
    c.password = qEnvironmentVariable("TESSARO_SIM_PASSWORD");
    // Only the exact value 1 turns the OS login on.
    c.osLogin = qEnvironmentVariableIntValue("TESSARO_SIM_OS_LOGIN") == 1;
    c.osPassword = qEnvironmentVariable("TESSARO_SIM_OS_PASSWORD");
    const int fails = qEnvironmentVariableIntValue("TESSARO_SIM_FAIL_RECONNECTS", &ok);
    if (ok && fails >= 0)
        c.failReconnects = fails;
    return c;
}

// Peers already made keep their own copy in config_, so this affects only peers constructed later.
void SimPeer::setDefaultConfig(Config config)
{
    std::lock_guard lock(g_configMutex);
    g_config = config;
}

// A value set by setEnabled wins; otherwise the variable must equal 1.
bool SimPeer::enabled()
{
    std::lock_guard lock(g_configMutex);
    if (g_enabled)
        return *g_enabled;
    return qEnvironmentVariableIntValue("TESSARO_SIM_PEER") == 1;
}

void SimPeer::setEnabled(bool on)
{
    std::lock_guard lock(g_configMutex);
    g_enabled = on;
}

namespace {

// Index 1 gets the second size only when the profile has two displays; any other index gets the
// primary size.
QSize displaySize(const SimPeer::Config& c, int index)
{
    if (index == 1 && c.profile.twoDisplays)
        return QSize(c.profile.secondWidth, c.profile.secondHeight);
    return QSize(c.width, c.height);
}

QJsonObject displayObject(const SimPeer::Config& c, int index)
{
    const QSize size = displaySize(c, index);
    // The second display is placed right of the first, at x equal to the primary width.
    return QJsonObject {{QStringLiteral("x"), index == 0 ? 0 : c.width},
                        {QStringLiteral("y"), 0},
                        {QStringLiteral("width"), size.width()},
                        {QStringLiteral("height"), size.height()},
                        {QStringLiteral("cursor_embedded"), 0}};
}

} // namespace

QByteArray SimPeer::switchDisplayEvent(const Config& config, int index)
{
    QJsonObject o = displayObject(config, index);
    // Turns every number into decimal text, e.g. width 1920 becomes "1920", as a peer sends its
    // values.
    for (auto it = o.begin(); it != o.end(); ++it)
        it.value() = QString::number(it.value().toInt());
    // The name and index are inserted after the loop so it never runs toInt over them, which would
    // turn "switch_display" into "0".
    o.insert(QStringLiteral("name"), QStringLiteral("switch_display"));
    o.insert(QStringLiteral("display"), QString::number(index));
    // A peer also tells the display's size before scaling.
    o.insert(QStringLiteral("original_width"), o.value(QStringLiteral("width")));
    // Copied from fields the loop already turned into text, so these are text too.
    o.insert(QStringLiteral("original_height"), o.value(QStringLiteral("height")));
    return compact(o);
}

void SimPeer::switchDisplay(int index)
{
    // The same display count as peerInfoEvent reports.
    const int count = config_.profile.twoDisplays ? 2 : 1;
    if (index < 0 || index >= count)
        return;
    // Stored before the event is posted so the thread's next frame already uses the new display's
    // size and tint.
    display_ = index;
    postEvent(switchDisplayEvent(config_, index));
}

QByteArray SimPeer::peerInfoEvent(const Config& config)
{
    QJsonArray displays {displayObject(config, 0)};
    if (config.profile.twoDisplays)
        displays.append(displayObject(config, 1));
    // The display list is itself serialised to text inside the event, and current_display is "0"
    // whatever display_ holds.
    return compact(QJsonObject {
        {QStringLiteral("name"), QStringLiteral("peer_info")},
        {QStringLiteral("version"), QStringLiteral("1.0.0")},
        {QStringLiteral("username"), QStringLiteral("sim")},
        {QStringLiteral("hostname"), QStringLiteral("simulated-peer")},
        {QStringLiteral("platform"), config.profile.platform},
        {QStringLiteral("sas_enabled"), QStringLiteral("false")},
        {QStringLiteral("current_display"), QStringLiteral("0")},
        {QStringLiteral("displays"), QString::fromUtf8(QJsonDocument(displays).toJson(QJsonDocument::Compact))},
        {QStringLiteral("features"), QStringLiteral("{}")},
    });
}

QByteArray SimPeer::msgboxEvent(const QString& type, const QString& title, const QString& text, bool hasRetry)
{
    QJsonObject o {{QStringLiteral("name"), QStringLiteral("msgbox")},
                   {QStringLiteral("type"), type},
                   {QStringLiteral("title"), title},
                   {QStringLiteral("text"), text},
                   {QStringLiteral("link"), QString()}};
    // The key is left out entirely, not sent as "false", when no retry is offered.
    if (hasRetry)
        o.insert(QStringLiteral("hasRetry"), QStringLiteral("true"));
    return compact(o);
}

// Answers only {"sim": "peer_event"}; the event is serialised once and posted to each session that
// has a simulated peer while the core's lock is held. A missing or non-object event is posted as
// "{}".
bool SimPeer::handleControl(Core& core, const QJsonObject& message)
{
    if (message.value(QStringLiteral("sim")).toString() != QLatin1String("peer_event"))
        return false;
    const QByteArray event = compact(message.value(QStringLiteral("event")).toObject());
    std::lock_guard lock(core.mutex());
    for (const Core::Session& s : std::as_const(core.sessions())) {
        if (s.sim)
            s.sim->postEvent(event);
    }
    return true;
}

QByteArray SimPeer::cursorDataEvent(int id, int size, uint32_t rgba)
{
    // The hotspot sits at the centre: 16 gives 8, 24 gives 12.
    return compact(QJsonObject {
        {QStringLiteral("name"), QStringLiteral("cursor_data")},
        {QStringLiteral("id"), QString::number(id)},
        {QStringLiteral("hotx"), QString::number(size / 2)},
        {QStringLiteral("hoty"), QString::number(size / 2)},
        {QStringLiteral("width"), QString::number(size)},
        {QStringLiteral("height"), QString::number(size)},
        {QStringLiteral("colors"), colorsText(size, rgba)},
    });
}

// failReconnects_ and keyboardMode_ start from the config but change per peer afterwards.
SimPeer::SimPeer(Core& core, QString sessionKey, int64_t port, Config config) :
    core_(core), key_(std::move(sessionKey)), port_(port), config_(config), failReconnects_(config.failReconnects),
    keyboardMode_(config.keyboardMode)
{
    // Decided before the thread starts, since run() reads it first; with no password and no OS
    // login no question is asked.
    loggedIn_ = config.password.isEmpty() && !config.osLogin;
    // Started last, once every member the thread touches is constructed.
    thread_ = std::thread([this] { run(); });
}

SimPeer::~SimPeer()
{
    stop();
}

// stop_ is set before waking so each waiting predicate sees it; the join is skipped on the peer's
// own thread, where joining itself would raise an error instead of returning.
void SimPeer::stop()
{
    stop_ = true;
    wake_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

// Set under waitMutex_ so run()'s wait cannot test the flag and then sleep past this notify.
void SimPeer::frameConsumed()
{
    {
        std::lock_guard lock(waitMutex_);
        consumed_ = true;
    }
    wake_.notify_all();
}

void SimPeer::postEvent(const QByteArray& json)
{
    // A two-element list whose first element 0 marks an event with its text, where deliver() posts
    // a lone 1 for a frame.
    core_.postSuccess(port_, CoreValue(std::vector<CoreValue> {qint64(0), QString::fromUtf8(json)}));
}

// True after the full wait, false as soon as a stop is asked; a frameConsumed() notify wakes the
// wait but does not end it, because the predicate checks only stop_.
bool SimPeer::sleepFor(int ms)
{
    std::unique_lock lock(waitMutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
    return !stop_;
}

void SimPeer::render(QByteArray& frame, int width, int height, qint64 n)
{
    // Four bytes per pixel: 1920 by 1080 needs 8,294,400 bytes.
    const qsizetype size = qsizetype(width) * height * 4;
    // Taken before any resize so a reallocation can be told from the same buffer.
    const char* before = frame.constData();
    const bool resized = frame.size() != size;
    if (resized)
        frame.resize(size);
    uint8_t* p = reinterpret_cast<uint8_t*>(frame.data());
    // A colour field that shifts every few frames with a bright square that
    // crosses it, so that every frame differs from the one before. A row
    // differs from another only in its green, so the 256 rows there can be
    // are made once per width and tint and the field is copied together
    // from them.
    const uint8_t tint = uint8_t(config_.profile.tint + display_ * 0x60);
    const qsizetype rowBytes = qsizetype(width) * 4;
    // The 256-row table is rebuilt only when width or tint changes: at width 1920 that is 256*7680
    // = 1,966,080 bytes.
    if (rows_.width != width || rows_.tint != tint) {
        rows_.width = width;
        rows_.tint = tint;
        rows_.bytes.resize(256 * rowBytes);
        uint8_t* first = reinterpret_cast<uint8_t*>(rows_.bytes.data());
        for (int x = 0; x < width; ++x) {
            // Byte 0 runs from 0 at the left edge to 255 at the right: at width 1920, x 1919 gives
            // 255; qMax keeps width 1 from dividing by zero.
            first[x * 4 + 0] = uint8_t((x * 255 / qMax(1, width - 1)) & 0xFF);
            first[x * 4 + 2] = tint;
            first[x * 4 + 3] = 0xFF;
        }
        for (int g = 0; g < 256; ++g) {
            uint8_t* row = first + g * rowBytes;
            if (g > 0)
                std::memcpy(row, first, size_t(rowBytes));
            for (int x = 0; x < width; ++x)
                row[x * 4 + 1] = uint8_t(g);
        }
    }
    // Each frame row's base green, 0 at the top to 255 at the bottom: at height 1080, row 1079
    // gives 255.
    if (rows_.height != height) {
        rows_.height = height;
        rows_.green.resize(size_t(height));
        for (int y = 0; y < height; ++y)
            rows_.green[size_t(y)] = uint8_t((y * 255 / qMax(1, height - 1)) & 0xFF);
    }
    // Frames 0 to 7 use shift 0, 8 to 15 shift 1, and the field repeats after 2048 frames.
    const int shift = int((n / kFramesPerShift) % 256);
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(rows_.bytes.constData());
    // Copies the rect's slice of each row from the cached row whose green is that row's base plus
    // the shift, modulo 256.
    auto field = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uint8_t g = uint8_t((rows_.green[size_t(y)] + shift) & 0xFF);
            const qsizetype at = qsizetype(y) * rowBytes + qsizetype(r.left()) * 4;
            std::memcpy(p + at, rows + g * rowBytes + qsizetype(r.left()) * 4, size_t(r.width()) * 4);
        }
    };
    // A buffer that is new or was moved knows nothing of what it shows.
    if (resized || p != reinterpret_cast<const uint8_t*>(before))
        drawn_.erase(std::remove_if(drawn_.begin(), drawn_.end(), [p](const Drawn& d) { return d.bytes == reinterpret_cast<const char*>(p); }), drawn_.end());
    // Entries are found by buffer address, because deliver() swaps buffers with the session and
    // the same two come back in turn.
    auto it = std::find_if(drawn_.begin(), drawn_.end(), [p](const Drawn& d) { return d.bytes == reinterpret_cast<const char*>(p); });
    if (it == drawn_.end()) {
        // Two buffers take turns; a few more come and go with display
        // changes.
        if (drawn_.size() >= 4)
            drawn_.erase(drawn_.begin());
        // A new entry keeps shift -1, which no shift from 0 to 255 equals, so its first render
        // paints the whole field.
        Drawn fresh;
        fresh.bytes = reinterpret_cast<const char*>(p);
        drawn_.push_back(std::move(fresh));
        it = drawn_.end() - 1;
    }
    const QRect whole(0, 0, width, height);
    // The buffer still shows this frame's field, so only the places drawn over it (square,
    // pointer) are painted back, clipped to the frame.
    if (it->width == width && it->height == height && it->tint == tint && it->shift == shift) {
        for (const QRect& r : it->over)
            field(r & whole);
    } else {
        field(whole);
        it->width = width;
        it->height = height;
        it->tint = tint;
        it->shift = shift;
    }
    it->over.clear();
    // At 1920 by 1080 the side is 135, the square runs at y 472, and x moves 8 px a frame,
    // wrapping after 1785.
    const int side = qMax(8, qMin(width, height) / 8);
    const int sx = int((n * 8) % qMax(1, width - side));
    const int sy = (height - side) / 2;
    const QRect square = QRect(sx, sy, side, side) & whole;
    for (int y = square.top(); y <= square.bottom(); ++y)
        std::memset(p + (qsizetype(y) * width + square.left()) * 4, 0xFF, size_t(square.width()) * 4);
    // Recorded so the next render of this buffer paints the square's place back.
    it->over.push_back(square);
}

// Polls every millisecond rather than blocking; false only when stop_ is seen while the lock is
// still taken, so callers still check stop_ once they hold it.
bool SimPeer::lockCore(std::unique_lock<std::recursive_mutex>& lock)
{
    while (!lock.try_lock()) {
        if (stop_)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// False ends the thread: on a stop, or when the session is gone.
bool SimPeer::deliver(QByteArray& frame, int width, int height)
{
    std::unique_lock lock(core_.mutex(), std::defer_lock);
    if (!lockCore(lock))
        return false;
    Core::Session* s = core_.session(key_);
    if (!s || stop_)
        return false;
    // A texture is written at once with a pitch of width*4, and consumed_ is set here since no
    // hand-back will come.
    if (s->texture) {
        auto* sink = reinterpret_cast<TextureSink*>(uintptr_t(s->texture));
        sink->write(sink->self, reinterpret_cast<const uint8_t*>(frame.constData()), width, height, width * 4);
        consumed_ = true;
    } else {
        // The UI has not read the last frame yet: this one is dropped without being posted or
        // counted, and run() waits for that frame's frameConsumed().
        if (s->frameReady)
            return true;
        // Double buffering: the frame just made becomes the one the UI
        // reads, the one it handed back is the next to draw into.
        s->frame.swap(frame);
        s->width = width;
        s->height = height;
        s->frameReady = true;
    }
    // Posted only for a delivered frame, after the lock-protected handover.
    core_.postSuccess(port_, CoreValue(std::vector<CoreValue> {qint64(1)}));
    ++framesSent_;
    return true;
}

// Ignored once logged in; the OS account is checked before the connection password, and each wrong
// answer posts a question again and leaves the thread waiting.
void SimPeer::login(const QString& osUsername, const QString& osPassword, const QString& password)
{
    if (loggedIn_)
        return;
    // Any non-empty user name passes, as long as the OS password matches.
    if (config_.osLogin && (osUsername.isEmpty() || osPassword != config_.osPassword)) {
        postEvent(msgboxEvent(QStringLiteral("session-re-login"), QStringLiteral("Login Error"), QStringLiteral("Wrong OS Account")));
        return;
    }
    if (!config_.password.isEmpty() && password != config_.password) {
        postEvent(msgboxEvent(QStringLiteral("re-input-password"), QStringLiteral("Password Error"), QStringLiteral("Wrong Password")));
        return;
    }
    {
        // Set under waitMutex_ so waitForLogin()'s wait cannot miss it.
        std::lock_guard lock(waitMutex_);
        loggedIn_ = true;
    }
    wake_.notify_all();
}

// With failReconnects 2, the first two calls fail with a retry offer and the third sends the start
// script again, on the caller's thread.
void SimPeer::reconnect()
{
    if (failReconnects_ > 0) {
        --failReconnects_;
        postEvent(msgboxEvent(QStringLiteral("error"), QStringLiteral("Connection Error"), QStringLiteral("Connection reset by peer"), true));
        return;
    }
    sendStartScript();
}

void SimPeer::elevate(const QString& username, const QString& password)
{
    // With an account, only the OS password of this peer elevates.
    if (!username.isEmpty() && password != config_.osPassword) {
        postEvent(msgboxEvent(QStringLiteral("elevation-error"), QStringLiteral("Elevation Error"), QStringLiteral("Failed to elevate")));
        return;
    }
    // The peer's user confirms at once: the wait ends with the peer's
    // elevated service running.
    postEvent(msgboxEvent(QStringLiteral("wait-uac"), QString(), QString()));
    postEvent(compact(QJsonObject {{QStringLiteral("name"), QStringLiteral("portable_service_running")},
                                   {QStringLiteral("running"), QStringLiteral("true")}}));
}

// Returns true without any message when no login is needed; otherwise blocks with no timeout until
// login() succeeds or stop() is called.
bool SimPeer::waitForLogin()
{
    if (loggedIn_)
        return true;
    // OS login without password gives "session-login", with password "session-login-password", and
    // a password alone "input-password".
    const QString type = config_.osLogin
        ? (config_.password.isEmpty() ? QStringLiteral("session-login") : QStringLiteral("session-login-password"))
        : QStringLiteral("input-password");
    postEvent(msgboxEvent(type, QStringLiteral("Password Required"), QString()));
    {
        std::unique_lock lock(waitMutex_);
        wake_.wait(lock, [this] { return stop_ || loggedIn_; });
        if (stop_)
            return false;
    }
    postEvent(msgboxEvent(QStringLiteral("success"), QStringLiteral("Successful"), QStringLiteral("Connected, waiting for image...")));
    return true;
}

void SimPeer::sendStartScript()
{
    // A copy, so the events are built from one consistent configuration.
    const Config c = config_;
    // Connection, peer info, permissions, two cursor shapes (ids 1 and 2, 16 and 24 px), then
    // cursor_id selects shape 1.
    const QByteArray script[] = {
        compact(QJsonObject {{QStringLiteral("name"), QStringLiteral("connection_ready")},
                             {QStringLiteral("secure"), c.profile.secure ? QStringLiteral("true") : QStringLiteral("false")},
                             {QStringLiteral("direct"), c.profile.direct ? QStringLiteral("true") : QStringLiteral("false")}}),
        peerInfoEvent(c),
        compact(QJsonObject {{QStringLiteral("name"), QStringLiteral("permission")},
                             {QStringLiteral("keyboard"), QStringLiteral("true")},
                             {QStringLiteral("clipboard"), QStringLiteral("true")},
                             {QStringLiteral("audio"), QStringLiteral("true")},
                             {QStringLiteral("file"), QStringLiteral("true")}}),
        cursorDataEvent(1, 16, 0x2060E0FFu),
        cursorDataEvent(2, 24, 0xE04020FFu),
        compact(QJsonObject {{QStringLiteral("name"), QStringLiteral("cursor_id")}, {QStringLiteral("id"), QStringLiteral("1")}}),
    };
    for (const QByteArray& event : script) {
        // Checked between events so a stop ends the script early.
        if (stop_)
            return;
        postEvent(event);
    }
    // Sent after the script only when the profile has one, without a stop check.
    if (!c.profile.fingerprint.isEmpty())
        postEvent(compact(QJsonObject {{QStringLiteral("name"), QStringLiteral("fingerprint")},
                                       {QStringLiteral("fingerprint"), c.profile.fingerprint}}));
}

void SimPeer::run()
{
    const Config c = config_;
    if (!waitForLogin())
        return;
    sendStartScript();

    QByteArray back;
    // fps 30 gives 33 ms between frames; fps 0, or above 1000 where the division gives 0, gives no
    // sleep.
    const int interval = c.fps > 0 ? 1000 / c.fps : 0;
    auto lastCursor = std::chrono::steady_clock::now();
    auto lastQuality = lastCursor;
    qint64 n = 0;
    // The frame made ahead, while the UI still works on the last one: its
    // size and display, none while there is none.
    std::optional<std::pair<QSize, int>> ahead;
    while (!stop_) {
        // Before the wait for the UI, so that reports go on while it holds
        // a frame.
        const auto tick = std::chrono::steady_clock::now();
        // Checked on every pass, including the 200 ms timeouts, so reports go on at about once a
        // second while the UI holds a frame.
        if (tick - lastQuality >= std::chrono::seconds(1)) {
            lastQuality = tick;
            postQualityIfShown(n);
        }
        if (!ahead) {
            const int display = display_;
            const QSize size = displaySize(c, display);
            render(back, size.width(), size.height(), n);
            ahead = std::pair(size, display);
        }
        {
            std::unique_lock lock(waitMutex_);
            // consumed_ starts true, so the first frame goes out at once; a timeout without a
            // hand-back loops back to the quality check.
            wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_ || consumed_; });
            if (stop_)
                break;
            if (!consumed_)
                continue;
            consumed_ = false;
        }
        // Cleared as read, so one request halves exactly one frame: 1920 by 1080 goes out as 960
        // by 540, never below 1 by 1.
        const bool mismatch = mismatch_.exchange(false);
        const int display = display_;
        const QSize shown = displaySize(c, display);
        const int w = mismatch ? qMax(1, shown.width() / 2) : shown.width();
        const int h = mismatch ? qMax(1, shown.height() / 2) : shown.height();
        // Made again only when the display or its size changed meanwhile.
        if (ahead->first != QSize(w, h) || ahead->second != display)
            render(back, w, h, n);
        ahead.reset();
        // The ahead frame was rendered with the old n; the increment advances the square and shift
        // for the next.
        ++n;
        // The pointer as it is now, over the frame made ahead.
        drawPointer(back, w, h);
        if (!deliver(back, w, h))
            break;

        const auto now = std::chrono::steady_clock::now();
        // The cursor circles the primary display's centre with radii of a quarter width and
        // height, angle n/20 radians, so one circle takes about 126 frames.
        if (c.cursorMoves && now - lastCursor >= std::chrono::milliseconds(c.cursorEveryMs)) {
            lastCursor = now;
            const double a = double(n) / 20.0;
            postEvent(compact(QJsonObject {
                {QStringLiteral("name"), QStringLiteral("cursor_position")},
                {QStringLiteral("x"), QString::number(int(c.width / 2 + std::cos(a) * c.width / 4))},
                {QStringLiteral("y"), QString::number(int(c.height / 2 + std::sin(a) * c.height / 4))},
            }));
        }
        if (interval > 0 && !sleepFor(interval))
            break;
    }
}

namespace {

QJsonObject parsedObject(const QString& text, bool* ok)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// Decimal texts as numbers; anything else is kept as it came.
QJsonValue numberOrText(const QJsonValue& v)
{
    bool ok = false;
    // A JSON number has no string form here, so toInt fails and it is kept as a number: "12"
    // becomes 12, "1.5" stays "1.5" and 7 stays 7.
    const int n = v.toString().toInt(&ok);
    return ok ? QJsonValue(n) : v;
}

// The modifier keys a message carries at its top level, in their order.
QJsonArray modifiersOf(const QJsonObject& o)
{
    QJsonArray mods;
    // Only the string "true" counts; a JSON true or "1" adds no modifier.
    for (const char* key : {"ctrl", "shift", "alt", "command"})
        if (o.value(QLatin1String(key)).toString() == QLatin1String("true"))
            mods.append(QLatin1String(key));
    return mods;
}

std::optional<QPoint> pointOf(const QJsonObject& o)
{
    // Both must be JSON numbers; text coordinates such as "12" give no point.
    if (!o.value(QStringLiteral("x")).isDouble() || !o.value(QStringLiteral("y")).isDouble())
        return std::nullopt;
    return QPoint(o.value(QStringLiteral("x")).toInt(), o.value(QStringLiteral("y")).toInt());
}

} // namespace

// The raw text is kept in every result; id, type and buttons are copied as they came, x and y
// through numberOrText, and modifiers is present whenever the text parsed.
QJsonObject SimPeer::decodeMouse(const QString& msg)
{
    bool ok = false;
    const QJsonObject raw = parsedObject(msg, &ok);
    QJsonObject e {{QStringLiteral("kind"), QStringLiteral("mouse")}, {QStringLiteral("text"), msg}};
    if (!ok) {
        e.insert(QStringLiteral("invalid"), true);
        return e;
    }
    for (const char* key : {"id", "type", "buttons"})
        if (raw.contains(QLatin1String(key)))
            e.insert(QLatin1String(key), raw.value(QLatin1String(key)));
    for (const char* key : {"x", "y"})
        if (raw.contains(QLatin1String(key)))
            e.insert(QLatin1String(key), numberOrText(raw.value(QLatin1String(key))));
    e.insert(QStringLiteral("modifiers"), modifiersOf(raw));
    return e;
}

QJsonObject SimPeer::decodePointer(const QString& msg)
{
    bool ok = false;
    const QJsonObject raw = parsedObject(msg, &ok);
    QJsonObject e {{QStringLiteral("kind"), QStringLiteral("pointer")}, {QStringLiteral("text"), msg}};
    // Read before the validity check; a failed parse leaves raw and v empty, which the check then
    // rejects.
    const QJsonObject v = raw.value(QStringLiteral("v")).toObject();
    if (!ok || !raw.value(QStringLiteral("k")).isString() || !v.value(QStringLiteral("t")).isString()) {
        e.insert(QStringLiteral("invalid"), true);
        return e;
    }
    e.insert(QStringLiteral("k"), raw.value(QStringLiteral("k")));
    e.insert(QStringLiteral("t"), v.value(QStringLiteral("t")));
    // The inner v replaces the outer one, so receivePointer() reads its position from this value.
    e.insert(QStringLiteral("v"), v.value(QStringLiteral("v")));
    e.insert(QStringLiteral("modifiers"), modifiersOf(raw));
    return e;
}

// A null position leaves the last known one in place, so presses do not erase where the pointer
// was.
void SimPeer::record(QJsonObject entry, std::optional<QPoint> position)
{
    std::lock_guard lock(inputMutex_);
    input_.append(entry);
    if (position)
        lastPointer_ = position;
}

void SimPeer::receiveLegacyKey(const QString& name, bool down, bool press, bool alt, bool ctrl, bool shift, bool command)
{
    // The key is journalled as the UI sent it, without any check against the keyboard mode.
    record({{QStringLiteral("kind"), QStringLiteral("key")},
            {QStringLiteral("mode"), QStringLiteral("legacy")},
            {QStringLiteral("name"), name},
            {QStringLiteral("down"), down},
            {QStringLiteral("press"), press},
            {QStringLiteral("alt"), alt},
            {QStringLiteral("ctrl"), ctrl},
            {QStringLiteral("shift"), shift},
            {QStringLiteral("command"), command}});
}

void SimPeer::receiveMapKey(const QString& name, int platformCode, int positionCode, int lockModes, bool down)
{
    // Codes are stored as given, whatever the peer's current keyboard mode.
    record({{QStringLiteral("kind"), QStringLiteral("key")},
            {QStringLiteral("mode"), QStringLiteral("map")},
            {QStringLiteral("name"), name},
            {QStringLiteral("platform_code"), platformCode},
            {QStringLiteral("position_code"), positionCode},
            {QStringLiteral("lock_modes"), lockModes},
            {QStringLiteral("down"), down}});
}

void SimPeer::receiveMouse(const QString& msg)
{
    const QJsonObject e = decodeMouse(msg);
    // Moves give a position; presses and releases say "0", "0".
    const QString type = e.value(QStringLiteral("type")).toString();
    // A message with no type, or an empty type with buttons, is a move: {"x":"5","y":"6"} records
    // the point (5, 6), which pointOf reads from the numbers decodeMouse made; a non-decimal x
    // gives no point.
    const bool positioned = !e.contains(QStringLiteral("type")) || (type.isEmpty() && e.contains(QStringLiteral("buttons")));
    record(e, positioned ? pointOf(e) : std::nullopt);
}

void SimPeer::receivePointer(const QString& msg)
{
    const QJsonObject e = decodePointer(msg);
    const QString t = e.value(QStringLiteral("t")).toString();
    // A pan update carries a delta, not a position.
    const bool positioned = e.value(QStringLiteral("v")).isObject() && t != QLatin1String("pan_update");
    record(e, positioned ? pointOf(e.value(QStringLiteral("v")).toObject()) : std::nullopt);
}

void SimPeer::receiveEnterOrLeave(bool enter)
{
    record({{QStringLiteral("kind"), QStringLiteral("enter")}, {QStringLiteral("enter"), enter}});
}

// Returns a copy, so the caller can read it after the lock is released.
QJsonArray SimPeer::inputJournal() const
{
    std::lock_guard lock(inputMutex_);
    return input_;
}

// Leaves lastPointer alone, so the cross is still drawn after a clear.
void SimPeer::clearInputJournal()
{
    std::lock_guard lock(inputMutex_);
    input_ = QJsonArray();
}

std::optional<QPoint> SimPeer::lastPointer() const
{
    std::lock_guard lock(inputMutex_);
    return lastPointer_;
}

QString SimPeer::keyboardMode() const
{
    std::lock_guard lock(inputMutex_);
    return keyboardMode_;
}

void SimPeer::setKeyboardMode(const QString& mode)
{
    std::lock_guard lock(inputMutex_);
    keyboardMode_ = mode;
}

void SimPeer::drawPointer(QByteArray& frame, int width, int height)
{
    const std::optional<QPoint> p = lastPointer();
    if (!p)
        return;
    // A red cross, 15 px wide, over the pattern (BGRA).
    uint8_t* bytes = reinterpret_cast<uint8_t*>(frame.data());
    // Each pixel is clipped on its own, so a cross near an edge is drawn in part.
    auto put = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* px = bytes + (qsizetype(y) * width + x) * 4;
        px[0] = 0x00;
        px[1] = 0x00;
        px[2] = 0xFF;
        px[3] = 0xFF;
    };
    // Offsets -7 to 7 in both directions; the centre pixel is written twice.
    for (int d = -7; d <= 7; ++d) {
        put(p->x() + d, p->y());
        put(p->x(), p->y() + d);
    }
    // Records the cross's 15 by 15 box on this buffer's entry so its next render paints it back;
    // render() clips the box to the frame.
    for (Drawn& d : drawn_) {
        if (d.bytes == frame.constData())
            d.over.push_back(QRect(p->x() - 7, p->y() - 7, 15, 15));
    }
}

std::optional<QByteArray> SimPeer::handleControl(Core& core, const QString& json)
{
    // Invalid JSON yields an empty object and so no command, which returns none.
    const QJsonObject msg = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString cmd = msg.value(QStringLiteral("sim")).toString();
    if (cmd != QLatin1String("input_journal") && cmd != QLatin1String("keyboard_mode"))
        return std::nullopt;
    // An empty or missing session matches every session with a simulated peer.
    const QString wanted = msg.value(QStringLiteral("session")).toString();
    const QString mode = msg.value(QStringLiteral("mode")).toString();
    // An unknown mode is not set, but the answer still reports each session's current mode.
    const bool setMode = mode == QLatin1String("legacy") || mode == QLatin1String("map");
    QJsonArray sessions;
    // The core's lock is held while each peer's inputMutex_ is taken, so code taking both must
    // take them in that order.
    std::lock_guard lock(core.mutex());
    for (auto it = core.sessions().begin(); it != core.sessions().end(); ++it) {
        if (!it->sim || (!wanted.isEmpty() && it.key() != wanted))
            continue;
        if (cmd == QLatin1String("keyboard_mode") && setMode)
            it->sim->setKeyboardMode(mode);
        // Each entry has the session and keyboard mode, the journal only for "input_journal", and
        // the pointer only when one is known, e.g.
        // {"sessions":[{"session":"a","keyboard_mode":"map"}]}.
        QJsonObject entry {{QStringLiteral("session"), it.key()}, {QStringLiteral("keyboard_mode"), it->sim->keyboardMode()}};
        if (cmd == QLatin1String("input_journal"))
            entry.insert(QStringLiteral("input"), it->sim->inputJournal());
        if (const auto p = it->sim->lastPointer())
            entry.insert(QStringLiteral("pointer"), QJsonObject {{QStringLiteral("x"), p->x()}, {QStringLiteral("y"), p->y()}});
        sessions.append(entry);
    }
    return QJsonDocument(QJsonObject {{QStringLiteral("sessions"), sessions}}).toJson(QJsonDocument::Compact);
}

void SimPeer::postQualityIfShown(qint64 frames)
{
    {
        // The lock is held only to read the toggle and released before posting, so posting runs
        // without the core's lock.
        std::unique_lock lock(core_.mutex(), std::defer_lock);
        if (!lockCore(lock))
            return;
        const Core::Session* s = core_.session(key_);
        // Returns on stop, a missing session, or the toggle off or absent.
        if (!s || !s->toggles.value(QStringLiteral("show-quality-monitor"), false))
            return;
    }
    // Figures as a peer formats them; the delay wanders so that a view can
    // be seen to update.
    const QString delay = QString::number(20 + frames % 17);
    postEvent(compact(QJsonObject {
        {QStringLiteral("name"), QStringLiteral("update_quality_status")},
        {QStringLiteral("speed"), QStringLiteral("1.82MB/s")},
        {QStringLiteral("fps"), QString::number(config_.fps > 0 ? config_.fps : 60)},
        {QStringLiteral("delay"), delay},
        {QStringLiteral("target_bitrate"), QStringLiteral("4000")},
        {QStringLiteral("codec_format"), QStringLiteral("VP9")},
    }));
}
