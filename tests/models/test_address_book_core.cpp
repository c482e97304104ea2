// The address book's core operations over the bridge and the stand-in core:
// the server's address, the token and user options, the cache, the recent
// devices the book folds in, the password hash the core hands over, a
// rename from the book to the loopback API server and back into the core,
// and the sync that takes the recent devices' texts to the server.
#include "ab_model.h"
#include "address_book_api.h"
#include "await_task.h"
#include "book_with_user.h"
#include "fake_ab_core.h"
#include "ffi_ab_core_port.h"
#include "platform_ffi_access.h"
#include "user_model.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

using testing::await;

namespace {

const QString kToken = QStringLiteral("core-token-5");

// Parses the text as a JSON array. Invalid JSON, an empty string or a non-array document all give
// an empty array, so a size check sees 0 rather than failing.
QJsonArray array(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// Takes each record's "id" in order. A record that is not an object, or that has no id,
// contributes an empty string, so positions stay aligned with the array.
QStringList ids(const QJsonArray& records)
{
    QStringList out;
    for (const QJsonValue& v : records)
        out.append(v.toObject().value("id").toString());
    return out;
}

// Same output shape as the JSON overload, so the book's peers and the core's records compare as
// plain QStringLists.
QStringList ids(const std::vector<Peer>& peers)
{
    QStringList out;
    for (const Peer& p : peers)
        out.append(p.id);
    return out;
}

// The stand-in's hook, from the library the bridge opened.
int syncPeerPassword(const QString& id, const QString& password)
{
    using Hook = int (*)(const char*, const char*);
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/libtessaro.so"));
    // RTLD_NOLOAD only finds a library that is already loaded and never loads a second copy. The
    // hook therefore acts on the same core state the bridge uses. The result is null if the bridge
    // never opened the library.
    void* library = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    const auto hook = library ? reinterpret_cast<Hook>(dlsym(library, "tessaro_test_sync_peer_password")) : nullptr;
    // A missing library or symbol ends the run here instead of calling through a null pointer.
    if (!hook)
        qFatal("the stand-in core lacks its password hook");
    // Returns the hook's own result. The password step expects 1.
    return hook(id.toUtf8().constData(), password.toUtf8().constData());
}

// A recent device as the stand-in core learns of it (the peer's info and
// its note name), from JSON text as written.
void seedRecentPeer(const QByteArray& json)
{
    using Hook = void (*)(const char*);
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/libtessaro.so"));
    void* library = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    const auto hook = library ? reinterpret_cast<Hook>(dlsym(library, "tessaro_test_seed_recent_peer")) : nullptr;
    if (!hook)
        qFatal("the stand-in core lacks its recent-device hook");
    hook(json.constData());
}

// Builds "x", one UTF-16 unit, "y". With a lone surrogate such as 0xD800 the result is not valid
// Unicode, which is what the sync slot compares the server's copy against.
QString withUnit(char16_t unit)
{
    return QStringLiteral("x") + QChar(unit) + QStringLiteral("y");
}

} // namespace

// Slots run in declaration order against one bridge and one state directory. Later slots therefore
// see the peers, aliases and options of earlier ones; for example, 111000111 is connected in
// recentDevicesForTheBook and renamed later.
class TestAddressBookCore : public QObject {
    Q_OBJECT
    QTemporaryDir state_;
    // One port for every slot. It talks to the same bridge that bridge() returns, so writes on
    // either side are visible to the other.
    std::shared_ptr<FfiAbCorePort> core_ = std::make_shared<FfiAbCorePort>();

    BriskoImpl& bridge() { return platformFFI().ffiBind; }

    // Two recent devices, the second connected last.
    void connectTo(const QStringList& peers)
    {
        // Each id gets a fresh session UUID, with every other argument false or empty. Order
        // matters: the last id becomes the most recent device.
        for (const QString& id : peers)
            bridge().sessionAddSync(QUuid::createUuid(), id, false, false, false, {}, false, {});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(state_.isValid());
        // Must be set before init, so the core keeps its files under the temporary directory,
        // which goes away with this object.
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(state_.path()));
        await(platformFFI().init(QStringLiteral("main")));
        QVERIFY(platformFFI().ffiBind.isBound());
    }

    void optionsTheUserAndTheBookRead()
    {
        // Written through the bridge and read back through the port, which shows both sides share
        // one option store.
        await(bridge().mainSetOption("api-server", "http://127.0.0.1:8"));
        QCOMPARE(await(core_->mainGetApiServer()), QStringLiteral("http://127.0.0.1:8"));
        await(core_->mainSetLocalOption("access_token", kToken));
        await(core_->mainSetLocalOption("user_info", R"({"name":"alice","status":1})"));
        QCOMPARE(core_->mainGetLocalOption("access_token"), kToken);
        QCOMPARE(core_->mainGetLocalOption("user_info"), QStringLiteral(R"({"name":"alice","status":1})"));
        // Only emptiness is checked, because the id and UUID are generated by the core.
        QVERIFY(!await(core_->mainGetMyId()).isEmpty());
        QVERIFY(!await(core_->mainGetUuid()).isEmpty());
    }

