// The host runner: a second start hands its link over and ends; any other
// start creates the application, loads the UI module from its own folder
// and runs the module's entry point with the launch arguments.
#include <QApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QtDebug>

#include "display_check.h"
#include "second_start.h"

#include <cstdio>

#include <vector>

using EntryPoint = int (*)(int argc, const char* const* argv);

int main(int argc, char** argv)
{
    {
        // A second start only hands its link to the running main instance:
        // done before the application exists, it needs no display
        // connection and no UI module, and the session window it asks for
        // is started that much sooner.
        QStringList args;
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        if (const std::optional<int> ended = handOverBeforeStart(args))
            return *ended;
    }
    // Without a display Qt would end the process with its advice to
    // reinstall the program: this says what is missing and what to set.
    if (const std::optional<std::string> message = noDisplayMessage(argc, argv)) {
        std::fputs(message->c_str(), stderr);
        return 1;
    }
    // Nothing in the client paints with OpenGL, yet on X11 Qt loads its GL
    // integration (and with it the whole GL driver) into every window's
    // process before the first window shows: skipping it halves the time to
    // a mapped window (docs/performance.md, "Start-up"). A value the user
    // set is kept.
    const bool glChosenByUser = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
    if (!glChosenByUser)
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    if (!glChosenByUser) {
        // Qt makes its choice the first time it is asked whether OpenGL
        // can be had; asking here settles it, so that the programs started
        // from this process (a browser for a link, the updater) get the
        // user's environment. Our own session windows run this runner and
        // choose the same again.
        (void)QOpenGLContext::supportsThreadedOpenGL();
        qunsetenv("QT_XCB_GL_INTEGRATION");
    }
    QApplication::setApplicationName(QStringLiteral("Vantiro"));
    // Only the module beside this program, never one found on a search path.
    QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/libdeskui.so"));
    if (!module.load()) {
        qCritical().noquote() << "cannot load the UI module:" << module.errorString();
        return 1;
    }
    auto entry = reinterpret_cast<EntryPoint>(module.resolve("deskui_main"));
    if (!entry) {
        qCritical() << "the UI module has no entry point";
        return 1;
    }
    const QStringList args = app.arguments().mid(1);
    std::vector<QByteArray> storage;
    std::vector<const char*> pointers;
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    for (const QByteArray& b : storage)
        pointers.push_back(b.constData());
    return entry(int(pointers.size()), pointers.data());
}
