#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

// What the dialogs need from the rest of the program. The UI module's root
// registers the program's binding in the instance's registry; tests
// register a recording fake. Unbound, the plain one serves: texts stay as
// given, no connection is closed, links open in the browser and the root
// overlay is the active (else the first visible) top-level window.
class DialogPort {
public:
    virtual ~DialogPort() = default;
    // Every UI text goes through this.
    virtual QString translate(const QString& text);
    // OK of a message box closes the connection, except in a port-forward
    // window.
    virtual bool isPortForwardInstance();
    // Closes the tab of the session (none: the current tab).
    virtual void closeConnection(const std::optional<QString>& id);
    virtual void openUrl(const QUrl& url);
    // The window's root overlay, used when a manager has no overlay of its own.
    virtual QWidget* rootOverlay();
};

// The instance's dialog port.
DialogPort& dialogPort();

// Shorthand for dialogPort().translate.
QString dialogTr(const QString& text);
