#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "window_type.h"

// The role of an instance.
enum class DesktopType { main,
                         cm,
                         remote,
                         fileTransfer,
                         portForward };
QString desktopTypeText(DesktopType type); // "DesktopType.cm"

// Which instance this process is. The entry point sets it once, before any
// view or service starts; everything else reads it and branches on the
// desktop type, never on role names.
struct InstanceContext {
    // None for the installer, which runs under no desktop role.
    std::optional<DesktopType> desktopType;
    // Session windows only: their kind and their kit window id.
    std::optional<WindowType> windowType;
    std::optional<int> windowId;
    // The launch arguments as the instance received them.
    QStringList launchArgs;

    bool isMain() const { return desktopType == DesktopType::main; }
    bool isPortForward() const { return desktopType == DesktopType::portForward; }
    // The kit window id, -1 outside session windows.
    int kitWindowId() const { return windowId.value_or(-1); }
};

// The context of this instance; an empty one until the entry point set it.
const InstanceContext& instanceContext();
void setInstanceContext(InstanceContext context);

// The title for this instance's own type; "Vantiro" where it has none.
QString instanceWindowTitle();
