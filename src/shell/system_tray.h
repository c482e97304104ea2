#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

// The main window's tray icon and its menu. On a desktop without a tray
// nothing is created and the main window minimises on a close request
// instead of hiding, so that the user keeps a way back to it.
class SystemTray : public QObject {
    Q_OBJECT
public:
    SystemTray() = default;

    // Creates the icon and menu when the desktop has a tray; false otherwise.
    bool init();
    bool isAvailable() const { return icon_ != nullptr; }
    QMenu* menu() const { return menu_; }

    // A close request of the main window: hide it when the tray can bring
    // it back, else minimise it so that its taskbar entry stays.
    void onMainWindowCloseRequest();

    // The exit item: remove the icon, allow closing, close the window and
    // quit the application.
    void exitProgram();

private:
    void onEvent(const QString& eventName);

    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
};

// The instance's tray, kept in its registry.
SystemTray& systemTray();
