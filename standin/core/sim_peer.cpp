#include "sim_peer.h"

#include "core.h"

#include "../../src/bridge/texture_sink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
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

namespace {

QSize displaySize(const SimPeer::Config& c, int index)
{
    if (index == 1 && c.profile.twoDisplays)
        return QSize(c.profile.secondWidth, c.profile.secondHeight);
    return QSize(c.width, c.height);
}

QJsonObject displayObject(const SimPeer::Config& c, int index)
{
    const QSize size = displaySize(c, index);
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
    for (auto it = o.begin(); it != o.end(); ++it)
        it.value() = QString::number(it.value().toInt());
    o.insert(QStringLiteral("name"), QStringLiteral("switch_display"));
    o.insert(QStringLiteral("display"), QString::number(index));
    return compact(o);
}

void SimPeer::switchDisplay(int index)
{
    const int count = m_config.profile.twoDisplays ? 2 : 1;
    if (index < 0 || index >= count)
        return;
    m_display = index;
    postEvent(switchDisplayEvent(m_config, index));
}

QByteArray SimPeer::peerInfoEvent(const Config& config)
{
    QJsonArray displays {displayObject(config, 0)};
    if (config.profile.twoDisplays)
        displays.append(displayObject(config, 1));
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
    m_core(core), m_key(std::move(sessionKey)), m_port(port), m_config(config)
{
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
    const uint8_t tint = uint8_t(m_config.profile.tint + m_display * 0x60);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = p + qsizetype(y) * width * 4;
        const uint8_t g = uint8_t((y * 255 / qMax(1, height - 1) + shift) & 0xFF);
        for (int x = 0; x < width; ++x) {
            row[x * 4 + 0] = uint8_t((x * 255 / qMax(1, width - 1)) & 0xFF);
            row[x * 4 + 1] = g;
            row[x * 4 + 2] = tint;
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

void SimPeer::run()
{
    const Config c = m_config;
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
        if (m_stop)
            return;
        postEvent(event);
    }
    if (!c.profile.fingerprint.isEmpty())
        postEvent(compact(QJsonObject {{QStringLiteral("name"), QStringLiteral("fingerprint")},
                                       {QStringLiteral("fingerprint"), c.profile.fingerprint}}));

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
        const QSize shown = displaySize(c, m_display);
        const int w = mismatch ? qMax(1, shown.width() / 2) : shown.width();
        const int h = mismatch ? qMax(1, shown.height() / 2) : shown.height();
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
