#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>

// The main instance's start-up reports to the account server. They answer
// at once for now: the online report, the update check and the server
// configuration come with the account work; the main instance already
// starts them two seconds after start-up.
class AppInfo {
public:
    static QCoro::Task<> online();
    static QCoro::Task<std::pair<bool, QString>> checkUpdate();
    static QCoro::Task<> setupNetwork();
};
