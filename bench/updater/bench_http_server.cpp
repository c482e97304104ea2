// Serves one file over loopback HTTP for the download benchmark, in a
// process of its own so the server does not share the measured process.
//   bench_http_server <file>   prints the URL, serves until stdin closes
#include "loopback_http_server.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    LoopbackHttpServer server;
    LoopbackHttpServer::Route route;
    route.bodyFile = QString::fromLocal8Bit(argv[1]);
    route.ranges = false;
    server.setRoute(QStringLiteral("/package.bin"), route);
    if (!server.start())
        return 1;
    std::printf("%s\n", qPrintable(server.url(QStringLiteral("/package.bin"))));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
