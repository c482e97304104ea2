#pragma once

#include <QVariantMap>

#include <cstdint>
#include <optional>

class NativeUiPort;

// The core's "native_ui" requests of this window instance. A request names
// a native function of this process by its address, so the handler takes
// it only from the in-process core's own event stream (the caller's duty:
// the core never relays these between instances), and only as a whole,
// non-zero number that fits a pointer; anything else shows and calls
// nothing. The peer selection's callback is called exactly once.
class NativeUiHandler {
public:
    using NativeCallback = bool (*)(std::int32_t code, const std::uint8_t* data, std::uint64_t length, void* userData);

    explicit NativeUiHandler(NativeUiPort& port);

    // False for another event or action, or a request that is not well formed.
    bool onEvent(const QVariantMap& event);

    // A callback address as the event carries it; none when it is not one.
    static std::optional<std::uintptr_t> callbackAddress(const QVariant& value);
    // The JSON text {"peers": [...]} handed to the callback, NUL-terminated
    // in memory; the length passed leaves the NUL out.
    static QByteArray peersText(const QStringList& ids);

    void showPeerSelectionDialog(std::function<void(const QStringList&)> onPeersSelected, std::function<void()> onClose);

private:
    NativeUiPort& port_;
};
