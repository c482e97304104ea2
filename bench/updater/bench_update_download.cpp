// Download of a 256 MiB package from a loopback server in another process:
// the updater's HTTP layer beside `curl -o`, both writing to memory (tmpfs),
// in interleaved runs. Printed: the medians and the throughput ratio
// updater/curl (higher is better; 1.00 = as fast as curl). BENCH_SMOKE=1,
// the test suite's smoke run, downloads 16 MiB instead: it shows that the
// bench runs and prints its table, its figures measure nothing.
#include "bench_common.h"
#include "http_manager.h"
#include "http_request.h"

#include <QCoreApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 15;
    auto dir = memoryScratch();
    const qint64 mib = qEnvironmentVariableIntValue("BENCH_SMOKE") == 1 ? 16 : 256;
    const qint64 size = mib * 1024 * 1024;
    const QString source = dir->filePath(QStringLiteral("package.bin"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (qint64 done = 0; done < size; done += 16 << 20)
            f.write(benchData(16 << 20, std::uint64_t(done)));
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_http_server"), {source});
    if (!server.waitForStarted() || !server.waitForReadyRead(10000))
        return 1;
    const QString url = QString::fromLocal8Bit(server.readLine()).trimmed();
    const QString target = dir->filePath(QStringLiteral("out.bin"));
    auto clean = [&] { QFile::remove(target); };

    std::vector<Contender> contenders {
        {"curl", clean, [&] { return runTool(QStringLiteral("curl"), {"-s", "-o", target, url})
                                  && QFileInfo(target).size() == size; }, {}},
        {"updater", clean, [&] {
             HttpRequest request;
             request.setUrl(url);
             request.setFilePath(target);
             const ReplyPtr reply = request.perform(HTTP::Download, false);
             return reply->errorCode() == 0 && reply->statusCode() == 200 && QFileInfo(target).size() == size;
         },
         {}},
    };
    const bool ok = interleave(rounds, contenders);
    server.closeWriteChannel();
    server.waitForFinished(5000);
    HttpManager::instance()->stop();
    if (!ok)
        return 1;
    const double curl = median(contenders[0].seconds);
    const double ours = median(contenders[1].seconds);
    std::printf("download %lld MiB, %d interleaved rounds, server in its own process, target on tmpfs\n", mib, rounds);
    printRuns(contenders[0]);
    printRuns(contenders[1]);
    std::printf("  throughput: curl %.0f MiB/s, updater %.0f MiB/s\n", double(mib) / curl, double(mib) / ours);
    std::printf("  throughput ratio updater/curl = %.2f (higher is better; >= 0.91 means within 1.1x curl's time)\n",
                curl / ours);
    std::printf("  the same, median of the rounds' own ratios = %.2f\n", medianRoundRatio(contenders[0], contenders[1]));
    return 0;
}
