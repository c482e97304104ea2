#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Hands an accepted update to the updater: starts `Update` from the
// program's own folder (never the working directory), directly with its
// two arguments, the running program's path and the package address, and
// then ends the program so that the updater can replace its files. Only
// an http or https address is handed over.
class UpdateLauncher {
public:
    struct Services {
        QString programFolder; // where the running executable lies
        QString programPath; // the running executable
        // Starts the program without a shell and without waiting; the
        // error's text when it did not start.
        std::function<std::optional<QString>(const QString& program, const QStringList& arguments)> start;
        // Closes the main window and ends the process with exit code 0.
        std::function<void()> endProgram;
        std::function<void()> dismissAllDialogs;
        std::function<void(const QString&)> toast;
    };

    explicit UpdateLauncher(Services services);

    // "Update.exe" on Windows, "Update" elsewhere.
    static QString updaterName();
    QString updaterPath() const;

    // True when the updater started (the program is then ending).
    bool launch(const QUrl& packageUrl);

private:
    Services s_;
};
