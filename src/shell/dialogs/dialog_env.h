#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

// What the dialogs need from the rest of the program, in one place so that
// tests can replace it. The defaults reach the real helpers.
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