    void cacheRoundTrip()
    {
        // Holds a non-ASCII tag and tag_colors as a string of JSON. The exact text comparison
        // below proves the cache stores it verbatim.
        const QString record = QStringLiteral(R"({"tags":["工作"],"peers":[],"tag_colors":"{}","access_token":"d"})");
        await(core_->mainSaveAb(record));
        QCOMPARE(await(core_->mainLoadAb()), record);
        await(core_->mainClearAb());
        // After a clear, loading gives an empty string, not "{}".
        QCOMPARE(await(core_->mainLoadAb()), QString());
    }

    void recentDevicesForTheBook()
    {
        await(core_->mainGetNewStoredPeers()); // forget what earlier steps stored
        connectTo({"111000111", "222000222"});
        await(bridge().mainSetPeerAlias("111000111", "办公室"));
        // "[]" applies no filter and returns every recent device, most recent first. So 222000222,
        // connected last, comes before 111000111.
        const QJsonArray all = array(await(core_->mainLoadRecentPeersForAb("[]")));
        QCOMPARE(ids(all), (QStringList {"222000222", "111000111"}));
        QCOMPARE(all.at(1).toObject().value("alias").toString(), QStringLiteral("办公室"));
        QCOMPARE(ids(array(await(core_->mainLoadRecentPeersForAb(R"(["111000111"])")))), QStringList {"111000111"});
        // An id the core does not know yields empty text, not "[]".
        QCOMPARE(await(core_->mainLoadRecentPeersForAb(R"(["nobody"])")), QString());
        // Newly stored devices are handed out once.
        QCOMPARE(array(await(core_->mainGetNewStoredPeers())).size(), 2);
        QCOMPARE(await(core_->mainGetNewStoredPeers()), QString());
        connectTo({"111000111"});
        // Connecting an already known device puts it back on the new-devices list.
        QCOMPARE(await(core_->mainGetNewStoredPeers()), QStringLiteral(R"(["111000111"])"));
    }

    void passwordHashGoesToTheMainWindow()
    {
        QList<EventMap> heard;
        platformFFI().registerEventHandler("sync_peer_password_to_ab", "test", [&](const EventMap& e) -> QCoro::Task<> {
            heard.append(e);
            co_return;
        });
        connectTo({"333000333"});
        // The event reaches the handler asynchronously, hence the polling QTRY_COMPARE below.
        QCOMPARE(syncPeerPassword("333000333", "pa55"), 1);
        QTRY_COMPARE(heard.size(), 1);
        // Unregistered before the checks, so later events in this process cannot grow heard.
        platformFFI().unregisterEventHandler("sync_peer_password_to_ab", "test");
        // The expected value is the hex SHA-256 of the password followed by the id: "pa55" +
        // "333000333".
        const QString hash = QString::fromLatin1(QCryptographicHash::hash("pa55333000333", QCryptographicHash::Sha256).toHex());
        QCOMPARE(heard[0].value("id").toString(), QStringLiteral("333000333"));
        QCOMPARE(heard[0].value("password").toString(), hash); // the hash, never the password
        // The recent record carries the hash from now on.
        const QJsonArray records = array(await(core_->mainLoadRecentPeersForAb(R"(["333000333"])")));
        QCOMPARE(records.at(0).toObject().value("hash").toString(), hash);
    }

