#pragma once

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>

class MainWindowActions;

// The main window's answers to the calls of other windows: bring the main
// window up, its screen, rebuild, a session window shown or hidden, and a
// connection asked for by a session window. Arguments of the wrong kind
// fail the call (std::invalid_argument), which goes back to the caller as
// its error; nothing is done then. The debug line names the method and the
// caller only: arguments may carry a password.
class MainWindowMethodHandler {
public:
    explicit MainWindowMethodHandler(MainWindowActions& actions);

    QCoro::Task<QVariant> handle(QString method, QVariant arguments, int fromWindowId);

    // Debug lines; tests read them.
    std::function<void(const QString&)> log;

private:
    MainWindowActions& actions_;
};
