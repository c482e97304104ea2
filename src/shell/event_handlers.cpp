/*
 * Connects the core's named event streams to coroutine handlers. A "theme" event's "dark" text is
 * parsed by MyTheme and then applied through changeDarkMode. A "language" event rebuilds every
 * window so that the texts are read again. "native_ui" events are passed to the shared native UI
 * handler.
 */
#include "event_handlers.h"

#include "native_ui_handler.h"
#include "refresh_wrapper.h"

#include <QtDebug>

std::optional<ThemeMode> themeModeFromEvent(const QVariantMap& event)
{
    const auto it = event.constFind(QStringLiteral("dark"));
    if (it == event.constEnd())
        return std::nullopt;
    return MyTheme::themeModeFromOption(it->toString());
}

namespace {

QCoro::Task<void> onTheme(const QVariantMap& event)
{
    // An event without "dark" does nothing, and any text other than "light" or "dark" resolves to
    // system.
    const std::optional<ThemeMode> mode = themeModeFromEvent(event);
    if (!mode)
        co_return;
    const ThemeMode m = *mode;
    qDebug().noquote() << "theme changed: " + toShortString(m);
    co_await MyTheme::changeDarkMode(m);
}

QCoro::Task<void> onLanguage(const QVariantMap&)
{
    // Every window builds its view again, reading its texts anew.
    co_await reloadAllWindows();
}

} // namespace

// The main instance registers only "native_ui". The lambda keeps its own reference to nativeUi
// alive, and a null handler turns those events into no-ops.
void registerEventHandler(bool mainInstance, CoreEventSource& events, std::shared_ptr<NativeUiHandler> nativeUi)
{
    if (!mainInstance) {
        events.registerEventHandler(QStringLiteral("theme"), QStringLiteral("theme"), onTheme);
        events.registerEventHandler(QStringLiteral("language"), QStringLiteral("language"), onLanguage);
    }
    // Only the in-process core's own stream reaches this handler.
    events.registerEventHandler(QStringLiteral("native_ui"), QStringLiteral("native_ui"),
                                [nativeUi](const QVariantMap& event) -> QCoro::Task<void> {
                                    if (nativeUi)
                                        nativeUi->onEvent(event);
                                    co_return;
                                });
}
