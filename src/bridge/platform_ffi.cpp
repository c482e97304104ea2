#include "platform_ffi.h"

#include "brisko_platform.h"
#include "device_info.h"
#include "flat_json.h"
#include "stack_trace.h"

#include <QDebug>
#include <QJsonObject>
#include <chrono>
#include <qcoro/qcorotimer.h>

namespace {

void debugLine(const QString& text)
{
    qDebug().noquote() << text;
}

QString errorText(const std::exception& e)
{
    if (auto* be = dynamic_cast<const BridgeError*>(&e))
        return be->toString();
    return QString::fromUtf8(e.what());
}

// Canonical lower-case text of a UUID, NUL-terminated, without allocating.
void uuidText(const QUuid& uuid, char (&out)[37])
{
    static const char hex[] = "0123456789abcdef";
    uint8_t b[16];
    BriskoPlatform::uuidBytes(uuid, b);
    int o = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[o++] = '-';
        out[o++] = hex[b[i] >> 4];
        out[o++] = hex[b[i] & 0xF];
    }
    out[o] = '\0';
}

// The one object once the root's accessor has made it, for localeText()
// alone: nothing else of this library hands it out.
PlatformFFI* made = nullptr;

} // namespace

const QString& localeName()
{
    static const QString name = DeviceInfo::localeName();
    return name;
}

PlatformFFI::PlatformFFI()
{
    device_.computerName = &DeviceInfo::computerName;
    device_.documentsFolder = &DeviceInfo::documentsFolder;
    device_.windowsBuildNumber = &DeviceInfo::windowsBuildNumber;
    made = this;
}

PlatformFFI::~PlatformFFI()
{
    if (made == this)
        made = nullptr;
}

QCoro::Task<void> PlatformFFI::init(QString appType, int windowId)
{
    appType_ = appType;
    // Not guarded: an instance whose core does not open does not start.
    library_ = NativeLibrary::open(NativeLibrary::coreFileName());
    debugLine(QStringLiteral("initializing FFI ") + appType);
    try {
        const NativeLibrary library = *library_;
        getRgba_ = reinterpret_cast<uint8_t* (*)(const char*)>(library.symbol("session_get_rgba"));
        if (!getRgba_) {
            throw BridgeError(QString::fromLatin1(BridgeError::kMissingExport),
                              QStringLiteral("Failed to lookup symbol 'session_get_rgba'"));
        }
        try {
            documentsDir_ = device_.documentsFolder();
        } catch (const std::exception& e) {
            debugLine(QStringLiteral("Failed to get documents directory: ") + errorText(e));
            documentsDir_.clear();
        }
        ffiBind = BriskoImpl([library](const char* name) { return library.symbol(name); });

        startGlobalEventStream(appType == QLatin1String("remote")
                                   ? QStringLiteral("remote,") + QString::number(windowId)
                                   : appType);

        QString name;
        try {
            osBuildNumber_ = device_.windowsBuildNumber();
            name = device_.computerName();
            if (name.isEmpty())
                throw std::runtime_error("the computer name is empty");
        } catch (const std::exception& e) {
            debugLine(QStringLiteral("get windows device info failed: ") + errorText(e));
            debugLine(currentStackTrace());
            name = QStringLiteral("unknown");
        }
        debugLine(QStringLiteral("_appType:") + appType + QStringLiteral(",info1-id:") + name + QStringLiteral(",info2-name:") + name + QStringLiteral(",dir:") + documentsDir_);

        if (appType == QLatin1String("cm"))
            co_await ffiBind.cmInit();
        co_await ffiBind.mainDeviceId(name);
        co_await ffiBind.mainDeviceName(name);
        co_await ffiBind.mainSetHomeDir();
        co_await ffiBind.mainInit(documentsDir_);
    } catch (const std::exception& e) {
        debugLine(QStringLiteral("initialize failed: ") + errorText(e));
        debugLine(currentStackTrace());
    } catch (...) {
        debugLine(QStringLiteral("initialize failed: unknown error"));
        debugLine(currentStackTrace());
    }
}

void PlatformFFI::startGlobalEventStream(const QString& argument)
{
    globalStream_ = ffiBind.startGlobalEventStream(argument);
    // Listened to for the life of the instance, without an error handler: a
    // stream that ends is not opened again.
    globalStream_.listen([this](QString text) { handleGlobalEvent(std::move(text)); });
}

