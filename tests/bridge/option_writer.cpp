// Helper program for the option-store tests: another window instance that
// writes `count` global options "<prefix><i>" = "<i>" through the bridge,
// each awaited, then exits 0.
#include "brisko_impl.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <dlfcn.h>

namespace {

QCoro::Task<void> write(BriskoImpl& bridge, QString prefix, int count, int& exitCode)
{
    try {
        // Each write is awaited before the next, so the options are written in order 0, 1, …
        // count-1.
        for (int i = 0; i < count; ++i)
            co_await bridge.mainSetOption(prefix + QString::number(i), QString::number(i));
        // Reached only when every write succeeded; an exception leaves exitCode at the 1 main set.
        exitCode = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "option_writer: %s\n", e.what());
    }
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Checked before the library is opened: a wrong argument count exits 2, and a library that
    // fails to open exits 3.
    if (argc != 3)
        return 2;
    const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("libtessaro.so"));
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return 3;
    BriskoImpl bridge([handle](const char* name) { return dlsym(handle, name); });
    int exitCode = 1;
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    // A count that is not a number parses as 0, so nothing is written and the exit code is 0.
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    // Deferred to the running loop, because the coroutine ends by calling QCoreApplication::exit,
    // which needs app.exec to be running.
    QTimer::singleShot(0, [&] { write(bridge, prefix, count, exitCode); });
    app.exec();
    return exitCode;
}
