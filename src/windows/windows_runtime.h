#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "brisko_multi_window_manager.h"
#include "window_services.h"

class QWidget;

// The instance's window services, kept in the instance's registry. The UI
// module's root binds the kit, the instance's window and the core into
// them; until then (and in tests, which bind fakes) the ports are empty.
WindowServices& windowServices();

// The instance's one manager, created on first use over windowServices().
BriskoMultiWindowManager& briskoWinManager();

// A new session's ports from the window's bindings, with the tabs of the
// window page that shows it.
SessionPorts sessionPortsShownIn(std::shared_ptr<DesktopTabController> windowTabs);

QCoro::Task<> saveWindowPosition(WindowType type, std::optional<int> windowId = std::nullopt);
// True only after a frame was applied to the main window.
QCoro::Task<bool> restoreWindowPosition(WindowType type, std::optional<int> windowId = std::nullopt,
                                        std::optional<QString> peerId = std::nullopt);

// The connect box's entry: spaces removed, relay marker handled by the core;
// the focus leaves the calling view.
QCoro::Task<> connect(QWidget* context, QString id, bool isFileTransfer = false, bool isTcpTunneling = false,
                      bool isRDP = false);
QCoro::Task<> windowOnTop(std::optional<int> windowId);
QString getWindowNameWithId(const QString& peerId, std::optional<WindowType> overrideType = std::nullopt);
// Closes the session's tab (none: the current tab) in this window.
void closeConnection(const std::optional<QString>& id = std::nullopt);
