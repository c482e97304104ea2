/*
 * Expands the VANTIRO_WINDOW_TYPES list into switches that give each WindowType its name and
 * title, and maps a session "type" index to a kind.
 */
#include "window_type.h"

QString windowTypeName(WindowType t)
{
    switch (t) {
#define VANTIRO_WT_NAME(name, title) \
    case WindowType::name:           \
        return QStringLiteral(#name);
        VANTIRO_WINDOW_TYPES(VANTIRO_WT_NAME)
#undef VANTIRO_WT_NAME
    }
    // Reached only for a value outside the enum, since the switch covers every listed kind.
    return QStringLiteral("Unknown");
}

QString windowTypeText(WindowType t)
{
    return QStringLiteral("WindowType.") + windowTypeName(t);
}

QString windowTypeTitle(WindowType t)
{
    switch (t) {
#define VANTIRO_WT_TITLE(name, title) \
    case WindowType::name:            \
        return QString::fromUtf8(title);
        VANTIRO_WINDOW_TYPES(VANTIRO_WT_TITLE)
#undef VANTIRO_WT_TITLE
    }
    return QStringLiteral("Vantiro");
}

// These indexes are written out, not taken from the macro list, so a kind added there gets no
// index until a case is added here.
WindowType windowTypeFromIndex(int index)
{
    switch (index) {
    case 0:
        return WindowType::Main;
    case 1:
        return WindowType::RemoteDesktop;
    case 2:
        return WindowType::FileTransfer;
    case 3:
        return WindowType::PortForward;
    default:
        return WindowType::Unknown;
    }
}
