#pragma once

#include "core_event_source.h"
#include "my_theme.h"

#include <QVariantMap>

#include <memory>
#include <optional>

class NativeUiHandler;

// The mode a "theme" event asks for: "light", "dark", any other text the
// system mode; none when the event has no "dark".
std::optional<ThemeMode> themeModeFromEvent(const QVariantMap& event);

// The instance's global event handlers, registered with the core's `events`:
// "theme" and "language" in every instance but the main one, "native_ui" (to
// `nativeUi`, when there is one) in all.
void registerEventHandler(bool mainInstance, CoreEventSource& events, std::shared_ptr<NativeUiHandler> nativeUi);
