#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The entry point of the UI module, run once per instance with its launch
// arguments. Completes when the instance's view runs (or none will);
// exitCode tells the host runner to end at once with that code.
struct EntryResult {
    bool runLoop = true;
    int exitCode = 0;
};
QCoro::Task<EntryResult> appMain(QStringList args);

// Releases what the instance holds for its window (the registry's objects,
// what the core's event handlers keep) once its loop has ended, while the
// application still exists: a dialog still open then hides its widgets as
// it goes, which needs the application.
void releaseInstance();

// What a spare window process does while it waits for its window: the
// steps of every session window's start that do not depend on its session.
void warmUpWindowProcess();

// The environment every role sets up first: the core under the role name,
// the global FFI, the global event handlers, the system window theme.
QCoro::Task<> initEnv(QString appType);
QCoro::Task<> initGlobalFFI();

// Show and hide the connection-manager window (300 x 490, top-right). Its
// opacity records whether it counts as shown (1) or hidden (0).
QCoro::Task<> showCmWindow(bool isStartup = false);
QCoro::Task<> hideCmWindow(bool isStartup = false);
