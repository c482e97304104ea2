// The device list's load over the stand-in core: 2,000 recent devices in its
// stores, of which two have an alias and a host name of 10 MB (of letters,
// of quotes and backslashes, of U+0001), beside the same list with short
// ones. Timed from the call of main_load_recent_peers
// to the records read as the list reads them (the event through the bridge's
// stream, read as the instance reads it): the process's CPU (the core's
// threads included) and the wall clock. The first load after the stores
// change reads their files and is not counted. Medians of repeated runs;
// usage: bench_devices_core [runs]
#include "await_task.h"
#include "bench_clock.h"
#include "bench_devices_stores.h"
#include "bench_standin_bridge.h"
#include "brisko_impl.h"
#include "flat_json.h"
#include "peers.h"
#include "standin_core.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    StandinBridge standin;
    const QString& dir = standin.dir;
    BriskoImpl& core = standin.core;

    size_t records = 0;
    bool arrived = false;
    BriskoStream<QString> stream = core.startGlobalEventStream(QStringLiteral("main"));
    stream.listen([&](QString text) {
        const QVariantMap event = readJsonEventMap(text, nullptr, kNestedRecordLists).value_or(QVariantMap {});
        if (event.value("name").toString() != "load_recent_peers")
            return;
        records = Peers::decodePeers(event.value("peers").toString()).size();
        arrived = true;
    });
    const auto load = [&] {
        arrived = false;
        testing::await(core.mainLoadRecentPeers());
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    const int count = 2000;
    std::printf("device list over the stand-in core: %d devices, %d runs; medians\n\n", count, runs);
    std::printf("| load | wall ms | CPU ms |\n|---|---|---|\n");
    // Names that are all escapes in the event's text: a quote or a
    // backslash is written as four units there, U+0001 as seven.
    QString quotes(10 * 1000 * 1000, QLatin1Char('"'));
    for (int i = 1; i < quotes.size(); i += 2)
        quotes[i] = QLatin1Char('\\');
    // In the stores as they are written (a store of an older build), or
    // come in as the two peers' info (what the core keeps of it).
    struct Kind {
        const char* name;
        QString huge;
        bool cameIn = false;
    };
    const std::vector<Kind> kinds {
        {"two 10 MB names", QString(10 * 1000 * 1000, QLatin1Char('n'))},
        {"two 10 MB names of quotes and backslashes", quotes},
        {"two 10 MB names of U+0001", QString(10 * 1000 * 1000, QChar(1))},
        {"two 10 MB names of quotes and backslashes come in as the peers' info", quotes, true},
        {"two 10 MB names of U+0001 come in as the peers' info", QString(10 * 1000 * 1000, QChar(1)), true},
        {"short names", QString()},
    };
    quotes.clear();
    for (const Kind& k : kinds) {
        const char* const kind = k.name;
        // The 2nd and 4th devices named with `huge` in the stores, or
        // come in so.
        writeStores(dir, count, [&](int i, const QString& id) {
            const bool big = !k.cameIn && !k.huge.isEmpty() && (i == 1 || i == 3);
            return StoredNames {"user", big ? k.huge : "host-" + id, big ? k.huge : "alias " + id};
        });
        for (const int i : {1, 3}) {
            if (k.cameIn)
                StandinCore::instance().seedRecentPeer(cameInInfo(QString::number(100000000 + i), {"user", k.huge, k.huge}));
        }
        load();
        std::vector<double> wall, cpu;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            const double c0 = cpuMs();
            t.start();
            load();
            wall.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(cpuMs() - c0);
        }
        std::printf("| %d devices, %s: loaded (%zu records) | %.1f | %.1f |\n", count, kind, records,
                    median(wall), median(cpu));
    }
    stream.cancel();
    drainCore();
    return 0;
}
