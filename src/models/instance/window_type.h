#pragma once

#include <QString>

// The kinds of window an instance can show; the index is the "type" of the
// session arguments, the name follows "wm_" in window-position records and
// the title is the window's own title.
#define VANTIRO_WINDOW_TYPES(X)            \
    X(Main, "Vantiro")                     \
    X(RemoteDesktop, "远程桌面 - Vantiro") \
    X(FileTransfer, "文件转换 - Vantiro")  \
    X(PortForward, "端口转发 - Vantiro")   \
    X(Unknown, "Vantiro")

enum class WindowType {
#define VANTIRO_WT_ENUM(name, title) name,
    VANTIRO_WINDOW_TYPES(VANTIRO_WT_ENUM)
#undef VANTIRO_WT_ENUM
};

// "RemoteDesktop" and so on.
QString windowTypeName(WindowType t);
// "WindowType.RemoteDesktop" and so on.
QString windowTypeText(WindowType t);
QString windowTypeTitle(WindowType t);
// 0..3 map to their kinds, anything else to Unknown.
WindowType windowTypeFromIndex(int index);
