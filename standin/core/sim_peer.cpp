#include "sim_peer.h"

#include "core.h"

#include "../../src/bridge/texture_sink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

std::mutex g_configMutex;
std::optional<SimPeer::Config> g_config;
std::optional<bool> g_enabled;

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString colorsText(int size, uint32_t rgba)
{
    // A filled square with a one-pixel transparent rim, as text: the peer
    // sends every value of its events as text.
    QStringList values;
    values.reserve(size * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool rim = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            values << QString::number((rgba >> 24) & 0xFF) << QString::number((rgba >> 16) & 0xFF)
                   << QString::number((rgba >> 8) & 0xFF) << QString::number(rim ? 0 : (rgba & 0xFF));
        }
    }
    return QLatin1Char('[') + values.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

SimPeer::Config SimPeer::defaultConfig()
{
    std::lock_guard lock(g_configMutex);
    if (g_config)
        return *g_config;
    Config c;
    const QStringList size = QString::fromLocal8Bit(qgetenv("TESSARO_SIM_DISPLAY")).split(QLatin1Char('x'));
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        c.width = size[0].toInt();
        c.height = size[1].toInt();
    }
    bool ok = false;
    const int fps = qEnvironmentVariableIntValue("TESSARO_SIM_FPS", &ok);
    if (ok && fps >= 0)
        c.fps = fps;
    c.password = qEnvironmentVariable("TESSARO_SIM_PASSWORD");
    c.osLogin = qEnvironmentVariableIntValue("TESSARO_SIM_OS_LOGIN") == 1;
    c.osPassword = qEnvironmentVariable("TESSARO_SIM_OS_PASSWORD");
    const int displays = qEnvironmentVariableIntValue("TESSARO_SIM_DISPLAYS", &ok);
    if (ok && displays >= 1 && displays <= 8)
        c.displays = displays;
    const int fails = qEnvironmentVariableIntValue("TESSARO_SIM_FAIL_RECONNECTS", &ok);
    if (ok && fails >= 0)
        c.failReconnects = fails;
    return c;
}

void SimPeer::setDefaultConfig(Config config)
{
    std::lock_guard lock(g_configMutex);
    g_config = config;
}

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

