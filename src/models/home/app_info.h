#pragma once

#include "translate.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <utility>

class AccountApi;
class AppInfoPort;
class ConfigServer;
class PreferencesStore;
struct UpdateCheckModel;

// The main window's background operations: the daily online report, the
// update check and the server set-up from the configuration server. The
// main instance keeps one in its registry; the start-up tasks, the
// reconnect panel and the settings page find it there.
class AppInfo {
public:
    // What an update check came to: the offer reached the update panel, or
    // not and why (for the log). When the server said the sign-in has
    // expired, the user was already told so and nothing more is shown.
    // A check that got no readable answer (no connection, no answer in
    // time, an error status, a body that is not the envelope) failed: that
    // is not the server saying there is no update. `failure` is then the
    // sentence for the user, in the interface's language.
    struct UpdateCheck {
        bool offered = false;
        QString reason;
        bool sessionExpired = false;
        QString failure;
        bool failed() const { return !failure.isEmpty(); }
    };
    struct Services {
        std::shared_ptr<AccountApi> api;
        std::shared_ptr<ConfigServer> config;
        std::shared_ptr<AppInfoPort> port;
        PreferencesStore* preferences = nullptr;
        // The local time now.
        std::function<QDateTime()> now;
        // Unset: texts stay as they are.
        Translate translate;
    };

    explicit AppInfo(Services services);

    static QString onlineDateKey() { return QStringLiteral("onlineDate"); }

    // Reports this device once per calendar day. Never shows anything.
    QCoro::Task<> online();
    // Offered once the offer reached the update panel, else the reason.
    // Never throws.
    QCoro::Task<UpdateCheck> checkUpdate();
    // Hands the configured rendezvous server and key to the core and
    // starts the service. Errors become the toast "服务器错误：" with a
    // sentence for the user; their detail goes to the debug output.
    QCoro::Task<> setupNetwork();

    // The panel for an offer; an offer without a package address the
    // updater may fetch only shows "下载连接错误".
    void showUpdatePanel(const UpdateCheckModel& model);

private:
    QCoro::Task<> applyServer();

    Services s_;
};
