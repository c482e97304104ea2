/*
 * Holds the instance's tray icon. systemTray finds or creates a single SystemTray in the shared
 * registry, init builds the icon and its three-item menu once, and tray activations are turned
 * into event names that onEvent acts on. Every action goes through the window manager, so the tray
 * keeps no pointer to a window of its own.
 */
#include "system_tray.h"

#include "platform_images.h"
#include "shared_registry.h"
#include "window_manager.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QtDebug>

SystemTray& systemTray()
{
    auto& registry = rx::SharedRegistry::instance();
    if (auto tray = registry.find<SystemTray>())
        return *tray;
    // Never deleted: the registry ends after the application, and a tray
    // icon must not outlive it.
    return *registry.put(std::shared_ptr<SystemTray>(new SystemTray, [](SystemTray*) {}));
}

bool SystemTray::init()
{
    // A second init keeps the icon already made and reports success.
    if (icon_)
        return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qDebug() << "no system tray on this desktop: the main window minimises instead of hiding";
        windowManager().setTrayAvailable(false);
        return false;
    }
    ensureShellAssets();
    icon_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/assets/app_icon.svg")), this);
    icon_->setObjectName(QStringLiteral("system tray"));
    menu_ = new QMenu;
    menu_->addAction(QStringLiteral("打开主界面"), [] { windowManager().show(); });
    menu_->addAction(QStringLiteral("隐藏"), [] { windowManager().hide(); });
    menu_->addAction(QStringLiteral("退出"), [this] { exitProgram(); });
    icon_->setContextMenu(menu_);
    // Each activation reason becomes a name; only "click" has an effect in onEvent, and the others
    // are just logged.
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            onEvent(QStringLiteral("click"));
            break;
        case QSystemTrayIcon::Context:
            onEvent(QStringLiteral("right-click"));
            break;
        case QSystemTrayIcon::DoubleClick:
            onEvent(QStringLiteral("double-click"));
            break;
        default:
            onEvent(QStringLiteral("other"));
            break;
        }
    });
    icon_->show();
    return true;
}

void SystemTray::onEvent(const QString& eventName)
{
    qDebug().noquote() << "eventName: " + eventName;
    if (eventName == QLatin1String("click")) {
        windowManager().show();
        windowManager().focus();
    }
    // A right click opens the context menu by itself.
}

void SystemTray::onMainWindowCloseRequest()
{
    windowManager().hideOnClose();
}

void SystemTray::exitProgram()
{
    // Hidden first, so that the icon leaves the tray before the application ends.
    if (icon_)
        icon_->hide();
    // With closing still prevented, the close below would run the close handling (hiding the
    // window) instead of closing it.
    windowManager().setPreventClose(false);
    windowManager().close();
    // Through the application, so that what runs at its end (the session
    // windows are ended, among others) does run.
    QCoreApplication::quit();
}
