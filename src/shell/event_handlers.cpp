#include "event_handlers.h"

#include "native_ui_handler.h"
#include "platform_ffi.h"
#include "refresh_wrapper.h"
#include "shared_registry.h"

#include <QtDebug>

std::optional<ThemeMode> themeModeFromEvent(const QVariantMap& event)
{
    const auto it = event.constFind(QStringLiteral("dark"));
    if (it == event.constEnd())
        return std::nullopt;
    return MyTheme::themeModeFromOption(it->toString());
}

namespace {

QCoro::Task<void> onTheme(const EventMap& event)
{
    const std::optional<ThemeMode> mode = themeModeFromEvent(event);
    if (!mode)
        co_return;
    const ThemeMode m = *mode;
    qDebug().noquote() << "theme changed: " + toShortString(m);
    co_await MyTheme::changeDarkMode(m);
}

QCoro::Task<void> onLanguage(const EventMap&)
{
    // Every window builds its view again, reading its texts anew.
    co_await reloadAllWindows();
}

QCoro::Task<void> onNativeUi(const EventMap& event)
{
    // Only the in-process core's own stream reaches this handler; the root
    // binds the instance's NativeUiHandler.
    if (auto handler = rx::SharedRegistry::instance().find<NativeUiHandler>())
        handler->onEvent(event);
    co_return;
}

} // namespace

void registerEventHandler(bool mainInstance)
{
    PlatformFFI& ffi = platformFFI();
    if (!mainInstance) {
        ffi.registerEventHandler(QStringLiteral("theme"), QStringLiteral("theme"), onTheme);
        ffi.registerEventHandler(QStringLiteral("language"), QStringLiteral("language"), onLanguage);
    }
    ffi.registerEventHandler(QStringLiteral("native_ui"), QStringLiteral("native_ui"), onNativeUi);
}
