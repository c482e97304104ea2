#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

// What the dialogs need from the rest of the program, in one place so that
// tests can replace it. The UI module's root binds the program's helpers;
// unbound, texts stay as given, no connection is closed and the root
// overlay is the active (else the first visible) top-level window.
struct DialogEnv {
    // Every UI text goes through this.
    std::function<QString(const QString&)> translate;
    // OK of a message box closes the connection, except in a port-forward
    // window.
    std::function<bool()> isPortForwardInstance;
    // Closes the tab of the session (none: the current tab).
    std::function<void(const std::optional<QString>& id)> closeConnection;
    std::function<void(const QUrl&)> openUrl;
    // The window's root overlay, used when a manager has no overlay of its own.
    std::function<QWidget*()> rootOverlay;
};

DialogEnv& dialogEnv();

// Shorthand for dialogEnv().translate.
QString dialogTr(const QString& text);
