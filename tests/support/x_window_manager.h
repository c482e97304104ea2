#pragma once

#include "wait_until.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testing {

// A window manager (the distribution's openbox, with its own default
// bindings: Alt+F4 closes the active window) on a test's X server, so that
// a close comes as a user's does: the window manager sends the window
// WM_DELETE_WINDOW. `env` gives the display and a home of the test's own.
class XWindowManager {
public:
    explicit XWindowManager(QProcessEnvironment env) :
        env_(std::move(env)) { }
    ~XWindowManager() { stop(); }
    XWindowManager(const XWindowManager&) = delete;
    XWindowManager& operator=(const XWindowManager&) = delete;

    static bool available()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
            && !QStandardPaths::findExecutable(QStringLiteral("xmessage")).isEmpty();
    }

    // Starts it and waits until it manages the screen and new windows;
    // false when it did not within the time.
    bool start(int timeoutMs = 30000)
    {
        process_.setProcessEnvironment(env_);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!process_.waitForStarted(timeoutMs))
            return false;
        // It names its check window on the root window before it takes the
        // windows that are already there: a window mapped in between can
        // be lost to it (it finds the window unmapped again and gives up on
        // it). A window of its own it has taken says that is over.
        return waitUntil([&] { return managing() || process_.state() != QProcess::Running; }, timeoutMs) && managing()
            && waitUntil([&] { return takesNewWindows() || process_.state() != QProcess::Running; }, timeoutMs)
            && process_.state() == QProcess::Running;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }

    QByteArray output() { return process_.readAll(); }

    // A close as the user asks for it: the window is made active through
    // the window manager and Alt+F4 pressed (real key events, XTEST), which
    // the window manager takes and turns into WM_DELETE_WINDOW.
    // False when the window did not become the active one in time.
    bool closeWithAltF4(const QString& window) const
    {
        // A window just mapped may not be managed yet: asked again until
        // the window manager took it for the active one.
        // --sync waits without end for a window that stays inactive: each
        // try is bounded.
        if (!waitUntil(
                [&] {
                    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}, 5000);
                    return activeWindow() == window;
                },
                30000))
            return false;
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
        return true;
    }

    // The window the window manager takes for the active one ("" for none).
    QString activeWindow() const { return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}); }
    // What the window manager says of a window's state (iconic, hidden...).
    QString stateOf(const QString& window) const
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE"), QStringLiteral("_NET_WM_STATE")});
    }

private:
    // Whether a new window gets its state from it within a short time.
    bool takesNewWindows() const
    {
        const QString name = QStringLiteral("window manager probe %1").arg(QCoreApplication::applicationPid());
        QProcess probe;
        probe.setProcessEnvironment(env_);
        probe.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), name, name});
        if (!probe.waitForStarted(5000))
            return false;
        const bool taken = waitUntil(
            [&] {
                const QString window = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^%1$").arg(name)})
                                           .section(QLatin1Char('\n'), 0, 0);
                return !window.isEmpty() && stateOf(window).contains(QStringLiteral("window state"));
            },
            5000);
        probe.kill();
        probe.waitForFinished(5000);
        return taken;
    }

    bool managing() const
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QStringLiteral("window id"));
    }

    QString run(const QString& tool, const QStringList& args, int timeoutMs = 30000) const
    {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(tool, args);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(2000);
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QProcessEnvironment env_;
    QProcess process_;
};

} // namespace testing