QByteArray SimPeer::peerInfoEvent(const Config& config)
{
    QJsonArray displays;
    for (int i = 0; i < qMax(1, config.displays); ++i) {
        displays.append(QJsonObject {{QStringLiteral("x"), i * config.width},
                                     {QStringLiteral("y"), 0},
                                     {QStringLiteral("width"), config.width},
                                     {QStringLiteral("height"), config.height},
                                     {QStringLiteral("cursor_embedded"), 0}});
    }
    return compact(QJsonObject {
        {QStringLiteral("name"), QStringLiteral("peer_info")},
        {QStringLiteral("version"), QStringLiteral("1.0.0")},
        {QStringLiteral("username"), QStringLiteral("sim")},
        {QStringLiteral("hostname"), QStringLiteral("simulated-peer")},
        {QStringLiteral("platform"), QStringLiteral("Linux")},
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
    if (hasRetry)
        o.insert(QStringLiteral("hasRetry"), QStringLiteral("true"));
    return compact(o);
}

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

SimPeer::SimPeer(Core& core, QString sessionKey, int64_t port, Config config) :
    m_core(core), m_key(std::move(sessionKey)), m_port(port), m_config(config), m_failReconnects(config.failReconnects)
{
    m_loggedIn = config.password.isEmpty() && !config.osLogin;
    m_thread = std::thread([this] { run(); });
}

SimPeer::~SimPeer()
{
    stop();
}

void SimPeer::stop()
{
    m_stop = true;
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void SimPeer::frameConsumed()
{
    {
        std::lock_guard lock(m_waitMutex);
        m_consumed = true;
    }
    m_wake.notify_all();
}

void SimPeer::postEvent(const QByteArray& json)
{
    m_core.postSuccess(m_port, CoreValue(std::vector<CoreValue> {qint64(0), QString::fromUtf8(json)}));
}

bool SimPeer::sleepFor(int ms)
{
    std::unique_lock lock(m_waitMutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
    return !m_stop;
}

void SimPeer::render(QByteArray& frame, int width, int height, qint64 n)
{
    const qsizetype size = qsizetype(width) * height * 4;
    if (frame.size() != size)
        frame.resize(size);
    uint8_t* p = reinterpret_cast<uint8_t*>(frame.data());
    // A slowly shifting colour field with a bright square that crosses it,
    // so that every frame differs from the one before.
    const int shift = int(n % 256);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = p + qsizetype(y) * width * 4;
        const uint8_t g = uint8_t((y * 255 / qMax(1, height - 1) + shift) & 0xFF);
        for (int x = 0; x < width; ++x) {
            row[x * 4 + 0] = uint8_t((x * 255 / qMax(1, width - 1)) & 0xFF);
            row[x * 4 + 1] = g;
            row[x * 4 + 2] = 0x40;
            row[x * 4 + 3] = 0xFF;
        }
    }
    const int side = qMax(8, qMin(width, height) / 8);
    const int sx = int((n * 8) % qMax(1, width - side));
    const int sy = (height - side) / 2;
    for (int y = sy; y < sy + side && y < height; ++y)
        std::memset(p + (qsizetype(y) * width + sx) * 4, 0xFF, size_t(side) * 4);
}

bool SimPeer::deliver(QByteArray& frame, int width, int height)
{
    // Never block on the core's lock: whoever holds it may be waiting for
    // this thread to stop.
    std::unique_lock lock(m_core.mutex(), std::defer_lock);
    while (!lock.try_lock()) {
        if (m_stop)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Core::Session* s = m_core.session(m_key);
    if (!s || m_stop)
        return false;
    if (s->texture) {
        auto* sink = reinterpret_cast<TextureSink*>(uintptr_t(s->texture));
        sink->write(sink->self, reinterpret_cast<const uint8_t*>(frame.constData()), width, height, width * 4);
        m_consumed = true;
    } else {
        if (s->frameReady)
            return true;
        // Double buffering: the frame just made becomes the one the UI
        // reads, the one it handed back is the next to draw into.
        s->frame.swap(frame);
        s->width = width;
        s->height = height;
        s->frameReady = true;
    }
    m_core.postSuccess(m_port, CoreValue(std::vector<CoreValue> {qint64(1)}));
    ++m_framesSent;
    return true;
}

void SimPeer::login(const QString& osUsername, const QString& osPassword, const QString& password)
{
    if (m_loggedIn)
        return;
    if (m_config.osLogin && (osUsername.isEmpty() || osPassword != m_config.osPassword)) {
        postEvent(msgboxEvent(QStringLiteral("session-re-login"), QStringLiteral("Login Error"), QStringLiteral("Wrong OS Account")));
        return;
    }
    if (!m_config.password.isEmpty() && password != m_config.password) {
        postEvent(msgboxEvent(QStringLiteral("re-input-password"), QStringLiteral("Password Error"), QStringLiteral("Wrong Password")));
        return;
    }
    {
        std::lock_guard lock(m_waitMutex);
        m_loggedIn = true;
    }
    m_wake.notify_all();
}

void SimPeer::reconnect()
{
    if (m_failReconnects > 0) {
        --m_failReconnects;
        postEvent(msgboxEvent(QStringLiteral("error"), QStringLiteral("Connection Error"), QStringLiteral("Connection reset by peer"), true));
        return;
    }
    sendStartScript();
}

void SimPeer::switchDisplay(int index)
{
    if (index < 0 || index >= qMax(1, m_config.displays))
        return;
    // Every value as text, as a peer sends them.
    postEvent(compact(QJsonObject {{QStringLiteral("name"), QStringLiteral("switch_display")},
                                   {QStringLiteral("display"), QString::number(index)},
                                   {QStringLiteral("x"), QString::number(index * m_config.width)},
                                   {QStringLiteral("y"), QStringLiteral("0")},
                                   {QStringLiteral("width"), QString::number(m_config.width)},
                                   {QStringLiteral("height"), QString::number(m_config.height)},
                                   {QStringLiteral("cursor_embedded"), QStringLiteral("0")},
                                   {QStringLiteral("original_width"), QString::number(m_config.width)},
                                   {QStringLiteral("original_height"), QString::number(m_config.height)}}));
}

void SimPeer::elevate(const QString& username, const QString& password)
{
    // With an account, only the OS password of this peer elevates.
    if (!username.isEmpty() && password != m_config.osPassword) {
        postEvent(msgboxEvent(QStringLiteral("elevation-error"), QStringLiteral("Elevation Error"), QStringLiteral("Failed to elevate")));
        return;
    }
    postEvent(msgboxEvent(QStringLiteral("wait-uac"), QString(), QString()));
}

bool SimPeer::waitForLogin()
{
    if (m_loggedIn)
        return true;
    const QString type = m_config.osLogin
        ? (m_config.password.isEmpty() ? QStringLiteral("session-login") : QStringLiteral("session-login-password"))
        : QStringLiteral("input-password");
    postEvent(msgboxEvent(type, QStringLiteral("Password Required"), QString()));
    {
        std::unique_lock lock(m_waitMutex);
        m_wake.wait(lock, [this] { return m_stop || m_loggedIn; });
        if (m_stop)
            return false;
    }
    postEvent(msgboxEvent(QStringLiteral("success"), QStringLiteral("Successful"), QStringLiteral("Connected, waiting for image...")));
    return true;
}

void SimPeer::sendStartScript()
{
    const Config c = m_config;
    const QByteArray script[] = {
        compact(QJsonObject {{QStringLiteral("name"), QStringLiteral("connection_ready")},
                             {QStringLiteral("secure"), QStringLiteral("true")},
                             {QStringLiteral("direct"), QStringLiteral("false")}}),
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
        if (m_stop)
            return;
        postEvent(event);
    }
}

void SimPeer::run()
{
    const Config c = m_config;
    if (!waitForLogin())
        return;
    sendStartScript();

    QByteArray back;
    const int interval = c.fps > 0 ? 1000 / c.fps : 0;
    auto lastCursor = std::chrono::steady_clock::now();
    qint64 n = 0;
    while (!m_stop) {
        {
            std::unique_lock lock(m_waitMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_stop || m_consumed; });
            if (m_stop)
                break;
            if (!m_consumed)
                continue;
            m_consumed = false;
        }
        const bool mismatch = m_mismatch.exchange(false);
        const int w = mismatch ? qMax(1, c.width / 2) : c.width;
        const int h = mismatch ? qMax(1, c.height / 2) : c.height;
        render(back, w, h, n++);
        if (!deliver(back, w, h))
            break;

        const auto now = std::chrono::steady_clock::now();
        if (now - lastCursor >= std::chrono::milliseconds(500)) {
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