QCoro::Task<void> PlatformFFI::handleGlobalEvent(QString text)
{
    // Each event runs as its own task; handlers of consecutive events may
    // interleave at their waits.
    try {
        // Nearly every event is texts under names: read in one pass, a text
        // of millions of characters costs a copy, not a decode per character,
        // and a list of records nested in it has its texts cut in that pass.
        QJsonParseError parseError;
        std::optional<EventMap> read = readJsonEventMap(text, &parseError, kNestedRecordLists);
        if (!read) {
            if (parseError.error != QJsonParseError::NoError) {
                throw std::runtime_error(QStringLiteral("FormatException: %1 at offset %2")
                                             .arg(parseError.errorString())
                                             .arg(parseError.offset)
                                             .toStdString());
            }
            throw std::runtime_error("the event is not a JSON object");
        }
        const EventMap event = std::move(*read);
        // As tryHandle, without a task of its own and a copy of the map.
        if (const SharedHandlers handlers = handlersFor(event)) {
            for (const auto& h : *handlers)
                co_await h.second(event);
        } else {
            EventHandler fallback = fallback_;
            if (fallback)
                co_await fallback(event);
        }
    } catch (const std::exception& e) {
        debugLine(QStringLiteral("json.decode fail(): ") + errorText(e));
    } catch (...) {
        debugLine(QStringLiteral("json.decode fail(): unknown error"));
    }
}

PlatformFFI::SharedHandlers* PlatformFFI::entryFor(const QString& eventName)
{
    for (auto& entry : handlers_) {
        if (entry.first == eventName)
            return &entry.second;
    }
    return nullptr;
}

bool PlatformFFI::registerEventHandler(const QString& eventName, const QString& handlerName, EventHandler handler)
{
    debugLine(QStringLiteral("registerEventHandler ") + eventName + QLatin1Char(' ') + handlerName);
    SharedHandlers* entry = entryFor(eventName);
    if (!entry) {
        handlers_.emplace_back(eventName, std::make_shared<const HandlerList>(HandlerList {{handlerName, std::move(handler)}}));
        return true;
    }
    for (const auto& h : **entry) {
        if (h.first == handlerName)
            return false;
    }
    auto list = std::make_shared<HandlerList>(**entry);
    list->emplace_back(handlerName, std::move(handler));
    *entry = std::move(list);
    return true;
}

void PlatformFFI::unregisterEventHandler(const QString& eventName, const QString& handlerName)
{
    debugLine(QStringLiteral("unregisterEventHandler ") + eventName + QLatin1Char(' ') + handlerName);
    SharedHandlers* entry = entryFor(eventName);
    if (!entry)
        return;
    for (auto it = (*entry)->begin(); it != (*entry)->end(); ++it) {
        if (it->first == handlerName) {
            auto list = std::make_shared<HandlerList>(**entry);
            list->erase(list->begin() + (it - (*entry)->begin()));
            *entry = std::move(list);
            return;
        }
    }
}

void PlatformFFI::releaseHandlers()
{
    // Taken out first: what goes may unregister itself as it goes.
    auto handlers = std::exchange(handlers_, {});
    auto fallback = std::exchange(fallback_, {});
    handlers.clear();
    fallback = nullptr;
}

QCoro::Task<void> PlatformFFI::setEventCallback(EventHandler handler)
{
    fallback_ = std::move(handler);
    co_return;
}

PlatformFFI::SharedHandlers PlatformFFI::handlersFor(const EventMap& event)
{
    const auto name = event.constFind(QStringLiteral("name"));
    if (name == event.constEnd())
        return {};
    SharedHandlers* entry = entryFor(name->toString());
    if (!entry || (*entry)->empty())
        return {};
    return *entry;
}

QCoro::Task<bool> PlatformFFI::tryHandle(EventMap event)
{
    // A handler may change the registry while it runs; this event goes to
    // the handlers that were registered when it arrived.
    const SharedHandlers handlers = handlersFor(event);
    if (!handlers)
        co_return false;
    for (const auto& h : *handlers)
        co_await h.second(event);
    co_return true;
}

QString PlatformFFI::translate(const QString& name, const QString& locale)
{
    return ffiBind.translate(name, locale);
}

QString PlatformFFI::localeText(const QString& name)
{
    // Before the root has made the one object there is no core to ask, as
    // with an unbound binding.
    if (!made) {
        throw BridgeError(QString::fromLatin1(BridgeError::kNotInitialized),
                          QStringLiteral("the core library is not loaded"));
    }
    return made->translate(name, localeName());
}

std::optional<std::span<const uint8_t>> PlatformFFI::getRgba(const QUuid& sessionId, quint64 size)
{
    if (!getRgba_)
        return std::nullopt;
    // The text lives on this frame: allocated here, freed on every way out.
    char text[37];
    uuidText(sessionId, text);
    if (BriskoPlatform* platform = ffiBind.platform())
        platform->ports().closeBatch();
    const uint8_t* data = getRgba_(text);
    if (!data)
        return std::nullopt;
    return std::span<const uint8_t>(data, size_t(size));
}

quint64 PlatformFFI::getRgbaSize(const QUuid& sessionId)
{
    return ffiBind.sessionGetRgbaSize(sessionId);
}

void PlatformFFI::nextRgba(const QUuid& sessionId)
{
    ffiBind.sessionNextRgba(sessionId);
}

void PlatformFFI::registerTexture(const QUuid& sessionId, quint64 ptr)
{
    ffiBind.sessionRegisterTexture(sessionId, ptr);
}

QCoro::Task<bool> PlatformFFI::invokeMethod()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return false;
}
