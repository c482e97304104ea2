/*
 * Initialises the platform layer, prints its id on stdout, and exits with 0, or prints the error
 * on stderr and exits with 1.
 */
#include "platform_ffi_access.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

namespace {

QCoro::Task<void> run(int& exitCode)
{
    try {
        co_await platformFFI().init(QStringLiteral("main"));
        const QString id = co_await platformFFI().ffiBind.mainGetMyId();
        std::printf("%s\n", id.toUtf8().constData());
        std::fflush(stdout);
        exitCode = 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantiro-corecheck: %s\n", e.what());
        exitCode = 1;
    }
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int exitCode = 1;
    // run starts only once the event loop is running.
    QTimer::singleShot(0, [&exitCode]() { run(exitCode); });
    // If the loop itself fails, the exit code is 1.
    return app.exec() == 0 ? exitCode : 1;
}
