/*
 * Supplies the plain DialogPort behaviour, and the accessor that fetches the registered port from
 * the shared registry.
 */
#include "dialog_port.h"

#include <QApplication>
#include <QDesktopServices>
#include <QWidget>

#include "shared_registry.h"

QString DialogPort::translate(const QString& text)
{
    return text;
}

bool DialogPort::isPortForwardInstance()
{
    return false;
}

void DialogPort::closeConnection(const std::optional<QString>&) { }

void DialogPort::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

QWidget* DialogPort::rootOverlay()
{
    // The active window wins; after it comes the first visible top-level window that is not a
    // menu.
    if (QWidget* w = QApplication::activeWindow())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->inherits("QMenu"))
            return w;
    return nullptr;
}

DialogPort& dialogPort()
{
    // Registers a plain DialogPort under the empty key only when nothing is registered there yet.
    return *rx::SharedRegistry::instance().putIfAbsent<DialogPort>(QString(), [] { return new DialogPort; });
}

QString dialogTr(const QString& text)
{
    return dialogPort().translate(text);
}
