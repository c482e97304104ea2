// The API-server user and the address book against a loopback API server,
// over a recording core.
#include "ab_model.h"
#include "address_book_api.h"
#include "api_server_http.h"
#include "await_task.h"
#include "fake_ab_core.h"
#include "fake_timers.h"
#include "group_model.h"
#include "outside_text.h"
#include "peer_tab_model.h"
#include "slot_ab_ui.h"
#include "user_model.h"
#include "user_payload.h"
#include "wait_until.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using testing::await;

namespace {

// The token that Rig puts in the core's store under access_token and that the API fixture is built
// to accept. Tests compare the Bearer header, the cache owner's digest and the debug output
// against it.
const QString kToken = QStringLiteral("tok-alice-77");

// Shared between tests, so each user clears it before installing capture and restores the previous
// handler afterwards.
QStringList capturedLog;
// Message handler that keeps the text of every message whatever its type. Tests then look for an
// expected line, or check that secrets never appear.
void capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    capturedLog.append(text);
}

// One window's user, book, group and tabs, wired as the aggregate wires them.
struct Rig {
    // Loopback HTTP server that records every request. The constructor must make it listen before
    // its URL is read into the core.
    LoopbackHttpFixture server;
    // Serves the API routes on the server and holds the server-side state: the book, the user
    // answer, the accepted token, and per-route answers that tests override and reset.
    AddressBookApi api {server, kToken};
    std::shared_ptr<FakeAbCore> core = std::make_shared<FakeAbCore>();
    std::shared_ptr<FakeAbUi> ui = std::make_shared<FakeAbUi>();
    std::shared_ptr<ApiServerHttp> http = std::make_shared<ApiServerHttp>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    // Shared refresh flag handed to the user model on every bind. Because restart rebinds with the
    // same pointer, a refresh in flight stays visible across it.
    std::shared_ptr<bool> refreshing = std::make_shared<bool>(false);
    GroupModel group;
    PeerTabModel tabs;
    UserModel user;
    // Held by unique_ptr so restart can destroy the book and build a new one over the same core
    // and server.
    std::unique_ptr<AbModel> ab;

    // tabIndex goes to the peer-tab model. Timers reach the book only when ticking is true;
    // otherwise it gets nullptr, so most tests see no periodic sync.
    explicit Rig(const QString& tabIndex = {}, bool ticking = false) :
        tabs(tabIndex)
    {
        if (!server.listen())
            qFatal("no loopback port");
        core->apiServer = server.url().toString();
        core->local.insert("access_token", kToken);
        // The book is built before user.bind because bind takes ab.get(). The book is then pointed
        // back at the user and the tabs, so each side can reach the other.
        ab = std::make_unique<AbModel>(AbModel::Services {core, http, ui, ticking ? timers : nullptr});
        user.bind(UserModel::Services {core, http, ui, refreshing}, ab.get(), &group);
        ab->setUserModel(&user);
        ab->setPeerTabModel(&tabs);
    }

    // What the main window does at start: the cache, then the user and the
    // pull.
    void start()
    {
        // The cache is loaded before the refresh, matching the order the main window uses. Tests
        // that hold the load rely on this order.
        await(ab->loadCache());
        await(user.refreshCurrentUser());
    }
    // The program quits and starts again over the same core store and
    // server: a new book, the user known only from the store.
    void restart()
    {
        // The new book gets no timers. The core's store, cache and the server stay as they were,
        // so only what was persisted survives.
        ab = std::make_unique<AbModel>(AbModel::Services {core, http, ui, nullptr});
        // Clears the shown name, so the only way to learn who is signed in is the user info in the
        // core's store.
        user.userName.set(QString());
        user.bind(UserModel::Services {core, http, ui, refreshing}, ab.get(), &group);
        ab->setUserModel(&user);
        ab->setPeerTabModel(&tabs);
    }

    // Signed in with the server's book pulled.
    void signIn()
    {
        // Refreshing fetches the user and then pulls the book. The check assumes the fixture's
        // default user answer names alice.
        await(user.refreshCurrentUser());
        QCOMPARE(user.userName(), QStringLiteral("alice"));
    }
    // Every POST to /api/ab is an upload of the book. The order matches the server's request log,
    // so last() is the newest push.
    QList<LoopbackHttpFixture::Request> pushes() const
    {
        QList<LoopbackHttpFixture::Request> out;
        for (const auto& r : server.requestsTo("/api/ab"))
            if (r.method == "POST")
                out.append(r);
        return out;
    }
    // Counts the other requests to /api/ab (the GET pulls) as the total minus the POSTs.
    int pulls() const { return int(server.requestsTo("/api/ab").size()) - int(pushes().size()); }
};

// Joins raw JSON text, so peers and tags must already be valid JSON. For example, bookWith("[]")
// gives {"tags":[],"peers":[]}.
QByteArray bookWith(const QByteArray& peers, const QByteArray& tags = "[]")
{
    return "{\"tags\":" + tags + ",\"peers\":" + peers + "}";
}

