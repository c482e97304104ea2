// Incoming clients: arrivals, removals, reloads, the client-list check and
// the connection-manager window they move, as scripts of core events.
#include "fake_server_core.h"
#include "server_model.h"

#include "await_task.h"
#include "detached_task.h"
#include "fake_timers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <coroutine>
#include <utility>
#include <vector>

namespace {

// Builds a complete client record as the core sends it. Every member is present with the JSON type
// decoding accepts, and the name is "user" followed by the ID. Tests remove or overwrite single
// members to make decoding fail.
QJsonObject clientObject(int id, bool authorized, const QString& peerId)
{
    return QJsonObject {{"id", id}, {"authorized", authorized}, {"is_file_transfer", false}, {"port_forward", ""}, {"name", "user" + QString::number(id)}, {"peer_id", peerId}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", false}};
}

// The text is compact JSON, because events carry the client as a text member rather than as an
// object.
QString text(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// "add 1 auth peerA", "add 2 wait peerB", "remove 1 true", "voice 1 incoming",
// "add-bad 3" (no "in_voice_call").
QVariantMap eventFrom(const QString& line, QString* name)
{
    // The first word picks the event kind. Remaining words are read by position, so "add 1 auth A"
    // gives ID 1, authorized, peer A.
    const QStringList w = line.split(QLatin1Char(' '));
    if (w[0] == QLatin1String("add")) {
        *name = QStringLiteral("add_connection");
        // Only the word "auth" sets authorized; any other third word, such as "wait", leaves it
        // false.
        return {{"client", text(clientObject(w[1].toInt(), w[2] == QLatin1String("auth"), w[3]))}};
    }
    if (w[0] == QLatin1String("add-bad")) {
        *name = QStringLiteral("add_connection");
        // The peer is always "bad" here. Removing in_voice_call makes decoding fail, as the row
        // "client without a voice-call flag" expects.
        QJsonObject o = clientObject(w[1].toInt(), true, QStringLiteral("bad"));
        o.remove(QStringLiteral("in_voice_call"));
        return {{"client", text(o)}};
    }
    if (w[0] == QLatin1String("remove")) {
        *name = QStringLiteral("on_client_remove");
        // ID and close stay as text, for example "1" and "true". malformedRemovals shows that text
        // which is not a number is ignored.
        return {{"id", w[1]}, {"close", w[2]}};
    }
    *name = QStringLiteral("update_voice_call_state");
    // Any first word not handled above, such as "voice", becomes a voice-call update for an
    // authorized client of peer "peer". A third word "incoming" sets the flag and any other word
    // clears it.
    QJsonObject o = clientObject(w[1].toInt(), true, QStringLiteral("peer"));
    o[QStringLiteral("incoming_voice_call")] = w[2] == QLatin1String("incoming");
    return {{"client", text(o)}};
}

// Events are applied in script order by calling the model's handlers directly, without passing
// through the core. The name returned by eventFrom picks which handler is called.
void play(ServerModel& m, const QStringList& script)
{
    for (const QString& line : script) {
        QString name;
        const QVariantMap event = eventFrom(line, &name);
        if (name == QLatin1String("add_connection"))
            m.addConnection(event);
        else if (name == QLatin1String("on_client_remove"))
            m.onClientRemove(event);
        else
            m.updateVoiceCallState(event);
    }
}

// "1:auth,2:wait:gone": each listed client with its state.
QString clientsOf(const ServerModel& m)
{
    QStringList out;
    for (const auto& c : m.clients)
        out << QString::number(c->id) + (c->authorized ? ":auth" : ":wait") + (c->disconnected ? ":gone" : "") + (c->incomingVoiceCall ? ":call" : "");
    return out.join(QLatin1Char(','));
}

// Lists the tab keys in tab order. The events rows show that each key is the client's ID as text.
QString tabsOf(const ServerModel& m)
{
    QStringList out;
    for (const auto& t : m.tabController->state.value().tabs)
        out << t.key;
    return out.join(QLatin1Char(','));
}

// Answers that the test lets go one by one, in any order: each held call
// waits under its name until released.
class Holds {
public:
    // await_ready is always false, so every co_await suspends and files its handle under its name.
    // Only release() or releaseAllNewestFirst() resume it.
    struct Awaiter {
        Holds* holds;
        QString name;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { holds->waiting_.push_back({name, h}); }
        void await_resume() const noexcept { }
    };
    Awaiter hold(QString name) { return Awaiter {this, std::move(name)}; }
    // Resumes the earliest-filed wait of that name and returns true, or returns false if none is
    // waiting.
    bool release(const QString& name)
    {
        for (size_t i = 0; i < waiting_.size(); ++i) {
            if (waiting_[i].first == name) {
                const auto h = waiting_[i].second;
                // The entry is erased before resuming. Anything the resumed coroutine holds next
                // is then appended to a list that is already consistent.
                waiting_.erase(waiting_.begin() + long(i));
                h.resume();
                return true;
            }
        }
        return false;
    }
    // Newest first, and what that released: the worst order for whoever
    // takes the last answer for the latest.
    void releaseAllNewestFirst()
    {
        while (!waiting_.empty()) {
            const auto h = waiting_.back().second;
            // Each handle is popped before it is resumed. Holds that the resumed code adds land at
            // the back and are released on the next pass, so the loop ends only when nothing at
            // all is waiting.
            waiting_.pop_back();
            h.resume();
        }
    }

private:
    // Pairs of name and suspended coroutine, kept in the order they suspended.
    std::vector<std::pair<QString, std::coroutine_handle<>>> waiting_;
};

// A core whose client lists are read when asked and delivered when released
// ("reload0", "reload1", ...).
class HeldListCore : public FakeServerCore {
public:
    explicit HeldListCore(Holds& holds) :
        holds_(holds) { }
    // The list text is captured before the wait. A later "list" step therefore changes what later
    // reloads return, but not the answer of one already asked.
    QCoro::Task<QString> cmGetClientsState() override
    {
        const QString list = clientsState;
        // Calls are numbered from 0 in the order they are made, so the first reload waits as
        // "reload0" and the next as "reload1".
        const QString name = QStringLiteral("reload%1").arg(asked_++);
        co_await holds_.hold(name);
        co_return list;
    }

private:
    // This is a reference, so the Holds object must outlive the core and every coroutine still
    // held on it.
    Holds& holds_;
    int asked_ = 0;
};

// A window whose every move takes until released; `landed` lists the moves
// in the order they ended.
class HeldWindow : public FakeServerWindow {
public:
    explicit HeldWindow(Holds& holds) :
        holds_(holds) { }
    // Unlike calls, which is filled when a move starts, landed is filled only after the move is
    // released. Comparing the two shows request order against completion order.
    QStringList landed;
    QCoro::Task<> showCmWindow() override { return move(QStringLiteral("show")); }
    QCoro::Task<> hideCmWindow() override { return move(QStringLiteral("hide")); }

private:
    // Records the request at once, waits until the test releases it under its name, then records
    // the landing.
    QCoro::Task<> move(QString name)
    {
        calls << name;
        co_await holds_.hold(name);
        landed << name;
    }
    Holds& holds_;
};

// Holds a model wired to default fakes: the core and timers go in through Services, then the
// connection manager window is bound.
struct Fixture {
    std::shared_ptr<FakeServerCore> core = std::make_shared<FakeServerCore>();
    std::shared_ptr<FakeServerWindow> window = std::make_shared<FakeServerWindow>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::unique_ptr<ServerModel> model;

    explicit Fixture(bool hideCm = false)
    {
        ServerModel::Services s;
        s.core = core;
        s.timers = timers;
        model = std::make_unique<ServerModel>(s, false);
        model->bindConnectionManager(window);
        // hideCm is set after binding. hiddenInstance shows that with it set, arrivals and reloads
        // leave the window untouched.
        model->hideCm = hideCm;
    }
};

} // namespace

class TestServerClients : public QObject {
    Q_OBJECT
private slots:
    // notifications counts ServerModel::changed signals. Most handled events emit once. A repeated
    // waiting arrival, an undecodable client and a voice call for an unknown ID emit nothing, but
    // the removal of an unknown ID still emits.
    void events_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("clients");
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<int>("notifications");
        QTest::newRow("authorised arrival of a waiting client")
            << QStringList {"add 1 wait A", "add 1 auth A"} << "1:auth"
            << "1" << 2;
        QTest::newRow("waiting arrival already listed")
            << QStringList {"add 1 wait A", "add 1 wait A"} << "1:wait"
            << "1" << 1;
        // Device A returns on the new ID 2 after ID 1 ended. Client 1 and its tab are replaced, so
        // only "2" remains, after three notifications.
        QTest::newRow("reconnect replaces the ended connection")
            << QStringList {"add 1 auth A", "remove 1 false", "add 2 auth A"} << "2:auth"
            << "2" << 3;
        // Without close, the client is only marked gone; both the record and its tab stay.
        QTest::newRow("remove without close keeps the tab")
            << QStringList {"add 1 auth A", "remove 1 false"} << "1:auth:gone"
            << "1" << 2;
        // Closing client 1 drops its tab and leaves client 2 and tab "2".
        QTest::newRow("remove with close drops the tab")
            << QStringList {"add 1 auth A", "add 2 auth B", "remove 1 true"} << "2:auth"
            << "2" << 3;
        QTest::newRow("client without a voice-call flag")
            << QStringList {"add-bad 3"} << ""
            << "" << 0;
        QTest::newRow("remove of an unknown id")
            << QStringList {"add 1 auth A", "remove 9 true"} << "1:auth"
            << "1" << 2;
        QTest::newRow("voice call of a listed client")
            << QStringList {"add 1 auth A", "voice 1 incoming"} << "1:auth:call"
            << "1" << 2;
        // A voice call naming an ID that is not listed changes nothing and does not notify, so the
        // count stays at the one from the arrival.
        QTest::newRow("voice call of an unknown client")
            << QStringList {"add 1 auth A", "voice 7 incoming"} << "1:auth"
            << "1" << 1;
    }

    void events()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, clients);
        QFETCH(QString, tabs);
        QFETCH(int, notifications);
        Fixture f;
        QSignalSpy changed(f.model.get(), &ServerModel::changed);
        play(*f.model, script);
        QCOMPARE(clientsOf(*f.model), clients);
        QCOMPARE(tabsOf(*f.model), tabs);
        QCOMPARE(changed.count(), notifications);
    }

    // An id the core lists again: the same connection changes its record;
    // a new client (the connection ended, or another device) gets a record
    // and a card of its own in the same tab.
    void newClientOnAnId_data()
    {
        // replaced says whether ID 2 holds a different record object after the last event. An
        // ended ID or a different device always gives a new record; the same live client is
        // updated in place.
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("clients");
        QTest::newRow("another device on an ended id")
            << QStringList {"add 2 auth A", "remove 2 false", "add 2 auth M"} << true << "2:auth";
        QTest::newRow("another device asks on an ended id")
            << QStringList {"add 2 auth A", "remove 2 false", "add 2 wait M"} << true << "2:wait";
        QTest::newRow("the same device on its ended id")
            << QStringList {"add 2 auth A", "remove 2 false", "add 2 auth A"} << true << "2:auth";
        QTest::newRow("another device on a live id")
            << QStringList {"add 2 wait A", "add 2 auth M"} << true << "2:auth";
        QTest::newRow("the same client let in")
            << QStringList {"add 2 wait A", "add 2 auth A"} << false << "2:auth";
        QTest::newRow("the same client asking again")
            << QStringList {"add 2 wait A", "add 2 wait A"} << false << "2:wait";
    }

    // Every card built is collected as a record, and null is returned in place of a widget. The
    // record is taken after all but the last event, so the comparison is with whatever the last
    // event found.
    void newClientOnAnId()
    {
        QFETCH(QStringList, script);
        QFETCH(bool, replaced);
        QFETCH(QString, clients);
        Fixture f;
        QList<std::shared_ptr<Client>> cards;
        f.model->cardBuilder = [&cards](std::shared_ptr<Client> c) -> QWidget* {
            cards << c;
            return nullptr;
        };
        play(*f.model, script.mid(0, script.size() - 1));
        const std::shared_ptr<Client> first = f.model->clientById(2);
        play(*f.model, script.mid(script.size() - 1));
        QCOMPARE(clientsOf(*f.model), clients);
        QCOMPARE(tabsOf(*f.model), QStringLiteral("2"));
        const std::shared_ptr<Client> now = f.model->clientById(2);
        QCOMPARE(now != first, replaced);
        // The fourth word of the last script line is the device that ID 2 must now belong to.
        QCOMPARE(now->peerId, script.last().section(' ', 3));
        // Each record has its card, and the tab holds the newest one.
        QCOMPARE(cards.size(), replaced ? 2 : 1);
        QCOMPARE(cards.last(), now);
        QCOMPARE(f.model->tabController->selectedKey(), QStringLiteral("2"));
    }

    void malformedRemovals_data()
    {
        QTest::addColumn<QVariantMap>("event");
        QTest::newRow("no id") << QVariantMap {{"close", "true"}};
        QTest::newRow("no close") << QVariantMap {{"id", "1"}};
        QTest::newRow("id not a number") << QVariantMap {{"id", "x1"}, {"close", "true"}};
    }

    // Each event lacks a member or has a non-numeric ID. The handler must return without effect,
    // leaving client 1 listed as before.
    void malformedRemovals()
    {
        QFETCH(QVariantMap, event);
        Fixture f;
        play(*f.model, {"add 1 auth A"});
        f.model->onClientRemove(event);
        QCOMPARE(clientsOf(*f.model), QStringLiteral("1:auth"));
    }

    void tabRemovedByKey()
    {
        // A tab selected through an earlier reload sits at another position
        // than its client; the removal must take the client's own tab.
        Fixture f;
        play(*f.model, {"add 1 auth A", "add 2 auth B"});
        TabInfo extra;
        extra.key = QStringLiteral("99");
        f.model->tabController->add(extra);
        f.model->tabController->remove(0);
        // Trace: tabs went from "1,2,99" to "2,99", while client 1 is still listed. Client 2 is
        // now second in the client list, but its tab is first.
        QCOMPARE(tabsOf(*f.model), QStringLiteral("2,99"));
        play(*f.model, {"remove 2 true"});
        QCOMPARE(tabsOf(*f.model), QStringLiteral("99"));
    }

    // Clients are found by id and by device as they come and go, and a
    // list that names an id twice answers with the first of them.
    void lookupsByKey_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("coreList"); // "id:peer ..." reloaded after the script
        QTest::addColumn<QString>("byId"); // "id=peer@place ..."; "-" not listed
        QTest::addColumn<QString>("byPeer"); // "peer=id ..."
        // A place is an index in the clients list. ID 4 and device C are not listed. Device A has
        // clients 1 and 3 and resolves to the first, 1.
        QTest::newRow("arrivals") << QStringList {"add 1 auth A", "add 2 auth B", "add 3 wait A"} << ""
                                  << "1=A@0 2=B@1 3=A@2 4=-"
                                  << "A=1 B=2 C=-";
        // Once client 1 leaves, the later clients move down one place and device A resolves to its
        // remaining client, 3.
        QTest::newRow("the first leaves") << QStringList {"add 1 auth A", "add 2 auth B", "add 3 wait A", "remove 1 true"} << ""
                                          << "1=- 2=B@0 3=A@1"
                                          << "A=3 B=2";
        QTest::newRow("a device's only client leaves") << QStringList {"add 1 auth A", "add 2 auth B", "remove 2 true"} << ""
                                                       << "1=A@0 2=-"
                                                       << "A=1 B=-";
        // Device C takes over the ended ID 1, so A is no longer found; C has the same place 0.
        QTest::newRow("another device on an id") << QStringList {"add 1 auth A", "add 2 auth B", "remove 1 false", "add 1 auth C"} << ""
                                                 << "1=C@0 2=B@1"
                                                 << "A=- C=1";
        // The reconnect on ID 5 replaces the ended ID 1 record in place 0.
        QTest::newRow("reconnect replaces the ended one") << QStringList {"add 1 auth A", "remove 1 false", "add 5 auth A"} << ""
                                                          << "1=- 5=A@0"
                                                          << "A=5";
        // The reload replaces the whole list, so 9 from the script is gone. The list is 4:A, 4:B,
        // 6:B at places 0, 1 and 2. ID 4 answers place 0, and B resolves to 4 because the second
        // entry for ID 4 comes before 6.
        QTest::newRow("a reload naming an id twice") << QStringList {"add 9 auth Z"} << "4:A 4:B 6:B"
                                                     << "4=A@0 6=B@2 9=-"
                                                     << "A=4 B=4 Z=-";
    }

    void lookupsByKey()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, coreList);
        QFETCH(QString, byId);
        QFETCH(QString, byPeer);
        Fixture f;
        play(*f.model, script);
        // Entries are built as authorized clients and loaded through a real reload, awaited to
        // completion.
        if (!coreList.isEmpty()) {
            QStringList items;
            for (const QString& entry : coreList.split(' '))
                items << text(clientObject(entry.section(':', 0, 0).toInt(), true, entry.section(':', 1)));
            f.core->clientsState = "[" + items.join(',') + "]";
            testing::await(f.model->updateClientState());
        }
        for (const QString& want : byId.split(' ')) {
            const int id = want.section('=', 0, 0).toInt();
            const QString expected = want.section('=', 1);
            const auto c = f.model->clientById(id);
            const QString got = c ? c->peerId + "@" + QString::number(f.model->indexOfClient(id)) : QStringLiteral("-");
            QCOMPARE(got, expected);
            // The index returned must point at the very record that clientById returned, not just
            // one that looks the same.
            if (c)
                QCOMPARE(f.model->clients[size_t(f.model->indexOfClient(id))], c);
        }
        for (const QString& want : byPeer.split(' ')) {
            const auto c = f.model->clientOfPeer(want.section('=', 0, 0));
            QCOMPARE(c ? QString::number(c->id) : QStringLiteral("-"), want.section('=', 1));
        }
    }

    // The reload keeps the decodable items in order. It skips the object without in_voice_call and
    // the bare number 7, makes a tab for each kept client and shows the window once.
    void reloadSkipsBadItems()
    {
        Fixture f;
        QJsonObject bad = clientObject(2, true, QStringLiteral("B"));
        bad.remove(QStringLiteral("in_voice_call"));
        f.core->clientsState = QStringLiteral("[%1,%2,%3,7]").arg(text(clientObject(1, true, "A")), text(bad), text(clientObject(3, false, "C")));
        testing::await(f.model->updateClientState());
        QCOMPARE(clientsOf(*f.model), QStringLiteral("1:auth,3:wait"));
        QCOMPARE(tabsOf(*f.model), QStringLiteral("1,3"));
        QCOMPARE(f.window->calls.filter("show").size(), 1);
        // A list that does not decode changes nothing.
        f.core->clientsState = QStringLiteral("{oops");
        testing::await(f.model->updateClientState());
        QCOMPARE(clientsOf(*f.model), QStringLiteral("1:auth,3:wait"));
    }

    void badEntryDoesNotReloadForEver()
    {
        // The core lists three clients, one of which this window cannot
        // read: the check counts it, so the list is read once, and the
        // entry is logged once.
        static QStringList logged;
        // The handler must be a plain function pointer, so the lambda cannot capture. It uses this
        // static list instead, and the previous handler is put back before the checks.
        logged.clear();
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (m.startsWith(QStringLiteral("Failed to decode clientJson")))
                logged << m;
        });
        Fixture f;
        QJsonObject bad = clientObject(2, true, QStringLiteral("B"));
        bad.remove(QStringLiteral("in_voice_call"));
        f.core->clientsState = QStringLiteral("[%1,%2,%3]").arg(text(clientObject(1, true, "A")), text(bad), text(clientObject(3, true, "C")));
        // The core counts 3 while only 2 decode. The first check reloads; after that the check
        // sends 3, counting the unreadable entry, so further checks agree.
        f.core->coreClients = 3;
        for (int i = 0; i < 6; ++i)
            testing::await(f.model->checkClientList());
        // Together with the first reload, this makes the two list reads expected below. The bad
        // entry is still logged only once across both reads.
        testing::await(f.model->updateClientState()); // a reload for another reason
        for (int i = 0; i < 3; ++i)
            testing::await(f.model->checkClientList());
        qInstallMessageHandler(previous);
        QCOMPARE(f.core->calls.count("cmGetClientsState"), 2);
        QCOMPARE(f.core->calls.filter("cmCheckClientsLength").last(), QStringLiteral("cmCheckClientsLength 3"));
        QCOMPARE(clientsOf(*f.model), QStringLiteral("1:auth,3:auth"));
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged.first().contains("in_voice_call"));
        // Once the core drops it, the counts differ again and the list is read.
        f.core->coreClients = 2;
        f.core->clientsState = QStringLiteral("[%1,%2]").arg(text(clientObject(1, true, "A")), text(clientObject(3, true, "C")));
        testing::await(f.model->checkClientList());
        testing::await(f.model->checkClientList());
        // Trace: the core's count of 2 differs from the 3 last sent, so the first check reloads.
        // The second check sends 2 and agrees.
        QCOMPARE(f.core->calls.count("cmGetClientsState"), 3);
        QCOMPARE(f.core->calls.filter("cmCheckClientsLength").last(), QStringLiteral("cmCheckClientsLength 2"));
    }

    // Clients that the core counted before the check went out but whose
    // events came while it was on its way are no mismatch: the list is not
    // reloaded, and the next check sends the list they made. A list that
    // nothing changed during the check and that the core still disputes is
    // reloaded.
    void checkWhileClientsArrive_data()
    {
        // listed are events played before the check, onTheirWay are events played while it awaits
        // the core, and sent are the lengths passed in order to cmCheckClientsLength.
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("coreClients");
        QTest::addColumn<QStringList>("onTheirWay");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("reloadsAfterFirst");
        QTest::addColumn<int>("reloadsAfterSecond");
        // Trace: the check sends 1 while the core counts 2, and client 2 arrives during the check.
        // There is no reload, and the second check sends 2.
        QTest::newRow("an arrival on its way")
            << QStringList {"add 1 auth A"} << 2 << QStringList {"add 2 auth B"} << "1,2" << 0 << 0;
        QTest::newRow("a burst of arrivals on their way")
            << QStringList {} << 3 << QStringList {"add 1 auth A", "add 2 wait B", "add 3 auth C"} << "0,3" << 0 << 0;
        // The check sends 2 while the core counts 1, and the removal comes during the check. There
        // is no reload, and the second check sends 1.
        QTest::newRow("a removal on its way")
            << QStringList {"add 1 auth A", "add 2 auth B"} << 1 << QStringList {"remove 2 true"} << "2,1" << 0 << 0;
        // Nothing arrives, so 1 against 2 is a real mismatch and the first check reloads. The
        // second check is then skipped, leaving one length sent.
        QTest::newRow("nothing on its way: out of step")
            << QStringList {"add 1 auth A"} << 2 << QStringList {} << "1" << 1 << 1;
        // The first check sends 0 and is spared, because a client arrived during it. The second
        // check sends 1 against 3 with nothing arriving, so it reloads.
        QTest::newRow("still out of step once the arrivals came")
            << QStringList {} << 3 << QStringList {"add 1 auth A"} << "0,1" << 0 << 1;
    }

    void checkWhileClientsArrive()
    {
        QFETCH(QStringList, listed);
        QFETCH(int, coreClients);
        QFETCH(QStringList, onTheirWay);
        QFETCH(QString, sent);
        QFETCH(int, reloadsAfterFirst);
        QFETCH(int, reloadsAfterSecond);
        // This is static for the same reason as the log list above: the message handler cannot
        // capture.
        static int mismatches;
        mismatches = 0;
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (m.contains(QStringLiteral("clients not match!")))
                ++mismatches;
        });
        Fixture f;
        play(*f.model, listed);
        f.core->coreClients = coreClients;
        if (!onTheirWay.isEmpty())
            f.core->whileChecking = [&] { play(*f.model, onTheirWay); };
        // A reload reads what the core lists; its count is not what is checked here.
        f.core->clientsState = QStringLiteral("[]");
        testing::await(f.model->checkClientList());
        const int afterFirst = f.core->calls.count("cmGetClientsState");
        // A second check runs only when the first did not reload. Rows expecting a reload after
        // the first check therefore send one length.
        if (reloadsAfterFirst == 0)
            testing::await(f.model->checkClientList());
        qInstallMessageHandler(previous);
        QCOMPARE(afterFirst, reloadsAfterFirst);
        QCOMPARE(f.core->calls.count("cmGetClientsState"), reloadsAfterSecond);
        // Each reload comes with exactly one "clients not match!" message.
        QCOMPARE(mismatches, reloadsAfterSecond);
        QStringList lengths;
        for (const QString& call : f.core->callsNamed("cmCheckClientsLength"))
            lengths << call.section(QLatin1Char(' '), 1);
        QCOMPARE(lengths.join(QLatin1Char(',')), sent);
    }

    // Poll answers, events and window moves that overlap at their waits: the
    // window ends as the latest client list asks, whatever order the
    // answers come in. Steps: "list 1,2" (what the core lists from then
    // on), "reload", "release reload0" (or "show", "hide": the oldest held
    // move of that name), "turn" (the next turns of the loop and 3 s), and
    // the events of play(). Whatever is still held at the end is released
    // newest first.
    void windowFollowsTheLatestList_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("clients");
        QTest::addColumn<QString>("landed");
        QTest::addColumn<QStringList>("calls");
        // The release runs newest first: both shows land, then reload0 answers with whatever the
        // core held when asked, which the script never set. Clients 1 and 2 must survive that
        // older answer.
        QTest::newRow("a list asked before the arrivals, answered after them")
            << QStringList {"reload", "add 1 auth A", "add 2 auth B"} << "1:auth,2:auth"
            << "show,show" << QStringList {"show", "show", "onTop", "onTop"};
        // reload0 reads "1" and reload1 reads "1,2". The newer answer is released first, and the
        // older one that follows must not shrink the list back to client 1.
        QTest::newRow("two reloads answered newest first")
            << QStringList {"list 1", "reload", "list 1,2", "reload", "release reload1", "release reload0"} << "1:auth,2:auth"
            << "show" << QStringList {"show", "onTop", "onTop"};
        // The hide asked when client 1 left is still held when client 2 comes. The moves land as
        // show, hide, show, so the window ends shown even though the held moves are released
        // newest first.
        QTest::newRow("the hide for no clients still on its way when they come")
            << QStringList {"add 1 auth A", "release show", "remove 1 true", "add 2 auth B"} << "2:auth"
            << "show,hide,show" << QStringList {"show", "hide", "show", "onTop", "onTop"};
        // The first show is still held when both clients have left. The window ends hidden, and
        // nothing asks for a raise.
        QTest::newRow("the show still on its way when the clients leave")
            << QStringList {"add 1 auth A", "remove 1 true", "add 2 auth B", "remove 2 true"} << ""
            << "show,hide" << QStringList {"show", "hide"};
        // A turn runs pending events and moves the fake clock 3 s. With no clients left, no onTop
        // and no minimise follow the hide.
        QTest::newRow("no raise and no minimise once the clients left")
            << QStringList {"add 1 auth A", "remove 1 true", "turn"} << ""
            << "show,hide" << QStringList {"show", "hide"};
    }

    // The model is built by hand here instead of through the Fixture, because the core and window
    // must share the test's Holds.
    void windowFollowsTheLatestList()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, clients);
        QFETCH(QString, landed);
        QFETCH(QStringList, calls);
        Holds holds;
        const auto core = std::make_shared<HeldListCore>(holds);
        const auto window = std::make_shared<HeldWindow>(holds);
        const auto timers = std::make_shared<FakeTimers>();
        ServerModel::Services s;
        s.core = core;
        s.timers = timers;
        ServerModel model(s, false);
        model.bindConnectionManager(window);
        for (const QString& step : script) {
            if (step.startsWith(QLatin1String("list "))) {
                QStringList items;
                for (const QString& id : step.mid(5).split(QLatin1Char(',')))
                    items << text(clientObject(id.toInt(), true, QStringLiteral("P") + id));
                core->clientsState = QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
            } else if (step == QLatin1String("reload")) {
                // The reload is started without waiting for it, so the script goes on while its
                // answer is held.
                runDetached(model.updateClientState(), QStringLiteral("reload"));
            } else if (step.startsWith(QLatin1String("release "))) {
                // The check fails, naming the step, if nothing of that name was waiting to be
                // released.
                QVERIFY2(holds.release(step.mid(8)), qPrintable(step));
            } else if (step == QLatin1String("turn")) {
                QCoreApplication::processEvents();
                timers->advance(3000);
            } else {
                play(model, {step});
            }
        }
        holds.releaseAllNewestFirst();
        // This lets work queued by the released coroutines run before the state is compared.
        QCoreApplication::processEvents();
        QCOMPARE(clientsOf(model), clients);
        QCOMPARE(window->landed.join(QLatin1Char(',')), landed);
        QCOMPARE(window->calls, calls);
    }

    void emptyChecks_data()
    {
        // Each step is one check: "e" empty and matching, "m" a mismatch,
        // "c" with a client listed.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("emptyTicks");
        QTest::addColumn<bool>("closed");
        // Twelve empty checks only count, and the thirteenth closes the window once.
        QTest::newRow("twelve empty") << QString(12, QLatin1Char('e')) << 12 << false;
        QTest::newRow("thirteen empty") << QString(13, QLatin1Char('e')) << 13 << true;
        // Trace: 6 empty checks, one mismatch that leaves the count at 6, then 7 more reach 13,
        // and the window closes.
        QTest::newRow("mismatch neither counts nor resets") << QString(6, 'e') + "m" + QString(7, 'e') << 13 << true;
        // The client resets the count to 0, and the 12 empty checks after it stay one short of
        // closing.
        QTest::newRow("a client resets") << QString(12, 'e') + "c" + QString(12, 'e') << 12 << false;
    }

    void emptyChecks()
    {
        QFETCH(QString, steps);
        QFETCH(int, emptyTicks);
        QFETCH(bool, closed);
        Fixture f;
        // Every step rebuilds the state from scratch: no listed clients and no core count, then
        // whatever the step letter adds.
        for (QChar step : steps) {
            f.model->clients.clear();
            f.core->coreClients.reset();
            if (step == QLatin1Char('m'))
                f.core->coreClients = 1;
            if (step == QLatin1Char('c')) {
                f.model->clients.push_back(std::make_shared<Client>());
                f.core->coreClients = 1;
            }
            f.core->clientsState = QStringLiteral("[]"); // a mismatch reloads an empty list
            testing::await(f.model->checkClientList());
        }
        QCOMPARE(f.model->emptyTicks, emptyTicks);
        QCOMPARE(f.window->calls.count("close"), closed ? 1 : 0);
    }

    // With hideCm set, neither an arrival nor a reload touches the window, even after the 20 ms
    // delay has passed several times over. A voice call still raises it, and the last removal
    // hides it.
    void hiddenInstance()
    {
        Fixture f(true);
        f.model->setCmHiddenDelay(20);
        play(*f.model, {"add 1 auth A"});
        f.timers->advance(60);
        QCoreApplication::processEvents();
        QCOMPARE(f.window->calls, QStringList {});
        f.core->clientsState = QStringLiteral("[%1]").arg(text(clientObject(1, true, "A")));
        testing::await(f.model->updateClientState());
        QCOMPARE(f.window->calls, QStringList {});
        // A voice-call request raises the window all the same.
        play(*f.model, {"voice 1 incoming"});
        // QTRY_COMPARE keeps processing events until the raise arrives, since it may come after
        // play() returns.
        QTRY_COMPARE(f.window->calls, QStringList {"onTop"});
        play(*f.model, {"remove 1 true"});
        QCOMPARE(f.window->calls.last(), QStringLiteral("hide"));
    }

    // Trace with a 40 ms delay: the first arrival arms the minimise at 0 and the second rearms it
    // at 20, so it is due at 60. At 59 nothing has happened, at 60 one minimise lands, and later
    // time adds none.
    void shownInstanceMinimisesOnce()
    {
        Fixture f;
        f.model->setCmHiddenDelay(40);
        play(*f.model, {"add 1 auth A"});
        f.timers->advance(20);
        play(*f.model, {"add 2 auth B"}); // restarts the one pending minimise
        f.timers->advance(39);
        QCOMPARE(f.window->calls.count("minimize"), 0);
        f.timers->advance(1);
        QCOMPARE(f.window->calls.count("minimize"), 1);
        f.timers->advance(5000);
        QCOMPARE(f.window->calls.count("minimize"), 1);
        // Each authorized arrival brings one raise, and the repeated comparison shows no further
        // raise follows.
        QTRY_COMPARE(f.window->calls.count("onTop"), 2);
        QCOMPARE(f.window->calls.count("onTop"), 2);
        QVERIFY(f.window->calls.contains("show"));
    }

    void pointerCancelsMinimise()
    {
        Fixture f;
        f.model->setCmHiddenDelay(40);
        play(*f.model, {"add 1 wait A"});
        QVERIFY(!f.model->cmHiddenTimerPending()); // only authorised arrivals minimise
        play(*f.model, {"add 1 auth A"});
        QVERIFY(f.model->cmHiddenTimerPending());
        // Cancelling, as a pointer on the window does, removes the pending minimise, so it never
        // fires however long the clock runs.
        f.model->cancelCmHiddenTimer();
        f.timers->advance(5000);
        QCOMPARE(f.window->calls.count("minimize"), 0);
    }

    // The login answer sets authorized, sends "cmLoginRes 4 1" and notifies once. Each keyboard
    // switch flips the flag and sends the new value, first 0 and then 1.
    void loginAndKeyboard()
    {
        Fixture f;
        QSignalSpy changed(f.model.get(), &ServerModel::changed);
        play(*f.model, {"add 4 wait A"});
        const auto c = f.model->clients.front();
        f.model->sendLoginResponse(c, true);
        QVERIFY(c->authorized);
        QCOMPARE(changed.count(), 2);
        f.model->switchKeyboard(c);
        f.model->switchKeyboard(c);
        QCOMPARE(f.core->calls, (QStringList {"cmLoginRes 4 1", "cmSwitchPermission 4 0", "cmSwitchPermission 4 1"}));
        QVERIFY(c->keyboard);
        QCOMPARE(changed.count(), 2); // the switch rebuilds only the board
    }

    // Only the first call changes the value, so changed is emitted once.
    void elevationOffer()
    {
        Fixture f;
        QSignalSpy changed(f.model.get(), &ServerModel::changed);
        f.model->setShowElevation(true);
        f.model->setShowElevation(true);
        QVERIFY(f.model->showElevation);
        QCOMPARE(changed.count(), 1);
    }

    void closeAll_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("closes");
        QTest::newRow("one client") << QStringList {"add 1 auth A"} << QStringList {"cmCloseConnection 1"};
        QTest::newRow("two clients") << QStringList {"add 1 auth A", "add 2 wait B"} << QStringList {"cmCloseConnection 1", "cmCloseConnection 2"};
    }

    // closeAll asks the core to close each client in list order. Afterwards no client and no tab
    // remain.
    void closeAll()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, closes);
        Fixture f;
        play(*f.model, script);
        testing::await(f.model->closeAll());
        QCOMPARE(f.core->calls, closes);
        QCOMPARE(clientsOf(*f.model), QString());
        QCOMPARE(tabsOf(*f.model), QString());
    }

    // Types are strict: the ID must be a whole number, the name may not be null and flags must be
    // JSON booleans. Unknown keys are ignored.
    void clientDecoding_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("id as text") << "id" << QJsonValue("1") << false;
        QTest::newRow("id fraction") << "id" << QJsonValue(1.5) << false;
        QTest::newRow("name null") << "name" << QJsonValue() << false;
        QTest::newRow("flag as text") << "keyboard" << QJsonValue("true") << false;
        QTest::newRow("extra key ignored") << "something" << QJsonValue(1) << true;
    }

    void clientDecoding()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, decodes);
        QJsonObject o = clientObject(1, true, QStringLiteral("A"));
        o[key] = value;
        QString why;
        // A reason is written exactly when decoding fails, so why stays empty for the decodable
        // row.
        QCOMPARE(bool(Client::fromJson(o, &why)), decodes);
        QCOMPARE(why.isEmpty(), decodes);
    }

    // File transfer takes precedence over a port forward, which takes precedence over the default
    // remote type.
    void clientType()
    {
        Client c;
        QCOMPARE(c.type_(), ClientType::remote);
        c.portForward = QStringLiteral("8080");
        QCOMPARE(c.type_(), ClientType::portForward);
        c.isFileTransfer = true;
        QCOMPARE(c.type_(), ClientType::file);
    }
};

// This runs with a core application only, with no GUI.
QTEST_GUILESS_MAIN(TestServerClients)
#include "test_server_clients.moc"
