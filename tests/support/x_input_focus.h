#pragma once

#include "wait_until.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testing {

// The X window that has the input focus now, as xdotool names windows
// (a decimal id); empty when it could not be asked.
inline QString xInputFocus(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
    if (!p.waitForFinished(10000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Gives an X window the input focus and waits until the server has it
// there, so that keys typed next reach that window. No window manager
// runs under the tests' X server: XTEST keys go where the server's focus
// is. `xdotool windowfocus --sync` does not do for this: when the focus
// does not arrive at once it blocks for its own long timeout, and it
// answers nothing a test checks; here the focus is asked again until the
// server names the window.
inline bool focusXWindow(const QString& window, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                         int timeoutMs = 30000)
{
    return waitUntil(
        [&] {
            if (xInputFocus(env) == window)
                return true;
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
            p.waitForFinished(10000);
            return xInputFocus(env) == window;
        },
        timeoutMs);
}

} // namespace testing