// A cache record of the token, as the book writes one.
QString cacheRecord(const QByteArray& peers, const QByteArray& pendingEdits = {}, const QString& token = kToken)
{
    // Starts from the same book text that the server would hold, parsed into an object.
    QJsonObject record = QJsonDocument::fromJson(bookWith(peers)).object();
    // tag_colors is stored as a JSON text inside the record, not as an object. An empty map is
    // "{}".
    record.insert("tag_colors", "{}");
    // The owner is stored as the digest of the token, never the token itself. loadCache compares
    // it against the current token.
    record.insert("access_token", AbModel::tokenDigest(token));
    // pending_edits is added only when given, as a JSON array beside the book.
    if (!pendingEdits.isEmpty())
        record.insert("pending_edits", QJsonDocument::fromJson(pendingEdits).array());
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// Looks up a record by id in the book the server holds now, which is the one it took from the
// latest push or was given by the test.
QJsonObject serverRecord(const AddressBookApi& api, const QString& id)
{
    return AddressBookApi::peerRecord(QJsonDocument::fromJson(api.book).object().value("peers").toArray(), id);
}

// Returns the first record with that id in the book's list, or nullptr. Callers use it right away
// to read alias or hash.
const Peer* bookRecord(const AbModel& ab, const QString& id)
{
    for (const Peer& p : ab.bookPeers())
        if (p.id == id)
            return &p;
    return nullptr;
}

// Reduces a peer list to its ids in order, so a whole book can be compared in one QCOMPARE.
QStringList ids(const std::vector<Peer>& peers)
{
    QStringList out;
    for (const Peer& p : peers)
        out.append(p.id);
    return out;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows that the
// same-named slot fetches with QFETCH or QTEST.
class TestAddressBook : public QObject {
    Q_OBJECT

private slots:
    // --- the window the address book shows through ------------------------

    // The window's port exists only after the sessions were made: a
    // session's port shows through the instance's slot once the root filled
    // it; before, and without a slot, texts are the core's and nothing is
    // shown.
    void slotShowsThroughTheWindowOnceFilled_data()
    {
        // Two flags give three rows. A filled slot needs a slot, so the fourth combination is not
        // listed.
        QTest::addColumn<bool>("slot");
        QTest::addColumn<bool>("filled");
        QTest::newRow("no slot") << false << false;
        QTest::newRow("slot not filled yet") << true << false;
        QTest::newRow("slot filled after the session's port was made") << true << true;
    }

    void slotShowsThroughTheWindowOnceFilled()
    {
        QFETCH(bool, slot);
        QFETCH(bool, filled);
        const auto shared = slot ? std::make_shared<AbUiSlot>() : nullptr;
        // The fallback translator prefixes "core: ", so the result shows whether the core's texts
        // or the window's were used.
        SlotAbUi ui(shared, [](const QString& key) { return QStringLiteral("core: ") + key; });
        const auto window = std::make_shared<FakeAbUi>();
        // Filling happens after the SlotAbUi was made, showing that it looks through the slot at
        // call time rather than copying it at construction.
        if (filled)
            shared->fill(window);
        // For example, translating "Successful" gives "Successful" through the window and "core:
        // Successful" without it.
        QCOMPARE(ui.translate(QStringLiteral("Successful")), filled ? QStringLiteral("Successful") : QStringLiteral("core: Successful"));
        ui.toast(QStringLiteral("saved"));
        ui.errorToast(QStringLiteral("failed"));
        // The window's fake hands out "tag1" for its first loading. With no window, the tag is
        // empty, and dismissing it must still be harmless.
        const QString tag = ui.showLoading(QStringLiteral("Waiting"));
        ui.dismissByTag(tag);
        const QStringList none;
        QCOMPARE(window->toasts, filled ? QStringList {QStringLiteral("saved")} : none);
        QCOMPARE(window->errorToasts, filled ? QStringList {QStringLiteral("failed")} : none);
        QCOMPARE(window->loadings, filled ? QStringList {QStringLiteral("Waiting")} : none);
        QCOMPARE(tag, filled ? QStringLiteral("tag1") : QString());
        QCOMPARE(window->dismissed, filled ? QStringList {QStringLiteral("tag1")} : none);
    }

    // --- the API-server user ------------------------------------------------

    void payloadJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QByteArray>("stored");
        // The stored form keeps only name and status. is_admin is read but never written back, so
        // it cannot come back from the store alone.
        QTest::newRow("bob unverified admin") << QByteArray(R"({"name":"bob","status":-1,"is_admin":true})") << "bob" << true
                                              << QByteArray(R"({"name":"bob","status":-1})");
        QTest::newRow("disabled") << QByteArray(R"({"name":"c","status":0})") << "c" << false << QByteArray(R"({"name":"c","status":0})");
        // A missing status reads as 1, and so does the unknown status 7 in a later row. Only -1
        // and 0 are kept as they are.
        QTest::newRow("status missing: normal") << QByteArray(R"({"name":"d"})") << "d" << false << QByteArray(R"({"name":"d","status":1})");
        // Only a JSON boolean counts as admin; the text "true" is not.
        QTest::newRow("admin as text is no admin") << QByteArray(R"({"name":"e","status":7,"is_admin":"true"})") << "e" << false
                                                   << QByteArray(R"({"name":"e","status":1})");
        // An empty object still gives a usable payload: an empty name and status 1.
        QTest::newRow("nothing") << QByteArray("{}") << "" << false << QByteArray(R"({"name":"","status":1})");
    }
    void payloadJson()
    {
        QFETCH(QByteArray, json);
        const UserPayload p = UserPayload::fromJson(QJsonDocument::fromJson(json).object());
        QTEST(p.name, "name");
        QTEST(p.isAdmin, "admin");
        QTEST(p.toJson(), "stored");
        // Pins the text form of the unverified status, which is independent of the row.
        QCOMPARE(userStatusText(UserStatus::kUnverified), QStringLiteral("UserStatus.kUnverified"));
    }

    void refreshAppliesTheUserAndPulls()
    {
        Rig rig;
        // Replaces the fixture's default user, so the name and admin flag shown come from this
        // answer.
        rig.api.user = R"({"name":"bob","status":-1,"is_admin":true})";
        await(rig.user.refreshCurrentUser());
        QCOMPARE(rig.user.userName(), QStringLiteral("bob"));
        QVERIFY(rig.user.isAdmin());
        // The store receives the payload's stored form, so is_admin is dropped.
        QCOMPARE(rig.core->local.value("user_info"), QStringLiteral(R"({"name":"bob","status":-1})"));
        const auto sent = rig.server.requestsTo("/api/currentUser");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer ") + kToken.toUtf8());
        // The body carries the id and uuid the fake core reports, and the token travels only in
        // the authorization header.
        QCOMPARE(QJsonDocument::fromJson(sent[0].body).object(), (QJsonObject {{"id", "135792468"}, {"uuid", "uuid-1"}}));
        // The refresh ends with exactly one pull of the book.
        QCOMPARE(rig.pulls(), 1);
    }

    void emptyTokenSendsNothingButPulls()
    {
        Rig rig;
        // An empty token skips the currentUser request entirely.
        rig.core->local.insert("access_token", "");
        // The shown name makes the pull see a signed-in user, so exactly one pull still goes out.
        rig.user.userName.set("carol"); // still shown from before
        await(rig.user.refreshCurrentUser());
        QVERIFY(rig.server.requestsTo("/api/currentUser").isEmpty());
        QCOMPARE(rig.pulls(), 1);
    }

    void rejectedTokenResets_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cacheClears");
        // Both statuses reset the user. Only 401 also clears the core's cache.
        QTest::newRow("401 clears the cache too") << 401 << 1;
        QTest::newRow("400 keeps the cache") << 400 << 0;
    }
    void rejectedTokenResets()
    {
        QFETCH(int, status);
        Rig rig;
        // Stored user info, a cached book, a group name, a push error and the admin flag give the
        // reset something to clear in each place.
        rig.core->local.insert("user_info", R"({"name":"alice","status":1})");
        rig.core->cache = "kept";
        rig.group.groupName.set("team");
        rig.ab->pushErrorText.set("old failure");
        rig.user.isAdmin.set(true);
        // Answers currentUser with the row's status and an empty body.
        rig.api.userAnswer = AddressBookApi::answer(status, "");
        await(rig.user.refreshCurrentUser());
        QCOMPARE(rig.core->local.value("access_token"), QString());
        QCOMPARE(rig.core->local.value("user_info"), QString());
        QTEST(rig.core->cacheClears, "cacheClears");
        QCOMPARE(rig.group.groupName(), QString());
        QCOMPARE(rig.user.userName(), QString());
        // The admin flag is the one piece of user state the reset leaves untouched.
        QVERIFY(rig.user.isAdmin()); // the flag keeps its value
        QCOMPARE(rig.ab->pushErrorText(), QString());
        // The pull came after the reset, so it found nobody signed in and
        // retried no push of the old book.
        QCOMPARE(rig.server.requestsTo("/api/ab").size(), 0);
    }

    void serverErrorChangesNoUser()
    {
        Rig rig;
        rig.core->local.insert("user_info", R"({"name":"alice","status":1})");
        // An error member at status 200 counts as a failure. The user is kept and the token stays
        // in the store.
        rig.api.userAnswer = AddressBookApi::answer(200, R"({"error":"denied"})");
        // The debug line must match exactly, or QtTest fails the test for an unexpected message.
        QTest::ignoreMessage(QtDebugMsg, "Failed to refreshCurrentUser: denied");
        await(rig.user.refreshCurrentUser());
        QCOMPARE(rig.user.userName(), QStringLiteral("alice")); // the stored name
        QCOMPARE(rig.core->local.value("access_token"), kToken);
        QCOMPARE(rig.pulls(), 1);
    }

    void storedUserInfoThatDoesNotReadStillRefreshes_data()
    {
        QTest::addColumn<QString>("stored");
        // Three forms of stored user info that cannot be read: no name, broken JSON, and a list
        // instead of an object. Each must leave the refresh free to fetch the server's user.
        QTest::newRow("no name") << R"({"status":1})";
        QTest::newRow("not JSON") << "{";
        QTest::newRow("a list") << "[1]";
    }
    void storedUserInfoThatDoesNotReadStillRefreshes()
    {
        QFETCH(QString, stored);
        Rig rig;
        rig.core->local.insert("user_info", stored);
        await(rig.user.refreshCurrentUser());
        QCOMPARE(rig.user.userName(), QStringLiteral("alice"));
    }

    void overlappingRefreshSendsOnce()
    {
        Rig rig;
        // Copies the fixture's user answer but delays it by 300 ms, long enough for the second
        // refresh to start while the first waits.
        auto slow = AddressBookApi::answer(200, rig.api.user);
        slow.delayMs = 300; // keeps the first one waiting for the server
        rig.api.userAnswer = slow;
        // The first refresh starts and stops at the server's delayed answer, with the shared
        // refreshing flag raised.
        auto first = rig.user.refreshCurrentUser();
        // Sees the raised flag and returns at once, sending no request and starting no pull.
        await(rig.user.refreshCurrentUser()); // stops before the pull
        QCOMPARE(rig.pulls(), 0);
        await(std::move(first));
        QCOMPARE(rig.server.requestsTo("/api/currentUser").size(), 1);
        QCOMPARE(rig.pulls(), 1);
        // The flag must be lowered once the first refresh ends, or no later refresh would run.
        QVERIFY(!*rig.refreshing);
    }

    void logOutResetsWhateverTheServerDoes_data()
    {
        // Fault 2 points the core at port 1 on loopback, where nothing listens.
        QTest::addColumn<int>("fault"); // 0 answers, 1 never answers, 2 unreachable
        QTest::newRow("answers") << 0;
        QTest::newRow("never answers") << 1;
        QTest::newRow("unreachable") << 2;
    }
    void logOutResetsWhateverTheServerDoes()
    {
        QFETCH(int, fault);
        Rig rig;
        rig.signIn();
        if (fault == 1)
            rig.api.logoutAnswer = AddressBookApi::silent();
        if (fault == 2)
            rig.core->apiServer = "http://127.0.0.1:1";
        if (fault != 0)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^request /api/logout failed: err=."));
        // Gives up to ten seconds for logOut to finish even when the server is silent.
        await(rig.user.logOut(), std::chrono::seconds(10));
        // A loading indicator is shown with "Waiting" and dismissed by its tag, whatever the
        // server did.
        QCOMPARE(rig.ui->loadings, QStringList {"Waiting"});
        QCOMPARE(rig.ui->dismissed, QStringList {"tag1"});
        QCOMPARE(rig.user.userName(), QString());
        QCOMPARE(rig.core->local.value("access_token"), QString());
        QCOMPARE(rig.core->cacheClears, 1);
        // An unreachable server records nothing, so the request is checked only in the other rows.
        if (fault != 2) {
            const auto sent = rig.server.requestsTo("/api/logout");
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer ") + kToken.toUtf8());
            QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
        }
    }

    void logOutGoesToTheServerGiven()
    {
        Rig rig;
        // A second loopback server stands in for the server in use before. Only it should see the
        // logout.
        LoopbackHttpFixture before;
        QVERIFY(before.listen());
        before.setRoute("/api/logout", LoopbackHttpFixture::json(""));
        // The URL argument overrides the core's apiServer, so the logout goes to the server the
        // user signed in with.
        await(rig.user.logOut(before.url().toString()));
        QCOMPARE(before.requestsTo("/api/logout").size(), 1);
        QVERIFY(rig.server.requestsTo("/api/logout").isEmpty());
    }

    // --- the address book: pull ---------------------------------------------

    void pullAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("peers");
        QTest::addColumn<bool>("cached");
        // The literal NULL empties the book without error, yet caches nothing.
        QTest::newRow("NULL empties") << 200 << QByteArray("NULL") << "" << QStringList() << false;
        // What holds no book fails and keeps the one in memory: taken for an
        // empty book, it would be pushed over the server's.
        QTest::newRow("empty keeps") << 200 << QByteArray() << "pull_ab_failed_tip: the server sent no address book" << QStringList {"old"} << false;
        QTest::newRow("503 empty") << 503 << QByteArray() << "pull_ab_failed_tip: HTTP 503" << QStringList {"old"} << false;
        QTest::newRow("503 null") << 503 << QByteArray("null") << "pull_ab_failed_tip: HTTP 503" << QStringList {"old"} << false;
        QTest::newRow("{} at 200") << 200 << QByteArray("{}") << "pull_ab_failed_tip: the answer holds no address book" << QStringList {"old"} << false;
        QTest::newRow("{} at 503") << 503 << QByteArray("{}") << "pull_ab_failed_tip: HTTP 503" << QStringList {"old"} << false;
        // The data member is a JSON text holding the book, so the peers list sits escaped inside a
        // string.
        QTest::newRow("peers not a list") << 200 << QByteArray("{\"data\":\"{\\\"peers\\\":{}}\"}") << "pull_ab_failed_tip: \"peers\" is not a list"
                                          << QStringList {"old"} << false;
        QTest::newRow("no peers") << 200 << QByteArray("{\"data\":\"{\\\"tags\\\":[]}\"}") << "pull_ab_failed_tip: \"peers\" is not a list"
                                  << QStringList {"old"} << false;
        // tags must be a list when present. A text tag fails the whole pull.
        QTest::newRow("tags not a list") << 200 << QByteArray("{\"data\":\"{\\\"tags\\\":\\\"t\\\",\\\"peers\\\":[]}\"}")
                                         << "pull_ab_failed_tip: \"tags\" is not a list" << QStringList {"old"} << false;
        // A 401 resets the user only when the pull failed.
        QTest::newRow("401 with a book is taken") << 401 << QByteArray("{\"data\":\"{\\\"peers\\\":[{\\\"id\\\":\\\"9\\\"}]}\"}") << ""
                                                  << QStringList {"9"} << true;
        // A 401 with an error resets the user, and the reset empties the book instead of keeping
        // "old".
        QTest::newRow("401 with an error resets") << 401 << QByteArray(R"({"error":"expired"})") << "pull_ab_failed_tip: expired" << QStringList() << false;
        QTest::newRow("502 Bad gateway") << 502 << QByteArray("Bad gateway") << "pull_ab_failed_tip: HTTP 502, Bad gateway" << QStringList {"old"} << false;
        QTest::newRow("error member") << 200 << QByteArray(R"({"error":"denied"})") << "pull_ab_failed_tip: denied" << QStringList {"old"} << false;
        QTest::newRow("data") << 200 << QByteArray("{\"data\":\"{\\\"tags\\\":[\\\"t\\\"],\\\"peers\\\":[{\\\"id\\\":\\\"9\\\"},{\\\"id\\\":\\\"8\\\"}]}\"}") << ""
                              << QStringList {"9", "8"} << true;
        // A readable data member is applied even at status 500. The status matters only when no
        // book was read.
        QTest::newRow("data on 500 is still applied") << 500 << QByteArray("{\"data\":\"{\\\"peers\\\":[{\\\"id\\\":\\\"9\\\"}]}\"}") << ""
                                                      << QStringList {"9"} << true;
        QTest::newRow("data null changes nothing") << 200 << QByteArray(R"({"data":"null"})") << "pull_ab_failed_tip: \"data\" holds no address book"
                                                   << QStringList {"old"} << false;
        QTest::newRow("neither member") << 200 << QByteArray(R"({"other":1})") << "pull_ab_failed_tip: the answer holds no address book"
                                        << QStringList {"old"} << false;
        QTest::newRow("data not a text") << 200 << QByteArray(R"({"data":5})") << "pull_ab_failed_tip: \"data\" is not a text"
                                         << QStringList {"old"} << false;
        // One bad record fails the whole pull. The valid record "9" is not taken either.
        QTest::newRow("a record of the wrong type keeps the book")
            << 200 << QByteArray("{\"data\":\"{\\\"peers\\\":[{\\\"id\\\":\\\"9\\\"},{\\\"id\\\":1}]}\"}") << "pull_ab_failed_tip: \"id\" is not a text"
            << QStringList {"old"} << false;
        // tag_colors is itself a JSON text inside the data text, hence the double escaping. A
        // colour given as text fails the pull.
        QTest::newRow("a tag colour of the wrong type keeps the book")
            << 200 << QByteArray("{\"data\":\"{\\\"tags\\\":[\\\"t\\\"],\\\"peers\\\":[],\\\"tag_colors\\\":\\\"{\\\\\\\"t\\\\\\\":\\\\\\\"red\\\\\\\"}\\\"}\"}")
            << "pull_ab_failed_tip: a tag colour is not an integer" << QStringList {"old"} << false;
    }
    void pullAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Rig rig;
        // The server's book holds "old", and sign-in pulls it, so an expected {"old"} means the
        // failed pull changed nothing.
        rig.api.book = bookWith(R"([{"id":"old"}])");
        rig.signIn();
        // Drops any toasts from sign-in, so only this pull's toasts are compared.
        rig.ui->errorToasts.clear();
        // The core's saved-cache count before the pull. A larger count afterwards means this pull
        // wrote the cache.
        const int savesBefore = rig.core->savedCaches.size();
        rig.api.pullAnswer = AddressBookApi::answer(status, body);
        await(rig.ab->pullAb());
        QCOMPARE(rig.ab->pullErrorText(), error);
        QTEST(ids(rig.ab->bookPeers()), "peers");
        // The toast is the sentence; the detail is in pullErrorText and the log.
        QCOMPARE(rig.ui->errorToasts, error.isEmpty() ? QStringList() : QStringList {"pull_ab_failed_tip"});
        QVERIFY(!rig.ab->isPulling());
        // Only a book that was read is cached.
        QTEST(rig.core->savedCaches.size() > savesBefore, "cached");
        // Only a failed pull at 401 resets the user. A 401 whose book was read keeps the name.
        QCOMPARE(rig.user.userName().isEmpty(), status == 401 && !error.isEmpty());

        // The same answer to the first pull of a sign-in: a rename then
        // reaches the server only over a book that was read, so after a
        // failed pull the server's records stay as they were.
        Rig fresh;
        fresh.api.book = bookWith(R"([{"id":"old"}])");
        const QByteArray before = fresh.api.book;
        fresh.api.pullAnswer = AddressBookApi::answer(status, body);
        // Here the row's answer meets the first pull of the sign-in, made by the refresh.
        await(fresh.user.refreshCurrentUser());
        fresh.ab->changeAlias("renamed", "old");
        // Renames both "old" and "9", so whichever book was taken has a record to change.
        fresh.ab->changeAlias("renamed", "9");
        await(fresh.ab->pushAb(false, false));
        // The push goes out exactly when the row's pull read a book. After a failed pull, nothing
        // is uploaded.
        QCOMPARE(fresh.pushes().isEmpty(), !error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(fresh.api.book, before);
    }

    void pullAsksForGzipAndReadsIt()
    {
        Rig rig;
        // Non-ASCII alias and tag check that the gzip-encoded answer is decoded as UTF-8.
        rig.api.book = bookWith(R"([{"id":"1","alias":"办公室"}])", R"(["工作"])");
        rig.signIn();
        const auto pull = rig.server.requestsTo("/api/ab").last();
        QCOMPARE(pull.method, QByteArray("GET"));
        QCOMPARE(pull.header("accept-encoding"), QByteArray("gzip"));
        QCOMPARE(pull.header("content-type"), QByteArray("application/json"));
        QCOMPARE(rig.ab->bookPeers().at(0).alias, QStringLiteral("办公室"));
        QCOMPARE(rig.ab->tagNames(), QStringList {"工作"});
        // A tag with no colour from the server still gets one.
        QVERIFY(rig.ab->tagColorValues().contains("工作"));
    }

    void pullKeepsOnlineFlagsAndGivesColours()
    {
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"1"},{"id":"2"}])", R"(["a","b"])");
        rig.signIn();
        // Marks the second record, id "2", as online. That flag lives only in memory.
        rig.ab->bookPeers.update([](auto& l) { l[1].online = true; });
        rig.api.book = bookWith(R"([{"id":"2"},{"id":"3"}])", R"(["a","b"])");
        // Drops the closing brace so that a tag_colors text can be appended inside the same
        // object.
        rig.api.book.chop(1);
        rig.api.book += ",\"tag_colors\":\"{\\\"a\\\":4278190335}\"}";
        await(rig.ab->pullAb());
        QCOMPARE(ids(rig.ab->bookPeers()), (QStringList {"2", "3"}));
        // Record "2" survives the pull and keeps its online flag. The new record "3" starts
        // offline.
        QVERIFY(rig.ab->bookPeers()[0].online);
        QVERIFY(!rig.ab->bookPeers()[1].online);
        QCOMPARE(rig.ab->tagColorValues().value("a"), qint64(4278190335));
        QVERIFY(rig.ab->tagColorValues().contains("b"));
        // Tag "b" had no colour from the server and gets a generated one that differs from "a"'s.
        QVERIFY(rig.ab->tagColorValues().value("b") != rig.ab->tagColorValues().value("a"));
    }

    void failedPullOnTheAddressBookTabShowsNoToast()
    {
        // With the tab model at "3", a failed pull is still recorded in pullErrorText but shows no
        // error toast.
        Rig rig("3");
        rig.signIn();
        rig.api.pullAnswer = AddressBookApi::answer(502, "Bad gateway");
        await(rig.ab->pullAb());
        QVERIFY(!rig.ab->pullErrorText().isEmpty());
        QVERIFY(rig.ui->errorToasts.isEmpty());
    }

    // A server that takes the request and never answers: the pull ends
    // with the failure tip and the book as it was, and the next pull goes out.
    void silentServerEndsThePullAndAllowsTheNext()
    {
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"1"}])");
        rig.signIn();
        // Shortens the pull timeout to 300 ms so the silent answer ends the pull quickly.
        rig.ab->setPullTimeoutMs(300);
        rig.api.pullAnswer = AddressBookApi::silent();
        await(rig.ab->pullAb());
        QVERIFY(!rig.ab->isPulling());
        QVERIFY(rig.ab->pullErrorText().startsWith(QStringLiteral("pull_ab_failed_tip: ")));
        QCOMPARE(ids(rig.ab->bookPeers()), QStringList {"1"});
        const int before = rig.pulls();
        // Back to the fixture's normal answer. The next pull must go out and clear the error text.
        rig.api.pullAnswer.reset();
        await(rig.ab->pullAb());
        QCOMPARE(rig.pulls(), before + 1);
        QVERIFY(rig.ab->pullErrorText().isEmpty());
    }

    void pull401ResetsTheUserAndClearsTheCache()
    {
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"1"}])");
        rig.signIn();
        // The server now accepts another token, so ours is rejected on the next pull.
        rig.api.token = "someone else"; // the server no longer takes ours
        await(rig.ab->pullAb());
        QCOMPARE(rig.user.userName(), QString());
        QCOMPARE(rig.core->local.value("access_token"), QString());
        QCOMPARE(rig.core->cacheClears, 1);
        // The reset after the 401 also empties the book held in memory.
        QVERIFY(rig.ab->bookPeers().empty());
    }

    void pullNeedsASignedInUser()
    {
        Rig rig;
        // No user name is set, so the pull sends no request at all.
        await(rig.ab->pullAb());
        QCOMPARE(rig.server.requests().size(), 0);
    }

    // --- the address book: push ---------------------------------------------

    void pushAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // At 200, an empty body, null or an object without error all count as success.
        QTest::newRow("200 empty") << 200 << QByteArray() << "";
        QTest::newRow("200 null") << 200 << QByteArray("null") << "";
        QTest::newRow("200 object") << 200 << QByteArray("{}") << "";
        QTest::newRow("500 {}") << 500 << QByteArray("{}") << "push_ab_failed_tip: HTTP 500";
        QTest::newRow("error member") << 200 << QByteArray(R"({"error":"full"})") << "push_ab_failed_tip: full";
        QTest::newRow("502 Bad gateway") << 502 << QByteArray("Bad gateway") << "push_ab_failed_tip: HTTP 502, Bad gateway";
        // A body that is not JSON at 200 fails, and its raw text becomes the detail.
        QTest::newRow("200 not JSON") << 200 << QByteArray("oops") << "push_ab_failed_tip: oops";
    }
    void pushAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Rig rig;
        rig.signIn();
        const int savesBefore = rig.core->savedCaches.size();
        rig.api.pushAnswer = AddressBookApi::answer(status, body);
        // With the default arguments, a push shows a toast on both success and failure.
        const bool ok = await(rig.ab->pushAb());
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(rig.ab->pushErrorText(), error);
        // The cache is written only after a successful push.
        QCOMPARE(rig.core->savedCaches.size() > savesBefore, ok);
        QCOMPARE(rig.ui->errorToasts, ok ? QStringList() : QStringList {"push_ab_failed_tip"});
        QCOMPARE(rig.ui->toasts, ok ? QStringList {"Successful"} : QStringList());
        // Set whatever the outcome, so the next sync from recent sessions asks for all of them.
        QVERIFY(rig.ab->takeAllRecentNext);
    }

    // A failed transfer's toast is one sentence of the interface (the
    // core's translation of the tip); the server's words, an HTML page or
    // its JSON included, go to the debug output only.
    void failureToastIsASentence_data()
    {
        QTest::addColumn<bool>("push");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("detail");
        QTest::newRow("push: 503 with a short text") << true << 503 << QByteArray("illegal value") << "HTTP 503, illegal value";
        QTest::newRow("push: 500 HTML page") << true << 500 << QByteArray("<html><body>Internal Server Error</body></html>")
                                             << "HTTP 500, <html><body>Internal Server Error</body></html>";
        QTest::newRow("push: JSON error") << true << 200 << QByteArray(R"({"error":{"code":7}})") << R"({"code":7})";
        QTest::newRow("pull: 503 with a short text") << false << 503 << QByteArray("illegal value") << "HTTP 503, illegal value";
        QTest::newRow("pull: JSON error") << false << 200 << QByteArray(R"({"error":"denied"})") << "denied";
    }
    void failureToastIsASentence()
    {
        QFETCH(bool, push);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, detail);
        Rig rig;
        rig.signIn();
        rig.ui->errorToasts.clear();
        capturedLog.clear();
        const auto previous = qInstallMessageHandler(capture);
        if (push) {
            rig.api.pushAnswer = AddressBookApi::answer(status, body);
            QVERIFY(!await(rig.ab->pushAb(true, true)));
        } else {
            rig.api.pullAnswer = AddressBookApi::answer(status, body);
            await(rig.ab->pullAb());
        }
        qInstallMessageHandler(previous);
        const QString tip = push ? QStringLiteral("push_ab_failed_tip") : QStringLiteral("pull_ab_failed_tip");
        QCOMPARE(rig.ui->errorToasts, QStringList {tip});
        // The error text is the tip, a colon, then the server's detail. For example,
        // "push_ab_failed_tip: HTTP 503, illegal value".
        QCOMPARE(push ? rig.ab->pushErrorText() : rig.ab->pullErrorText(), tip + ": " + detail);
        // The detail goes to the debug output after a fixed prefix for push or pull.
        const QString line = (push ? QStringLiteral("push ab failed: ") : QStringLiteral("pull ab failed: ")) + detail;
        QVERIFY2(capturedLog.contains(line), qPrintable(capturedLog.join('\n')));
    }

    void pushCompressesOnlyAbove1024Characters_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("gzip");
        QTest::newRow("1024") << 1024 << false;
        QTest::newRow("1025") << 1025 << true;
    }
    void pushCompressesOnlyAbove1024Characters()
    {
        QFETCH(int, length);
        QFETCH(bool, gzip);
        Rig rig;
        rig.signIn();
        // A book with one empty peer measures the upload body without an alias.
        rig.ab->bookPeers.setAndNotify({Peer {}});
        const int bare = QString::fromUtf8(rig.ab->uploadBody()).size();
        Peer p;
        p.alias = QString(length - bare, QLatin1Char('x'));
        rig.ab->bookPeers.setAndNotify({p});
        QCOMPARE(QString::fromUtf8(rig.ab->uploadBody()).size(), length);
        QVERIFY(await(rig.ab->pushAb(false, false)));
        const auto push = rig.pushes().last();
        // Exactly 1024 characters go plain. One more is sent gzipped with a matching
        // content-encoding header.
        QCOMPARE(push.bodyWasGzip, gzip);
        QCOMPARE(push.header("content-encoding") == "gzip", gzip);
        // The fixture records the body after decompressing it, so it equals the uncompressed
        // upload.
        QCOMPARE(push.body, rig.ab->uploadBody());
    }

    void uploadAndCacheForms()
    {
        Rig rig;
        rig.signIn();
        Peer p;
        p.id = "1";
        p.hash = "h";
        p.tags = QStringList {"t"};
        // The relay flag and the RDP port are set but absent from the expected text. They stay out
        // of the book that is pushed and cached.
        p.forceAlwaysRelay = true;
        p.rdpPort = "3389";
        rig.ab->bookPeers.setAndNotify({p});
        rig.ab->tagNames.setAndNotify({"t"});
        rig.ab->tagColorValues.setAndNotify({{"t", 4294901760}});
        // Empty text fields are written out, and tag_colors is a JSON text inside the book.
        const QByteArray book
            = "{\"tags\":[\"t\"],\"peers\":[{\"id\":\"1\",\"hash\":\"h\",\"username\":\"\",\"hostname\":\"\",\"platform\":\"\",\"alias\":\"\",\"tags\":[\"t\"]}],\"tag_colors\":\"{\\\"t\\\":4294901760}\"}";
        QCOMPARE(rig.ab->serialize(), book);
        // The upload wraps the serialized book as the text of a data member.
        QCOMPARE(QJsonDocument::fromJson(rig.ab->uploadBody()).object().value("data").toString().toUtf8(), book);
        QVERIFY(await(rig.ab->pushAb(false, false)));
        const QJsonObject cache = QJsonDocument::fromJson(rig.core->cache.toUtf8()).object();
        QCOMPARE(cache.value("access_token").toString(), AbModel::tokenDigest(kToken));
        QCOMPARE(cache.value("peers").toArray().size(), 1);
        // The raw token never appears in the cache, only its digest.
        QVERIFY(!rig.core->cache.contains(kToken));
        // Pins the digest function to a fixed output for a fixed input.
        QCOMPARE(AbModel::tokenDigest("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void pushNeedsASignedInUser()
    {
        Rig rig;
        // With no user, the push returns false with no toast and no request.
        QVERIFY(!await(rig.ab->pushAb()));
        QVERIFY(rig.ui->errorToasts.isEmpty());
        QCOMPARE(rig.server.requests().size(), 0);
    }

    void failedPushIsRetriedAtTheNextPull()
    {
        Rig rig;
        rig.signIn();
        rig.api.pushAnswer = AddressBookApi::answer(500, "{}");
        QVERIFY(!await(rig.ab->pushAb(false, false)));
        rig.api.pushAnswer.reset();
        // A successful pull retries the failed push, making two POSTs in total and clearing the
        // push error.
        await(rig.ab->pullAb());
        QCOMPARE(rig.pushes().size(), 2);
        QCOMPARE(rig.ab->pushErrorText(), QString());
    }

    // --- sound forms ---------------------------------------------------------

    void aBookThatWasNotLoadedIsNeverPushed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A peer given as a number is a malformed record, so the whole pull fails.
        QTest::newRow("malformed") << 200 << QByteArray("{\"data\":\"{\\\"peers\\\":[3]}\"}");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("502") << 502 << QByteArray("Bad gateway");
        QTest::newRow("error") << 200 << QByteArray(R"({"error":"busy"})");
    }
    void aBookThatWasNotLoadedIsNeverPushed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"keep-me"}])");
        rig.api.pullAnswer = AddressBookApi::answer(status, body);
        // The sign-in's pull gets the row's bad answer, so the book stays empty though the server
        // holds "keep-me".
        rig.signIn();
        QVERIFY(rig.ab->bookPeers().empty());
        // A rename and the sync both want to push now.
        rig.ab->changeAlias("x", "keep-me");
        // Turns on the sync option and gives the core a recent record that would be new to the
        // book.
        rig.core->local.insert("sync-ab-with-recent-sessions", "Y");
        rig.core->recentForAb = R"([{"id":"new"}])";
        await(rig.ab->syncFromRecent());
        QVERIFY(!await(rig.ab->pushAb()));
        // Gives any push started in the background time to reach the server, so a count of zero is
        // meaningful.
        QTest::qWait(50);
        QCOMPARE(rig.pushes().size(), 0);
        // The server's book is unchanged, so the empty book never replaced it.
        QCOMPARE(rig.api.book, bookWith(R"([{"id":"keep-me"}])"));
        // Once a pull succeeds the book goes back again.
        rig.api.pullAnswer.reset();
        await(rig.ab->pullAb());
        QVERIFY(await(rig.ab->pushAb(false, false)));
        // After a successful pull, the push carries the server's record again.
        QVERIFY(rig.api.book.contains("keep-me"));
    }

    // A rename made while the book is not loaded, or whose push gets no
    // answer, is kept and goes with the next book pulled; the server's other
    // records stay.
    void renameIsNotLost_data()
    {
        // Rows 1 to 3 fail the first pull, so the book never loads. Row 0 loads the book but
        // leaves the push unanswered.
        QTest::addColumn<int>("firstPull"); // 0 fine, 1 503 empty, 2 {}, 3 silent
        QTest::addColumn<bool>("pushSilent");
        QTest::addColumn<QString>("pushError");
        QTest::newRow("before the book loaded: 503") << 1 << false << "";
        QTest::newRow("before the book loaded: {}") << 2 << false << "";
        QTest::newRow("before the book loaded: silence") << 3 << false << "";
        QTest::newRow("push without answer") << 0 << true << "push_ab_failed_tip: the server did not answer in time";
    }
    void renameIsNotLost()
    {
        QFETCH(int, firstPull);
        QFETCH(bool, pushSilent);
        QFETCH(QString, pushError);
        Rig rig;
        // Short timeouts let the silent answers end the pull and the push within 300 ms.
        rig.ab->setPullTimeoutMs(300);
        rig.ab->setPushTimeoutMs(300);
        rig.api.book = bookWith(R"([{"id":"1","alias":"old"},{"id":"2","alias":"two"}])");
        if (firstPull == 1)
            rig.api.pullAnswer = AddressBookApi::answer(503, "");
        if (firstPull == 2)
            rig.api.pullAnswer = AddressBookApi::answer(200, "{}");
        if (firstPull == 3)
            rig.api.pullAnswer = AddressBookApi::silent();
        if (pushSilent)
            rig.api.pushAnswer = AddressBookApi::silent();
        rig.signIn();
        rig.ui->errorToasts.clear();

        rig.ab->changeAlias("new", "1");
        // The push fails in every row. Without a loaded book it fails without an error text or
        // toast, even though toasts were asked for.
        QVERIFY(!await(rig.ab->pushAb(true, true)));
        QCOMPARE(rig.ab->pushErrorText(), pushError);
        QCOMPARE(rig.ui->errorToasts, pushError.isEmpty() ? QStringList() : QStringList {"push_ab_failed_tip"});
        // The server stored no book. In the silent-push row the upload was sent but never taken.
        QCOMPARE(rig.api.pushedBooks.size(), 0);
        // The rename waits as one pending alias for the next pulled book.
        QCOMPARE(rig.ab->pendingAliases().size(), 1);

        // The server answers again: the next pull takes its book, lays the
        // rename over it and pushes.
        rig.api.pullAnswer.reset();
        rig.api.pushAnswer.reset();
        // The pull takes the server's book, lays the pending rename over record "1", and pushes
        // once. Record "2" keeps the server's alias.
        await(rig.ab->pullAb());
        QCOMPARE(rig.api.pushedBooks.size(), 1);
        const QJsonArray peers = QJsonDocument::fromJson(rig.api.book).object().value("peers").toArray();
        QCOMPARE(AddressBookApi::peerRecord(peers, "1").value("alias").toString(), QStringLiteral("new"));
        QCOMPARE(AddressBookApi::peerRecord(peers, "2").value("alias").toString(), QStringLiteral("two"));
        QVERIFY(rig.ab->pendingAliases().isEmpty());
        // Carried once: the next pull pushes nothing more.
        await(rig.ab->pullAb());
        QCOMPARE(rig.api.pushedBooks.size(), 1);
    }

    // A pull whose answer travelled while a push was taken may carry the
    // book from before that push: it must not replace the book, or the next
    // push puts the old values back on the server.
    void latePullDoesNotUndoAPush_data()
    {
        QTest::addColumn<QString>("edit"); // what was pushed while the pull waited
        QTest::newRow("a rename") << "alias";
        QTest::newRow("a password hash from the core") << "hash";
    }
    void latePullDoesNotUndoAPush()
    {
        QFETCH(QString, edit);
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"A","alias":"a-old","hash":"ha-old"},{"id":"B","alias":"b-old"}])");
        rig.signIn();
        const int pullsBefore = rig.api.pullsSeen();

        // The server reads its book for the next pull and then holds the answer until released.
        rig.api.holdNextPull = true;
        auto pull = rig.ab->pullAb();
        // Waits until the held answer exists, so the edit below happens after the server read the
        // old book.
        QTRY_COMPARE(rig.server.heldCount(), 1); // the server read its book for this pull
        if (edit == "alias") {
            rig.ab->changeAlias("a-new", "A");
            QVERIFY(await(rig.ab->pushAb()));
        } else {
            // Returns true because the hash differs. The push asks for no toasts.
            QVERIFY(rig.ab->changePassword("A", "ha-new"));
            QVERIFY(await(rig.ab->pushAb(false, false)));
        }
        // The answer that now arrives carries the book from before the push.
        rig.server.releaseHeld(); // the old book arrives after the push was taken
        await(std::move(pull));
        QVERIFY(rig.ab->pullErrorText().isEmpty());
        // The late answer is dropped and the book is pulled again, so the server sees two more
        // pulls.
        QCOMPARE(rig.api.pullsSeen(), pullsBefore + 2); // dropped and asked again
        const QString value = edit == "alias" ? QStringLiteral("a-new") : QStringLiteral("ha-new");
        // The book still shows the pushed value, not the old one from the late answer.
        QCOMPARE(edit == "alias" ? bookRecord(*rig.ab, "A")->alias : bookRecord(*rig.ab, "A")->hash, value);

        // A further change goes with the book the server took last.
        rig.ab->changeAlias("b-new", "B");
        QVERIFY(await(rig.ab->pushAb()));
        QCOMPARE(serverRecord(rig.api, "A").value(edit).toString(), value);
        QCOMPARE(serverRecord(rig.api, "B").value("alias").toString(), QStringLiteral("b-new"));
        // Nothing is left pending in the cache once the edit reached the server.
        QVERIFY(!QJsonDocument::fromJson(rig.core->cache.toUtf8()).object().contains("pending_edits"));
    }

    // Renames whose uploads would overlap, against a slow server that stores
    // whichever upload it finishes last: one upload is on the wire at a
    // time, a rename made during it goes in the next (which every push
    // asked for meanwhile shares), and the server ends with the newest book.
    void overlappingPushesGoOneAtATime_data()
    {
        QTest::addColumn<int>("renamesDuring");
        QTest::newRow("one rename during the upload") << 1;
        QTest::newRow("three renames during the upload") << 3;
    }
    void overlappingPushesGoOneAtATime()
    {
        QFETCH(int, renamesDuring);
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"1","alias":"old"},{"id":"2","alias":"two"}])");
        rig.signIn();
        // Every upload is held at the server until released, so uploads can overlap.
        rig.api.holdPushes = true;

        rig.ab->changeAlias("first", "1");
        auto firstPush = rig.ab->pushAb(true, true);
        // The first upload is on the wire and held.
        QTRY_COMPARE(rig.server.heldCount(), 1);
        QVERIFY(rig.ab->isUploading());
        std::vector<QCoro::Task<bool>> later;
        QString newest;
        for (int i = 0; i < renamesDuring; ++i) {
            newest = QStringLiteral("name %1").arg(i);
            rig.ab->changeAlias(newest, "1");
            // Each rename queues another push while the first upload is held.
            later.push_back(rig.ab->pushAb(true, true));
        }
        // A second upload sent now would reach the server while the first
        // waits.
        waitUntil([&] { return rig.server.heldCount() > 1; }, 500);
        // The fixture's record of the most uploads in flight at once must still be 1.
        QCOMPARE(rig.api.mostPushesInFlight, 1);

        // Only one upload is held, so this releases the first.
        rig.server.releaseHeldNewestFirst();
        QVERIFY(await(std::move(firstPush)));
        // The queued pushes share one next upload, which carries the newest alias.
        QTRY_COMPARE(rig.server.heldCount(), 1); // the next upload, with the newest book
        rig.server.releaseHeldNewestFirst();
        for (auto& push : later)
            QVERIFY(await(std::move(push)));

        QCOMPARE(rig.api.mostPushesInFlight, 1);
        // Exactly two uploads, however many pushes were queued: the first and the shared one.
        QCOMPARE(rig.api.pushedBooks.size(), 2);
        QCOMPARE(serverRecord(rig.api, "1").value("alias").toString(), newest);
        QCOMPARE(serverRecord(rig.api, "2").value("alias").toString(), QStringLiteral("two"));
        QCOMPARE(bookRecord(*rig.ab, "1")->alias, newest);
        QVERIFY(rig.ab->pendingAliases().isEmpty());
        QVERIFY(!rig.ab->isUploading());
        // Each push that asked hears how its upload went; the user is told
        // once per upload, however many pushes shared it.
        QCOMPARE(rig.ui->toasts, QStringList({"Successful", "Successful"}));
        QVERIFY(rig.ui->errorToasts.isEmpty());
        // Nothing is sent again.
        await(rig.ab->pullAb());
        QCOMPARE(rig.api.pushedBooks.size(), 2);
    }

    // A push that failed while another was queued does not fail the next:
    // each upload has its own outcome.
    void aQueuedPushHasItsOwnOutcome()
    {
        Rig rig;
        rig.signIn();
        // The failing answer is held, so the next push can queue behind it.
        rig.api.pushAnswer = AddressBookApi::answer(503, "<html><body>busy</body></html>");
        rig.api.pushAnswer->fault = LoopbackHttpFixture::Fault::Held;
        // Toasts on failure only.
        auto failing = rig.ab->pushAb(true, false);
        QTRY_COMPARE(rig.server.heldCount(), 1);
        rig.ab->changeAlias("x", "1");
        auto queued = rig.ab->pushAb(true, true);
        // The queued upload gets the fixture's normal answer, not the failing one.
        rig.api.pushAnswer.reset();
        rig.server.releaseHeld();
        QVERIFY(!await(std::move(failing)));
        QVERIFY(await(std::move(queued)));
        QCOMPARE(rig.api.pushedBooks.size(), 1);
        QCOMPARE(rig.ab->pushErrorText(), QString());
        // The failed upload shows its error toast, and the queued one its success toast. The
        // success clears the push error text.
        QCOMPARE(rig.ui->errorToasts, QStringList {"push_ab_failed_tip"});
        QCOMPARE(rig.ui->toasts, QStringList {"Successful"});
    }

    // Renames made while an upload travels share the next one: its result
    // is said once, to whichever of them asked for a toast.
    void aSharedUploadIsSaidOnce_data()
    {
        QTest::addColumn<bool>("fails");
        // Each flag is passed as both toast arguments of its push.
        QTest::addColumn<QList<bool>>("asking"); // toastIfFail and toastIfSucc of each sharing push
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QStringList>("errorToasts");
        QTest::newRow("two succeed") << false << QList<bool> {true, true} << QStringList {"Successful"} << QStringList {};
        QTest::newRow("two fail") << true << QList<bool> {true, true} << QStringList {} << QStringList {"push_ab_failed_tip"};
        QTest::newRow("the first asks for none") << true << QList<bool> {false, true} << QStringList {}
                                                 << QStringList {"push_ab_failed_tip"};
        QTest::newRow("none asks") << true << QList<bool> {false, false} << QStringList {} << QStringList {};
    }
    void aSharedUploadIsSaidOnce()
    {
        QFETCH(bool, fails);
        QFETCH(QList<bool>, asking);
        QFETCH(QStringList, toasts);
        QFETCH(QStringList, errorToasts);
        Rig rig;
        rig.signIn();
        rig.api.holdPushes = true;
        // The first upload asks for no toasts, so every toast comes from the shared upload.
        auto first = rig.ab->pushAb(false, false);
        QTRY_COMPARE(rig.server.heldCount(), 1);
        std::vector<QCoro::Task<bool>> sharing;
        for (int i = 0; i < asking.size(); ++i) {
            rig.ab->changeAlias(QStringLiteral("name %1").arg(i), "1");
            sharing.push_back(rig.ab->pushAb(asking[i], asking[i]));
        }
        // Makes the shared upload fail. Its answer is held like the others.
        if (fails) {
            rig.api.pushAnswer = AddressBookApi::answer(503, "busy");
            rig.api.pushAnswer->fault = LoopbackHttpFixture::Fault::Held;
        }
        rig.server.releaseHeld();
        // The first upload gets its answer before the failure is set, so it succeeds.
        QVERIFY(await(std::move(first)));
        QTRY_COMPARE(rig.server.heldCount(), 1); // the shared upload
        rig.server.releaseHeld();
        for (auto& push : sharing)
            QCOMPARE(await(std::move(push)), !fails);
        QCOMPARE(rig.ui->toasts, toasts);
        QCOMPARE(rig.ui->errorToasts, errorToasts);
    }

    // A cache the core hands over only after a pull answered is older than
    // the pulled book, which stays; the edits kept with the cache still go.
    void lateCacheKeepsThePulledBookAndCarriesItsEdits()
    {
        Rig rig;
        // The cache holds alias "cached" for record 1 and a pending rename of record 2.
        rig.core->cache = cacheRecord(R"([{"id":"1","alias":"cached"}])", R"([{"id":"2","alias":"kept"}])");
        rig.api.book = bookWith(R"([{"id":"1","alias":"server"},{"id":"2","alias":"two"}])");
        // The core holds the cache load until released, so the pull answers first.
        rig.core->holdLoad = true;
        auto load = rig.ab->loadCache();
        // The pulled book shows the server's alias for record 1 before the cache arrives.
        rig.signIn();
        rig.core->releaseLoad();
        await(std::move(load));
        // The late cache does not replace the pulled book. Its pending edit for record 2 is
        // applied and pushed once.
        QCOMPARE(bookRecord(*rig.ab, "1")->alias, QStringLiteral("server"));
        QCOMPARE(bookRecord(*rig.ab, "2")->alias, QStringLiteral("kept"));
        QCOMPARE(rig.api.pushedBooks.size(), 1);
        QCOMPARE(serverRecord(rig.api, "1").value("alias").toString(), QStringLiteral("server"));
        QCOMPARE(serverRecord(rig.api, "2").value("alias").toString(), QStringLiteral("kept"));
        QVERIFY(rig.ab->pendingAliases().isEmpty());
    }

    // Renames and password hashes made while the book could not be pulled
    // are kept with the cache: a quit does not lose them, and the first
    // book pulled after the next start takes them to the server.
    void pendingEditsSurvive_data()
    {
        QTest::addColumn<QString>("edit"); // "alias" or "hash"
        QTest::addColumn<bool>("cachedBefore"); // a cache of the book was there at start
        QTest::addColumn<bool>("quit");
        QTest::addColumn<bool>("nextUser"); // another user signs in at the next start
        QTest::newRow("rename, no cache, quit") << "alias" << false << true << false;
        QTest::newRow("rename over the cached book, quit") << "alias" << true << true << false;
        QTest::newRow("hash, no cache, same run") << "hash" << false << false << false;
        QTest::newRow("hash over the cached book, same run") << "hash" << true << false << false;
        QTest::newRow("hash, no cache, quit") << "hash" << false << true << false;
        QTest::newRow("hash over the cached book, quit") << "hash" << true << true << false;
        QTest::newRow("another user next: nothing carried") << "alias" << true << true << true;
    }
    void pendingEditsSurvive()
    {
        QFETCH(QString, edit);
        QFETCH(bool, cachedBefore);
        QFETCH(bool, quit);
        QFETCH(bool, nextUser);
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"1","alias":"old","hash":"h-old"},{"id":"2","alias":"two"}])");
        if (cachedBefore)
            rig.core->cache = cacheRecord(R"([{"id":"1","alias":"old","hash":"h-old"}])");
        // Every pull fails until reset, so the book never loads for the token.
        rig.api.pullAnswer = AddressBookApi::answer(503, "");
        // Loads the cache, if any, then refreshes the user, whose pull fails.
        rig.start();
        QVERIFY(!rig.ab->loadedForCurrentToken());

        const QString value = edit == "alias" ? QStringLiteral("new") : QStringLiteral("h-new");
        if (edit == "alias") {
            rig.ab->changeAlias(value, "1");
            // The push fails because the book was not loaded for the token.
            QVERIFY(!await(rig.ab->pushAb()));
        } else if (rig.ab->changePassword("1", value)) { // the event's handling
            QVERIFY(cachedBefore);
            QVERIFY(!await(rig.ab->pushAb(false, false)));
        }
        QCOMPARE(rig.api.pushedBooks.size(), 0);
        const auto pending = [&] { return edit == "alias" ? rig.ab->pendingAliases() : rig.ab->pendingHashes(); };
        QCOMPARE(pending(), (QList<QPair<QString, QString>> {{"1", value}}));

        // Switches both the server and the store to another token before any quit.
        if (nextUser) {
            rig.api.token = "tok-bob";
            rig.core->local.insert("access_token", "tok-bob");
        }
        if (quit) {
            // Builds a new book and forgets the shown name, then reads the cache again.
            rig.restart();
            await(rig.ab->loadCache());
            if (nextUser) {
                // Edits kept for another owner are dropped on load.
                QVERIFY(pending().isEmpty());
            } else {
                QCOMPARE(pending(), (QList<QPair<QString, QString>> {{"1", value}}));
                // The cached book shows the edit until the server's arrives.
                if (cachedBefore)
                    QCOMPARE(edit == "alias" ? bookRecord(*rig.ab, "1")->alias : bookRecord(*rig.ab, "1")->hash, value);
            }
        }

        rig.api.pullAnswer.reset();
        // The refresh's pull now succeeds and pushes the kept edit.
        await(rig.user.refreshCurrentUser());
        QVERIFY(rig.ab->pullErrorText().isEmpty());
        if (nextUser) {
            // Nothing is carried to another user.
            QVERIFY(rig.api.pushedBooks.isEmpty());
            return;
        }
        QCOMPARE(rig.api.pushedBooks.size(), 1);
        QCOMPARE(serverRecord(rig.api, "1").value(edit).toString(), value);
        QCOMPARE(serverRecord(rig.api, "2").value("alias").toString(), QStringLiteral("two"));
        QVERIFY(pending().isEmpty());
        // Carried: the record is the book and its owner again.
        const QJsonObject cache = QJsonDocument::fromJson(rig.core->cache.toUtf8()).object();
        QVERIFY(!cache.contains("pending_edits"));
        QCOMPARE(cache.value("access_token").toString(), AbModel::tokenDigest(kToken));
    }

    // Kept edits travel in the cache record beside the book; a reader that
    // knows only the book still reads it whole, and what does not read
    // among the edits is skipped.
    void cacheRecordKeepsEditsBesideTheBook()
    {
        Rig rig;
        rig.core->cache = cacheRecord(R"([{"id":"1","alias":"old"}])");
        await(rig.ab->loadCache());
        // A shown user name lets the rename write the cache at once.
        rig.user.userName.set("alice");
        rig.ab->changeAlias("new", "1");
        const QJsonObject record = QJsonDocument::fromJson(rig.core->cache.toUtf8()).object();
        QCOMPARE(record.value("access_token").toString(), AbModel::tokenDigest(kToken));
        // The rename is kept as an edit in the record, by id and new alias.
        QCOMPARE(record.value("pending_edits").toArray(), (QJsonArray {QJsonObject {{"id", "1"}, {"alias", "new"}}}));
        const AbModel::Book book = AbModel::readBook(record);
        QCOMPARE(book.peers.size(), size_t(1));
        // Reading only the book from the record already gives the renamed alias.
        QCOMPARE(book.peers[0].alias, QStringLiteral("new"));

        Rig next;
        // Among the edits: a numeric id, an entry with neither alias nor hash, and a plain number.
        // Only "1" with an alias and "4" with a hash are kept.
        next.core->cache = cacheRecord(R"([{"id":"1"}])", R"([{"id":"1","alias":"kept"},{"id":2,"alias":"x"},{"id":"3"},7,{"id":"4","hash":"h4"}])");
        await(next.ab->loadCache());
        QCOMPARE(next.ab->pendingAliases(), (QList<QPair<QString, QString>> {{"1", "kept"}}));
        QCOMPARE(next.ab->pendingHashes(), (QList<QPair<QString, QString>> {{"4", "h4"}}));
        QCOMPARE(ids(next.ab->bookPeers()), QStringList {"1"});
    }

    void renameOfAnotherUserIsNotCarried()
    {
        Rig rig;
        // Pulls fail, so the rename below stays pending.
        rig.api.pullAnswer = AddressBookApi::answer(503, "");
        rig.api.book = bookWith(R"([{"id":"1"}])");
        rig.signIn();
        rig.ab->changeAlias("alice's name", "1");
        await(rig.user.logOut());
        // Logging out drops the pending rename.
        QVERIFY(rig.ab->pendingAliases().isEmpty());
        rig.api.token = "tok-bob";
        rig.core->local.insert("access_token", "tok-bob");
        rig.api.pullAnswer.reset();
        await(rig.user.refreshCurrentUser());
        QVERIFY(rig.ab->pullErrorText().isEmpty());
        // Bob's first pulled book gets no push, so the rename made under alice's token never
        // reaches his book.
        QVERIFY(rig.api.pushedBooks.isEmpty());
    }

    // An answer that would not end or would inflate without bound fails the
    // transfer like any other bad answer: the book, its cache and the flags
    // stay sound.
    void hugeAnswersFailCleanly_data()
    {
        // Kind 0 streams a data text without end, kind 1 sends gzip that inflates beyond the
        // limit, and kind 2 streams a push answer without end.
        QTest::addColumn<int>("kind"); // 0 endless pull, 1 gzip bomb pull, 2 endless push answer
        QTest::addColumn<QString>("error");
        QTest::newRow("endless pull") << 0 << "pull_ab_failed_tip: the answer is larger than 64 MiB";
        QTest::newRow("gzip bomb") << 1 << "pull_ab_failed_tip: the answer is larger than 64 MiB";
        QTest::newRow("endless push answer") << 2 << "push_ab_failed_tip: the answer is larger than 64 MiB";
    }
    void hugeAnswersFailCleanly()
    {
        QFETCH(int, kind);
        QFETCH(QString, error);
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"1"}])");
        rig.signIn();
        const QByteArray before = rig.api.book;
        const int saves = rig.core->savedCaches.size();
        if (kind == 0)
            rig.api.pullAnswer = AddressBookApi::endless("{\"data\":\"");
        if (kind == 1)
            rig.api.pullAnswer = AddressBookApi::gzipBomb();
        if (kind == 2)
            rig.api.pushAnswer = AddressBookApi::endless();
        if (kind == 2) {
            // Allows up to a minute for the size limit to stop the transfer.
            QVERIFY(!await(rig.ab->pushAb(false, false), std::chrono::seconds(60)));
            QCOMPARE(rig.ab->pushErrorText(), error);
        } else {
            await(rig.ab->pullAb(), std::chrono::seconds(60));
            QCOMPARE(rig.ab->pullErrorText(), error);
            QVERIFY(!rig.ab->isPulling());
        }
        // The book, the saved caches and the server's book are all as they were before.
        QCOMPARE(ids(rig.ab->bookPeers()), QStringList {"1"});
        QCOMPARE(rig.core->savedCaches.size(), saves);
        QCOMPARE(rig.api.book, before);
    }

    // A refresh that gets no answer ends, and lowers the instance's flag
    // so that the next refresh and its pull run.
    void silentRefreshEndsAndAllowsTheNext()
    {
        Rig rig;
        // Rebinds with a 300 ms refresh timeout, sharing the same refreshing flag.
        UserModel::Services services {rig.core, rig.http, rig.ui, rig.refreshing};
        services.refreshTimeoutMs = 300;
        rig.user.bind(services, rig.ab.get(), &rig.group);
        rig.api.userAnswer = AddressBookApi::silent();
        // The silent answer ends the refresh with this exact debug line.
        QTest::ignoreMessage(QtDebugMsg, "Failed to refreshCurrentUser: the server did not answer in time");
        await(rig.user.refreshCurrentUser());
        QVERIFY(!*rig.refreshing);
        rig.api.userAnswer.reset();
        await(rig.user.refreshCurrentUser());
        QCOMPARE(rig.server.requestsTo("/api/currentUser").size(), 2);
        QCOMPARE(rig.user.userName(), QStringLiteral("alice"));
        // Only the second refresh reaches its pull.
        QCOMPARE(rig.pulls(), 1);
    }

    void anotherUsersPullPushesNoOldRecord()
    {
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"alice-pc","hash":"alice-hash"}])");
        rig.signIn();
        // The push fails, so the hash change waits for a retry.
        rig.api.pushAnswer = AddressBookApi::answer(502, "Bad gateway");
        rig.ab->changePassword("alice-pc", "alice-hash-2");
        QVERIFY(!await(rig.ab->pushAb(false, false))); // a failed push waits for a retry
        rig.api.pushAnswer.reset();
        // Logging out clears the book, the tags and the push error, so nothing of alice's is left
        // to retry.
        await(rig.user.logOut());
        QVERIFY(rig.ab->bookPeers().empty());
        QVERIFY(rig.ab->tagNames().isEmpty());
        QCOMPARE(rig.ab->pushErrorText(), QString());

        // Bob signs in on the same window; his server book is empty.
        rig.api.token = "tok-bob";
        rig.api.user = R"({"name":"bob"})";
        // The server's book for bob is empty.
        rig.api.book.clear();
        rig.core->local.insert("access_token", "tok-bob");
        rig.core->local.insert("sync-ab-with-recent-sessions", "Y");
        rig.core->recentForAb = R"([{"id":"bob-laptop"}])";
        await(rig.user.refreshCurrentUser());
        QCOMPARE(rig.user.userName(), QStringLiteral("bob"));
        await(rig.ab->syncFromRecent());
        // Waits because the sync's push may finish after syncFromRecent returns.
        QTRY_COMPARE(rig.api.pushedBooks.size(), 1);
        for (const QByteArray& book : rig.api.pushedBooks) {
            // No pushed book may carry alice's record or hash.
            QVERIFY(!book.contains("alice"));
        }
        QVERIFY(rig.api.pushedBooks.last().contains("bob-laptop"));
    }

    void tokenAndHashesStayOutOfTheDebugOutput()
    {
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"1","hash":"secret-hash-1"}])");
        capturedLog.clear();
        const auto previous = qInstallMessageHandler(capture);
        rig.signIn();
        // A failed push logs its detail. The log must still hold no secret.
        rig.api.pushAnswer = AddressBookApi::answer(500, "{}");
        await(rig.ab->pushAb());
        // A cache with an owner that does not match, holding a hash.
        rig.core->cache = QStringLiteral("{\"access_token\":\"x\",\"peers\":[{\"hash\":\"secret-hash-1\"}]}");
        // Lets loadCache read again, since it reads only once per book.
        rig.ab->cacheTried = false;
        await(rig.ab->loadCache());
        // The server no longer takes our token, so the pull goes through the 401 path.
        rig.api.token = "other";
        await(rig.ab->pullAb());
        qInstallMessageHandler(previous);
        const QString all = capturedLog.join('\n');
        QVERIFY(!all.contains(kToken));
        QVERIFY(!all.contains(AbModel::tokenDigest(kToken)));
        QVERIFY(!all.contains("secret-hash-1"));
    }

    // --- cache ---------------------------------------------------------------

    void loadCache_data()
    {
        QTest::addColumn<QString>("owner"); // the cache's "access_token"
        QTest::addColumn<bool>("applied");
        // Owner given as the digest or as the raw token is taken. Another token's digest, or no
        // owner, is not.
        QTest::newRow("our digest") << AbModel::tokenDigest(kToken) << true;
        QTest::newRow("our token itself") << kToken << true;
        QTest::newRow("another token") << AbModel::tokenDigest("tok-bob") << false;
        QTest::newRow("no owner") << QString() << false;
    }
    void loadCache()
    {
        QFETCH(QString, owner);
        QFETCH(bool, applied);
        Rig rig;
        QJsonObject cache {{"tags", QJsonArray {"t"}}, {"peers", QJsonArray {QJsonObject {{"id", "c1"}}}}, {"tag_colors", "{}"}};
        if (!owner.isEmpty())
            cache.insert("access_token", owner);
        // Indented JSON, to show the reader does not depend on the compact form.
        rig.core->cache = QString::fromUtf8(QJsonDocument(cache).toJson());
        await(rig.ab->loadCache());
        QCOMPARE(ids(rig.ab->bookPeers()), applied ? QStringList {"c1"} : QStringList());
        // Shown, but never pushed before a pull: the server's book may be
        // newer than the copy.
        QVERIFY(!rig.ab->loadedForCurrentToken());
        // Read once only.
        rig.core->cache = "{";
        await(rig.ab->loadCache());
        QCOMPARE(ids(rig.ab->bookPeers()), applied ? QStringList {"c1"} : QStringList());
        if (applied) {
            rig.user.userName.set("alice");
            // The cached book is never pushed before a pull.
            QVERIFY(!await(rig.ab->pushAb(false, false)));
            QCOMPARE(rig.pushes().size(), 0);
            await(rig.ab->pullAb());
            QVERIFY(await(rig.ab->pushAb(false, false)));
            // After the push, the owner is written as the digest, even in the row where the cache
            // held the raw token.
            QCOMPARE(QJsonDocument::fromJson(rig.core->cache.toUtf8()).object().value("access_token").toString(), AbModel::tokenDigest(kToken));
        }
    }

    void cacheThatDoesNotReadChangesNothing_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::newRow("empty") << "";
        QTest::newRow("broken") << "{\"peers\":";
        // A matching owner, but the record's numeric id fails the read.
        QTest::newRow("wrong record") << QString("{\"access_token\":\"%1\",\"peers\":[{\"id\":2}]}").arg(AbModel::tokenDigest(kToken));
    }
    void cacheThatDoesNotReadChangesNothing()
    {
        QFETCH(QString, cache);
        Rig rig;
        rig.core->cache = cache;
        // Each unreadable cache logs a line starting "load ab cache: ".
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^load ab cache: "));
        await(rig.ab->loadCache());
        QVERIFY(rig.ab->bookPeers().empty());
        QVERIFY(!rig.ab->loadedForCurrentToken());
    }

    void noCacheReadWithoutToken()
    {
        Rig rig;
        rig.core->local.insert("access_token", "");
        // Makes the next mainLoadAb call fail. It stays queued if the core is never asked.
        rig.core->failNext.append("mainLoadAb"); // would print
        await(rig.ab->loadCache());
        // The attempt counts as made even though no token meant no read.
        QVERIFY(rig.ab->cacheTried);
        QCOMPARE(rig.core->failNext.size(), 1);
    }

    // --- sync from recent sessions -------------------------------------------

    void merge_data()
    {
        QTest::addColumn<QByteArray>("book");
        QTest::addColumn<QByteArray>("recent");
        QTest::addColumn<QByteArray>("merged");
        QTest::addColumn<bool>("pushed");
        // An empty host name from the recent record does not overwrite the book's.
        QTest::newRow("empty host name keeps the book's")
            << QByteArray(R"({"id":"1","hostname":"pc"})") << QByteArray(R"({"id":"1","hostname":""})")
            << QByteArray(R"({"id":"1","hostname":"pc"})") << false;
        QTest::newRow("new host name taken")
            << QByteArray(R"({"id":"1","hostname":"pc"})") << QByteArray(R"({"id":"1","hostname":"pc2"})")
            << QByteArray(R"({"id":"1","hostname":"pc2"})") << true;
        QTest::newRow("book's alias kept")
            << QByteArray(R"({"id":"1","alias":"mine"})") << QByteArray(R"({"id":"1","alias":"core"})")
            << QByteArray(R"({"id":"1","alias":"mine"})") << false;
        QTest::newRow("empty alias filled")
            << QByteArray(R"({"id":"1"})") << QByteArray(R"({"id":"1","alias":"core"})")
            << QByteArray(R"({"id":"1","alias":"core"})") << true;
        // The relay flag and the RDP port change the list shown but push nothing.
        QTest::newRow("relay only: list changes, no push")
            << QByteArray(R"({"id":"1"})") << QByteArray(R"({"id":"1","forceAlwaysRelay":"true","rdpPort":"3390"})")
            << QByteArray(R"({"id":"1","forceAlwaysRelay":"true","rdpPort":"3390"})") << false;
        QTest::newRow("platform and tags untouched")
            << QByteArray(R"({"id":"1","platform":"Windows","tags":["t"]})") << QByteArray(R"({"id":"1","platform":"Linux"})")
            << QByteArray(R"({"id":"1","platform":"Windows","tags":["t"]})") << false;
        // A device missing from the book is appended and pushed. The first record stays as it was.
        QTest::newRow("missing device appended and pushed")
            << QByteArray(R"({"id":"1"})") << QByteArray(R"({"id":"2","hash":"h2"})") << QByteArray(R"({"id":"1"})") << true;
    }
    void merge()
    {
        QFETCH(QByteArray, book);
        QFETCH(QByteArray, recent);
        QFETCH(QByteArray, merged);
        QFETCH(bool, pushed);
        Rig rig;
        rig.api.book = "{\"peers\":[" + book + "]}";
        rig.signIn();
        rig.core->local.insert("sync-ab-with-recent-sessions", "Y");
        // The trailing 7 is not an object and is skipped.
        rig.core->recentForAb = "[" + recent + ",7]"; // what is no object is skipped
        int notified = 0;
        // Counts notifications of the book's peer list.
        rig.ab->bookPeers.listen([&](const auto&) { ++notified; });
        await(rig.ab->syncFromRecent());
        // Lets a push started by the sync reach the server.
        QTest::qWait(100);
        QCOMPARE(rig.ab->bookPeers()[0].toJson(), Peer::fromJson(QJsonDocument::fromJson(merged).object()).toJson());
        const Peer r = Peer::fromJson(QJsonDocument::fromJson(recent).object());
        if (r.id != rig.ab->bookPeers()[0].id) {
            QCOMPARE(rig.ab->bookPeers().size(), size_t(2));
            QCOMPARE(rig.ab->bookPeers()[1].toJson(), r.toJson());
        }
        QCOMPARE(rig.pushes().size(), pushed ? 1 : 0);
        // Listeners hear of the sync only when a record changed or something was pushed.
        QCOMPARE(notified > 0, merged != book || pushed);
    }

    void syncTakesAllRecentOnceThenOnlyNewlyStored()
    {
        Rig rig;
        rig.signIn();
        rig.core->local.insert("sync-ab-with-recent-sessions", "Y");
        rig.core->recentForAb = R"([{"id":"1"}])";
        // The first sync asks for all recent sessions, with the filter "[]".
        await(rig.ab->syncFromRecent(false));
        // The later sync asks only for newly stored ids. The number 3 is passed as the text "3".
        rig.core->newStored = R"(["2",3])";
        await(rig.ab->syncFromRecent(false));
        // No newly stored ids means no request to the core.
        rig.core->newStored = "[]";
        await(rig.ab->syncFromRecent(false));
        QCOMPARE(rig.core->recentFilters, (QStringList {"[]", R"(["2","3"])"}));
    }

    // Many new and changed records from one sync reach the book's
    // listeners as one notification.
    void aSyncOfManyRecordsNotifiesOnce()
    {
        Rig rig;
        rig.api.book = bookWith(R"([{"id":"old","hostname":""}])");
        rig.signIn();
        rig.core->local.insert("sync-ab-with-recent-sessions", "Y");
        QStringList recent {R"({"id":"old","hostname":"now-known"})"};
        // Two hundred new records plus one changed host name.
        for (int i = 0; i < 200; ++i)
            recent << QStringLiteral(R"({"id":"p%1"})").arg(i);
        rig.core->recentForAb = ("[" + recent.join(',') + "]").toUtf8();
        int notified = 0;
        rig.ab->bookPeers.listen([&](const auto&) { ++notified; });
        await(rig.ab->syncFromRecent(false));
        // One notification for the whole sync.
        QCOMPARE(notified, 1);
        QCOMPARE(rig.ab->bookPeers().size(), size_t(201));
        QCOMPARE(rig.ab->bookPeers()[0].hostname, QStringLiteral("now-known"));
    }

    // A peer's texts of millions of characters, from the core's recent
    // records or from the server's book: the book keeps a line of each,
    // marked as cut, pushes that, and a later sync of the same record
    // changes nothing.
    void aRecordKeepsALineOfEachText_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::newRow("a recent record") << false;
        QTest::newRow("the server's book") << true;
    }
    void aRecordKeepsALineOfEachText()
    {
        QFETCH(bool, fromServer);
        // Within what the server's answer may be (64 MiB) once written
        // twice over.
        const QString huge(2 * 1000 * 1000, QLatin1Char('"'));
        const QByteArray record = QJsonDocument(QJsonArray {QJsonObject {{"id", "1"}, {"hostname", huge}, {"username", huge}, {"alias", huge}}}).toJson(QJsonDocument::Compact);
        Rig rig;
        rig.api.book = bookWith(fromServer ? record : R"([{"id":"2"}])");
        rig.signIn();
        rig.core->local.insert("sync-ab-with-recent-sessions", "Y");
        rig.core->recentForAb = fromServer ? QByteArray(R"([{"id":"2","hostname":"pc"}])") : record;
        await(rig.ab->syncFromRecent(false));
        const Peer* kept = bookRecord(*rig.ab, "1");
        QVERIFY(kept);
        // Each text is cut to kMaxOutsideLine characters and followed by the cut mark.
        const QString line = huge.left(kMaxOutsideLine) + kOutsideCutMark;
        QCOMPARE(kept->hostname, line);
        QCOMPARE(kept->username, line);
        QCOMPARE(kept->alias, line);
        QVERIFY(await(rig.ab->pushAb(false, false)));
        // The pushed book stays small, because only the cut lines travel.
        QVERIFY(rig.api.book.size() < 20000);
        QCOMPARE(serverRecord(rig.api, "1").value("hostname").toString(), line);
        const int pushes = rig.pushes().size();
        // The next sync asks again for record 1. Cutting the same texts gives the same line, so
        // nothing changes and nothing is pushed.
        rig.core->newStored = R"(["1"])";
        await(rig.ab->syncFromRecent());
        QTest::qWait(100);
        QCOMPARE(rig.pushes().size(), pushes);
    }

    void syncNeedsTheOption()
    {
        Rig rig;
        rig.signIn();
        // The option is not set, so the core is never asked for recent sessions.
        rig.core->recentForAb = R"([{"id":"1"}])";
        await(rig.ab->syncFromRecent());
        QVERIFY(rig.core->recentFilters.isEmpty());
    }

    void ticksSyncOnTheFirstAndEverySixth()
    {
        // The only rig that hands timers to the book.
        Rig rig({}, true);
        rig.core->local.insert("sync-ab-with-recent-sessions", "Y");
        rig.core->recentForAb = R"([{"id":"1"}])";
        // No user is signed in, so ticks start no sync.
        rig.timers->advance(500); // nobody signed in: no sync
        QCOMPARE(rig.core->recentFilters.size(), 0);
        // The pull in signIn resets the tick count.
        rig.signIn(); // the pull counts the ticks from 0 again
        rig.timers->advance(500);
        // The first tick, 0.5 s after the pull, syncs.
        QTRY_COMPARE(rig.core->recentFilters.size(), 1); // 0.5 s after the pull
        // Five more ticks pass with no sync.
        rig.timers->advance(2500);
        QCOMPARE(rig.core->recentFilters.size(), 1);
        rig.timers->advance(500);
        // The sixth tick after the first, at 3.5 s, syncs again.
        QTRY_COMPARE(rig.core->recentFilters.size(), 2); // 3.5 s
        rig.timers->advance(2500);
        QCOMPARE(rig.core->recentFilters.size(), 2);
        // Later syncs ask only for these newly stored ids.
        rig.core->newStored = R"(["1"])"; // later syncs ask only for these
        rig.timers->advance(500);
        QTRY_COMPARE(rig.core->recentFilters.size(), 3); // 6.5 s
    }

    void changePassword()
    {
        Rig rig;
        // Two records share id "1". Edits touch only the first.
        rig.api.book = bookWith(R"([{"id":"1","hash":"h"},{"id":"1","hash":"second"}])");
        rig.signIn();
        // Setting the hash it already has returns false, and so does an id that is not in the
        // book.
        QVERIFY(!rig.ab->changePassword("1", "h"));
        QVERIFY(!rig.ab->changePassword("nobody", "x"));
        QVERIFY(rig.ab->changePassword("1", "h2"));
        QCOMPARE(rig.ab->bookPeers()[0].hash, QStringLiteral("h2"));
        QCOMPARE(rig.ab->bookPeers()[1].hash, QStringLiteral("second"));
        rig.ab->changeAlias("note", "1");
        QCOMPARE(rig.ab->bookPeers()[0].alias, QStringLiteral("note"));
        QCOMPARE(rig.ab->bookPeers()[1].alias, QString());
        // The edits alone send no push.
        QCOMPARE(rig.pushes().size(), 0);
    }
};

// Runs the tests without a GUI application. The moc include provides the Q_OBJECT code for a class
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestAddressBook)
#include "test_address_book.moc"
