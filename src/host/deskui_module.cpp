// The UI module's exported entry: the host runner calls it once per
// process with the launch arguments, after it created the application.
#include "kit_native.h"
#include "main_entry.h"

#include <QCoreApplication>
#include <QTimer>

#include <optional>

namespace {

// Runs appMain and keeps its verdict; appMain's first steps run at once.
QCoro::Task<> start(QStringList args, std::optional<EntryResult>* out)
{
    const EntryResult r = co_await appMain(args);
    *out = r;
    if (!r.runLoop)
        QCoreApplication::exit(r.exitCode);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int deskui_main(int argc, const char* const* argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // A window started by the kit takes its session arguments from it; a
    // spare ended unused has nothing to do.
    const std::optional<QStringList> launch = KitNative::instance().bootstrap(args, warmUpWindowProcess);
    if (!launch)
        return 0;
    args = *launch;
    std::optional<EntryResult> result;
    start(args, &result);
    if (result && !result->runLoop)
        return result->exitCode;
    const int code = QCoreApplication::exec();
    releaseInstance();
    return code;
}
