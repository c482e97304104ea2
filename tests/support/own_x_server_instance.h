#pragma once

#include "isolated_instance.h"
#include "xvfb_display.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testing {

// Starts the test's own X server and puts this process on it; false, with
// a word that the test is skipped, where there is no Xvfb.
inline bool startOwnXServer(XvfbDisplay& xvfb)
{
    if (!xvfb.start()) {
        qWarning("%s: skipped", qPrintable(xvfb.error()));
        return false;
    }
    qputenv("DISPLAY", xvfb.display().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// What the end-to-end session tests ask of the simulated peer: small
// pictures, few frames, and a cursor the peer's user moves only when the
// test says so (its moves hold local pointer input back).
inline void simulateSmallPeer(QProcessEnvironment& env)
{
    env.insert(QStringLiteral("TESSARO_SIM_PEER"), QStringLiteral("1"));
    env.insert(QStringLiteral("TESSARO_SIM_DISPLAY"), QStringLiteral("640x400"));
    env.insert(QStringLiteral("TESSARO_SIM_FPS"), QStringLiteral("15"));
    env.insert(QStringLiteral("TESSARO_SIM_CURSOR_MOVES"), QStringLiteral("0"));
}

// The main of an end-to-end test whose windows are processes of their own:
// the test's own X server of the given size (none without Xvfb: the test is
// skipped), this process on it too, so that it can look at the windows, and
// an instance of the program beside the test's executable in a fresh
// folder. run(instance) fills the instance's environment and runs the
// cases; its result is the test's.
template <class Run>
int runInstanceOnOwnXServer(int argc, char** argv, QSize screen, const char* program, Run&& run)
{
    XvfbDisplay xvfb {screen};
    if (!startOwnXServer(xvfb))
        return 0;
    qunsetenv("QT_XCB_GL_INTEGRATION");
    int rc = 0;
    {
        QGuiApplication app(argc, argv);
        QTemporaryDir root;
        IsolatedInstance instance(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(program), root.path(),
                                  xvfb.display());
        rc = run(instance);
    }
    xvfb.stop();
    return rc;
}

} // namespace testing
