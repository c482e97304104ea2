// Download of a 256 MiB package from a loopback server: the updater's HTTP
// layer beside `curl -o`. Target: within 1.1x curl.
#include "bench_common.h"
#include "http_manager.h"
#include "http_request.h"
#include "loopback_http_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const qint64 size = 256ll * 1024 * 1024;
    const QString source = dir.filePath(QStringLiteral("package.bin"));
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        for (qint64 done = 0; done < size; done += 16 << 20)
            f.write(benchData(16 << 20, std::uint64_t(done)));
    }
    LoopbackHttpServer server;
    LoopbackHttpServer::Route route;
    route.bodyFile = source;
    route.ranges = false;
    server.setRoute(QStringLiteral("/package.bin"), route);
    if (!server.start())
        return 1;
    const QString url = server.url(QStringLiteral("/package.bin"));
    const QString target = dir.filePath(QStringLiteral("out.bin"));
    auto clean = [&] { QFile::remove(target); };

    const double curl = bestOf(3, clean, [&] { return runTool(QStringLiteral("curl"), {"-s", "-o", target, url}); });
    const double ours = bestOf(3, clean, [&] {
        HttpRequest request;
        request.setUrl(url);
        request.setFilePath(target);
        const ReplyPtr reply = request.perform(HTTP::Download, false);
        return reply->errorCode() == 0 && reply->statusCode() == 200 && QFileInfo(target).size() == size;
    });
    std::printf("download 256 MiB: curl %.3f s, updater %.3f s, ratio %.2f (target <= 1.10)\n", curl, ours,
                ours / curl);
    HttpManager::instance()->stop();
    return curl > 0 && ours > 0 ? 0 : 1;
}
