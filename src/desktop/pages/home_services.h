#pragma once

#include "translate.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AbModel;
class AppSettingsPort;
class ConnectBoxPort;
class ConnectStatePort;
class DeviceListCorePort;
class DeviceListUiPort;
class HomeCorePort;
class ServerCorePort;
class ServerModel;
class OverlayDialogManager;
class PluginUiManager;
struct AccountContext;
struct DevicePanelState;

// What the home page and its panels need, bound once at the root and
// handed to the page.
struct HomeServices {
    std::function<ServerModel*()> server;
    std::shared_ptr<ServerCorePort> serverCore;
    std::shared_ptr<HomeCorePort> homeCore;
    std::shared_ptr<ConnectBoxPort> connectBox;
    std::shared_ptr<DevicePanelState> state;
    std::shared_ptr<OverlayDialogManager> dialogs;
    std::shared_ptr<AccountContext> account;
    Translate translate;
    // The entries plugins registered, those of later registrations too.
    std::shared_ptr<PluginUiManager> plugins;
    // The server-connection light and the settings page; each place stays
    // empty without its port.
    std::shared_ptr<ConnectStatePort> connectState;
    std::shared_ptr<AppSettingsPort> settings;
    QUrl feedbackUrl;
    // The window's global session, whose scroll style the page sets, and
    // the read-back of that style by its canvas.
    std::function<QUuid()> globalSessionId;
    std::function<QCoro::Task<>()> readScrollStyle;
    // The device list; its entry shows a placeholder without its core.
    std::shared_ptr<DeviceListCorePort> deviceListCore;
    std::shared_ptr<DeviceListUiPort> deviceListUi;
    std::function<AbModel*()> abModel;
};
