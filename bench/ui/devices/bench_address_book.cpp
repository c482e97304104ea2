// The address book's sync of the recent devices and a rename after it, over
// the stand-in core and a loopback address-book API server: 200 recent
// devices of which one has a host name, a user name and a note name that
// the core hands over as 10 MB (its stores written so, as an older build
// may have left them), the same names come in as the peer's info (what
// the core keeps of them), and the same list with short ones. Timed: the
// sync (the records read, merged and pushed) and then a rename of the
// device (the book's record, the core's store, the push and the cache), in
// the process's CPU (the core's and the server's threads included) and the
// wall clock; printed with the size of the book on the server and in the
// cache. Medians of repeated runs; usage: bench_address_book [runs]
#include "ab_core_port.h"
#include "ab_model.h"
#include "ab_ui_port.h"
#include "address_book_api.h"
#include "await_task.h"
#include "bench_clock.h"
#include "bench_devices_stores.h"
#include "bench_standin_bridge.h"
#include "book_with_user.h"
#include "brisko_impl.h"
#include "standin_core.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kToken = QStringLiteral("bench-ab-token");

// The book's operations straight over the bridge.
class BridgeAbCore : public AbCorePort {
public:
    explicit BridgeAbCore(BriskoImpl& core) :
        core_(core) { }
    QString mainGetLocalOption(const QString& key) override { return core_.mainGetLocalOption(key); }
    QCoro::Task<> mainSetLocalOption(QString key, QString value) override { co_await core_.mainSetLocalOption(key, value); }
    QCoro::Task<QString> mainGetApiServer() override { co_return co_await core_.mainGetApiServer(); }
    QCoro::Task<QString> mainGetMyId() override { co_return co_await core_.mainGetMyId(); }
    QCoro::Task<QString> mainGetUuid() override { co_return co_await core_.mainGetUuid(); }
    QCoro::Task<QString> mainLoadAb() override { co_return co_await core_.mainLoadAb(); }
    QCoro::Task<> mainSaveAb(QString json) override { co_await core_.mainSaveAb(json); }
    QCoro::Task<> mainClearAb() override { co_await core_.mainClearAb(); }
    QCoro::Task<QString> mainGetNewStoredPeers() override { co_return co_await core_.mainGetNewStoredPeers(); }
    QCoro::Task<QString> mainLoadRecentPeersForAb(QString filter) override { co_return co_await core_.mainLoadRecentPeersForAb(filter); }

private:
    BriskoImpl& core_;
};

class QuietUi : public AbUiPort {
public:
    QString translate(const QString& key) override { return key; }
    void toast(const QString&) override { }
    void errorToast(const QString&) override { }
    QString showLoading(const QString&) override { return {}; }
    void dismissByTag(const QString&) override { }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // The book prints a line per failure; the figures are the output here.
    printWarningsOnly();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    StandinBridge standin;
    const QString& dir = standin.dir;
    BriskoImpl& core = standin.core;
    auto port = std::make_shared<BridgeAbCore>(core);

    LoopbackHttpFixture server;
    if (!server.listen())
        return 1;
    AddressBookApi api(server, kToken);
    testing::await(core.mainSetOption("api-server", server.url().toString()));
    testing::await(port->mainSetLocalOption("access_token", kToken));
    testing::await(port->mainSetLocalOption("user_info", R"({"name":"alice","status":1})"));
    testing::await(port->mainSetLocalOption("sync-ab-with-recent-sessions", "Y"));

    const int count = 200;
    const QString id = QString::number(100000001);
    std::printf("address book over the stand-in core: %d recent devices, %d runs; medians\n\n", count, runs);
    std::printf("| step | wall ms | CPU ms | book on the server, bytes | cache, bytes |\n|---|---|---|---|---|\n");
    int failures = 0;
    const QString huge(10 * 1000 * 1000, QLatin1Char('n'));
    // The 10 MB in the stores as written, or come in as the peer's info
    // (what the core keeps of it), or short names.
    enum Kind { stored,
                cameIn,
                plain };
    for (const Kind k : {stored, cameIn, plain}) {
        std::vector<double> syncWall, syncCpu, renameWall, renameCpu;
        qsizetype bookBytes = 0, cacheBytes = 0;
        for (int r = 0; r < runs; ++r) {
            // Each run from the stores as written (the 2nd device named with
            // `huge`, or all short) and an empty book.
            writeStores(dir, count, [&](int i, const QString& each) {
                const bool big = k == stored && i == 1;
                return StoredNames {big ? huge : "user", big ? huge : "host-" + each, big ? huge : QString()};
            });
            if (k == cameIn)
                StandinCore::instance().seedRecentPeer(cameInInfo(id, {huge, huge, huge}));
            api.book = R"({"tags":[],"peers":[]})";
            auto ui = std::make_shared<QuietUi>();
            testing::BookWithUser book(port, ui);
            AbModel& ab = book.ab;
            testing::await(book.user.refreshCurrentUser());

            QElapsedTimer t;
            double c0 = cpuMs();
            t.start();
            failures += testing::await(ab.pushAb(false, false)) ? 0 : 1;
            syncWall.push_back(t.nsecsElapsed() / 1e6);
            syncCpu.push_back(cpuMs() - c0);

            c0 = cpuMs();
            t.restart();
            ab.changeAlias(QStringLiteral("客厅"), id);
            testing::await(core.mainSetPeerAlias(id, QStringLiteral("客厅")));
            failures += testing::await(ab.pushAb(false, false)) ? 0 : 1;
            renameWall.push_back(t.nsecsElapsed() / 1e6);
            renameCpu.push_back(cpuMs() - c0);
            bookBytes = api.book.size();
            cacheBytes = testing::await(port->mainLoadAb()).toUtf8().size();
        }
        const char* kind = k == stored ? "a device named with 10 MB in the stores" : k == cameIn ? "a device named with 10 MB come in as its info"
                                                                                                 : "short names";
        std::printf("| %s: synced and pushed | %.1f | %.1f | | |\n", kind, median(syncWall), median(syncCpu));
        std::printf("| %s: renamed and pushed | %.1f | %.1f | %lld | %lld |\n", kind, median(renameWall), median(renameCpu), qlonglong(bookBytes),
                    qlonglong(cacheBytes));
    }
    std::printf("\npushes refused: %d\n", failures);
    drainCore();
    return 0;
}
