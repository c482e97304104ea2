#pragma once

#include "brisko_impl.h"
#include "native_library.h"

#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <span>
#include <utility>
#include <vector>

// The key to the one PlatformFFI (platformFFI() below): declared here and
// defined by the composition root alone (platform_ffi_access.h in src/app,
// on the include path of the root's libraries and of programs only), so
// that nothing below the root can make one. The accessor and the one object
// are defined there too, in a library only the root and programs link: a
// library below the root that reaches them, however it spells the call,
// fails its own link.
struct BridgeRootKey;

// A global event of the core: the decoded JSON object, "name" included.
using EventMap = QVariantMap;
// Handlers of global events run on the UI loop and may wait.
using EventHandler = std::function<QCoro::Task<void>(const EventMap& event)>;

// The one object through which a UI instance meets the core library: it
// opens the library, starts the core under the instance's role name, keeps
// the binding as ffiBind, and hands every global event to the handlers
// registered under its name, or to the fallback handler when none takes it.
// Everything runs on the UI loop. The root reaches the one object through
// platformFFI(), which takes the root's key; the rest are handed ports, and
// ask it for the core's texts only (localeText()).
class PlatformFFI {
public:
    PlatformFFI(const PlatformFFI&) = delete;
    PlatformFFI& operator=(const PlatformFFI&) = delete;
    ~PlatformFFI();

    // Opens the core library and starts the core under `appType` ("main",
    // "cm", "remote", "file transfer", "port forward"); a "remote" instance
    // passes its window id, which goes with the role name to the core as
    // "remote,<id>". Fails only when the library does not open; a failure of
    // the later start-up steps is printed ("initialize failed: ...") and
    // leaves ffiBind unbound or the core partly started.
    QCoro::Task<void> init(QString appType, int windowId = -1);

    // False when handlerName is already registered for eventName; the first
    // one registered stays.
    bool registerEventHandler(const QString& eventName, const QString& handlerName, EventHandler handler);
    void unregisterEventHandler(const QString& eventName, const QString& handlerName);
    // Replaces the handler of events that no registered handler takes.
    QCoro::Task<void> setEventCallback(EventHandler handler);
    // Drops every handler and the fallback, and with them what they hold,
    // at the end of the instance: this object lives until the process ends.
    void releaseHandlers();
    // Runs the handlers registered under the event's "name", one after the
    // other in registration order; false when there is none.
    QCoro::Task<bool> tryHandle(EventMap event);

    // The core's text for a UI text key in `locale` (see localeName()).
    QString translate(const QString& name, const QString& locale);
    // The one object's text for a UI text key in localeName(): what every
    // view shows of the core's texts (translate(), translation_and_options.h)
    // and all that a layer below the root asks of the one object itself.
    static QString localeText(const QString& name);

    // The session's current frame, `size` bytes viewed in place in the
    // core's memory until nextRgba(); none when the core has no frame.
    std::optional<std::span<const uint8_t>> getRgba(const QUuid& sessionId, quint64 size);
    quint64 getRgbaSize(const QUuid& sessionId);
    void nextRgba(const QUuid& sessionId);
    void registerTexture(const QUuid& sessionId, quint64 ptr);

    // Nothing to do on this platform: completes with false on a later turn
    // of the UI loop.
    QCoro::Task<bool> invokeMethod();

    const QString& appType() const { return appType_; }
    const QString& documentsDir() const { return documentsDir_; }
    // The Windows build number read during init; 0 elsewhere.
    int osBuildNumber() const { return osBuildNumber_; }

    // Where init reads this computer's facts; tests replace them. Each may
    // throw std::exception when the fact cannot be read.
    struct DeviceSource {
        std::function<QString()> computerName;
        std::function<QString()> documentsFolder;
        std::function<int()> windowsBuildNumber;
    };
    void setDeviceSource(DeviceSource source) { device_ = std::move(source); }

    // The binding of the core's operations; unbound (every call fails) until
    // init has created it.
    BriskoImpl ffiBind;

private:
    // Makes the one object, on first use.
    friend PlatformFFI& platformFFI(const BridgeRootKey& key);
    PlatformFFI();

    void startGlobalEventStream(const QString& argument);
    QCoro::Task<void> handleGlobalEvent(QString text);

    // Each name's handlers are replaced, never changed in place, so that an
    // event holds on to the list it found while its handlers run without
    // copying it.
    using HandlerList = std::vector<std::pair<QString, EventHandler>>;
    using SharedHandlers = std::shared_ptr<const HandlerList>;
    SharedHandlers* entryFor(const QString& eventName);
    // The handlers registered under the event's "name" now; none when there
    // is no name or no handler.
    SharedHandlers handlersFor(const EventMap& event);

    QString appType_;
    QString documentsDir_;
    int osBuildNumber_ = 0;
    DeviceSource device_;
    std::optional<NativeLibrary> library_;
    uint8_t* (*getRgba_)(const char* sessionId) = nullptr;
    std::vector<std::pair<QString, SharedHandlers>> handlers_;
    EventHandler fallback_;
    BriskoStream<QString> globalStream_;
};

// The process-wide PlatformFFI, for whoever holds the root's key; defined
// in the root's deskui_bridge_access.
PlatformFFI& platformFFI(const BridgeRootKey& key);

// The operating system's locale name, read once on first use.
const QString& localeName();