    // What the device list's rename asks of the book, against the server.
    void renameReachesTheServerAndA401ClearsTheBook()
    {
        LoopbackHttpFixture server;
        QVERIFY(server.listen());
        // Serves the book only to requests bearing kToken. Later the token is changed to make the
        // server refuse ours.
        AddressBookApi api(server, kToken);
        api.book = R"({"tags":[],"peers":[{"id":"111000111","hostname":"pc"}]})";
        await(bridge().mainSetOption("api-server", server.url().toString()));
        await(core_->mainSetLocalOption("access_token", kToken));
        auto ui = std::make_shared<FakeAbUi>();
        testing::BookWithUser book(core_, ui);
        UserModel& user = book.user;
        AbModel& ab = book.ab;

        // After this one call the book already holds the server's peer, as the next checks show.
        await(user.refreshCurrentUser());
        QCOMPARE(user.userName(), QStringLiteral("alice"));
        QCOMPARE(ids(ab.bookPeers()), QStringList {"111000111"});
        const QJsonObject cached = QJsonDocument::fromJson(await(core_->mainLoadAb()).toUtf8()).object();
        // The cache keeps the token's digest from AbModel::tokenDigest, never the token itself.
        QCOMPARE(cached.value("access_token").toString(), AbModel::tokenDigest(kToken));

        ab.changeAlias("客厅", "111000111");
        // The model's rename and the core's alias are set separately, mirroring what the device
        // list does.
        await(bridge().mainSetPeerAlias("111000111", "客厅"));
        QVERIFY(await(ab.pushAb()));
        QCOMPARE(ui->toasts, QStringList {"Successful"});
        const QJsonObject pushed = QJsonDocument::fromJson(api.pushedBooks.last()).object();
        QCOMPARE(pushed.value("peers").toArray().at(0).toObject().value("alias").toString(), QStringLiteral("客厅"));
        // The pushed peer keeps the server's hostname next to the new alias, so the push merges
        // into the server's record rather than replacing it.
        QCOMPARE(pushed.value("peers").toArray().at(0).toObject().value("hostname").toString(), QStringLiteral("pc"));
        QCOMPARE(await(bridge().mainGetPeerOption("111000111", "alias")), QStringLiteral("客厅"));
        QVERIFY(await(core_->mainLoadAb()).contains(QStringLiteral("客厅")));

        // Our kToken no longer matches, so the next pull is refused.
        api.token = "revoked"; // the server no longer takes ours
        // The refused pull clears everything: book peers, cache, token, user info and the user
        // name.
        await(ab.pullAb());
        QVERIFY(ab.bookPeers().empty());
        QCOMPARE(await(core_->mainLoadAb()), QString());
        QCOMPARE(core_->mainGetLocalOption("access_token"), QString());
        QCOMPARE(core_->mainGetLocalOption("user_info"), QString());
        QCOMPARE(user.userName(), QString());
        // Still one push, so the refused pull sends nothing.
        QCOMPARE(api.pushedBooks.size(), 1);
    }

    // What the sync from recent sessions takes to the server: the texts
    // the core keeps, half a pair among them, and of a peer's name of
    // millions of characters no more than a line.
    void theSyncTakesWhatTheCoreKept()
    {
        LoopbackHttpFixture server;
        QVERIFY(server.listen());
        AddressBookApi api(server, kToken);
        api.book = R"({"tags":[],"peers":[]})";
        await(bridge().mainSetOption("api-server", server.url().toString()));
        await(core_->mainSetLocalOption("access_token", kToken));
        await(core_->mainSetLocalOption("user_info", R"({"name":"alice","status":1})"));
        // "Y" switches on the sync of recent devices into the pushed book.
        await(core_->mainSetLocalOption("sync-ab-with-recent-sessions", "Y"));
        seedRecentPeer(R"({"id":"777000777","hostname":"x\ud800y","username":"x\udc00y","alias":"x\ud800y","platform":"Windows"})");
        // Ten million quote characters, each escaped as \" in JSON, so the seeded text is about
        // twenty million bytes.
        const QString huge(10 * 1000 * 1000, QLatin1Char('"'));
        seedRecentPeer(QJsonDocument(QJsonObject {{"id", "888000888"}, {"hostname", huge}, {"username", huge}, {"alias", huge}}).toJson(QJsonDocument::Compact));

        auto ui = std::make_shared<FakeAbUi>();
        testing::BookWithUser book(core_, ui);
        UserModel& user = book.user;
        AbModel& ab = book.ab;
        await(user.refreshCurrentUser());
        // A push with both flags false.
        QVERIFY(await(ab.pushAb(false, false)));

        const QJsonArray pushed = QJsonDocument::fromJson(api.pushedBooks.last()).object().value("peers").toArray();
        const QJsonObject odd = AddressBookApi::peerRecord(pushed, "777000777");
        // The lone surrogates come back as the same single UTF-16 unit in each field.
        QCOMPARE(odd.value("hostname").toString(), withUnit(0xD800));
        QCOMPARE(odd.value("username").toString(), withUnit(0xDC00));
        QCOMPARE(odd.value("alias").toString(), withUnit(0xD800));
        // The body carries the lone surrogate as the literal escape text.
        QVERIFY(api.pushedBooks.last().contains(R"(x\ud800y)"));
        const QJsonObject big = AddressBookApi::peerRecord(pushed, "888000888");
        for (const char* key : {"hostname", "username", "alias"})
            QCOMPARE(big.value(key).toString(), huge.left(1000));
        // Two peers with three 1000-quote fields, each escaped to 2000 bytes, fit well under this
        // bound. The uncut fields would not.
        QVERIFY(api.pushedBooks.last().size() < 20000);
        // Restores the option so the core's state no longer syncs recent devices.
        await(core_->mainSetLocalOption("sync-ab-with-recent-sessions", ""));
    }
};

// Runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestAddressBookCore)
#include "test_address_book_core.moc"
