/*
 * A test double of MainWindowActions that only records: each window request appends a line of text
 * to calls, and mainWindowScreen hands back whatever a test put in screen. The coroutines finish
 * at once, so a caller's co_await never suspends, and connectMainDesktop writes an empty relay as
 * null.
 */
#pragma once

#include "main_window_actions.h"

#include <QStringList>

// Records what the main window's handler asked the window to do.
class RecordingMainWindow : public MainWindowActions {
public:
    QStringList calls;
    std::optional<Screen> screen;

    QCoro::Task<> windowOnTop() override
    {
        calls << "onTop";
        co_return;
    }
    std::optional<Screen> mainWindowScreen() override { return screen; }
    void rebuild() override { calls << "rebuild"; }
    QCoro::Task<> registerActiveWindow(int id) override
    {
        calls << QStringLiteral("register %1").arg(id);
        co_return;
    }
    QCoro::Task<> unregisterActiveWindow(int id) override
    {
        calls << QStringLiteral("unregister %1").arg(id);
        co_return;
    }
    QCoro::Task<> connectMainDesktop(QString id, std::optional<bool> relay, bool ft, bool tcp, bool rdp) override
    {
        calls << QStringLiteral("connect %1 relay=%2 ft=%3 tcp=%4 rdp=%5")
                     .arg(id, relay ? (*relay ? "true" : "false") : "null")
                     .arg(ft)
                     .arg(tcp)
                     .arg(rdp);
        co_return;
    }
};
