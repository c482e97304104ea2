// Peer records and their JSON forms, the recent-peer list fed by core
// events, the per-device options, the peer tabs and the group.
#include "fake_core_events.h"
#include "group_model.h"
#include "peer.h"
#include "peer_bool_option.h"
#include "peer_string_option.h"
#include "peer_tab_model.h"
#include "peers.h"
#include "shared_registry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace {

QJsonObject object(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

QVariantMap loadEvent(const QString& peers)
{
    return {{QStringLiteral("name"), QStringLiteral("load_recent_peers")}, {QStringLiteral("peers"), peers}};
}

QVariantMap onlinesEvent(const QString& onlines, const QString& offlines)
{
    return {{QStringLiteral("name"), QStringLiteral("callback_query_onlines")},
            {QStringLiteral("onlines"), onlines},
            {QStringLiteral("offlines"), offlines}};
}

QString ids(const Peers& m)
{
    QStringList out;
    for (const Peer& p : m.peers())
        out << p.id + (p.online ? QStringLiteral("+") : QStringLiteral("-"));
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestPeers : public QObject {
    Q_OBJECT
private slots:
    // Each test starts with a new fake event source. Registrations made by a Peers model in an
    // earlier test therefore cannot receive this test's deliveries.
    void init() { events_ = std::make_shared<FakeCoreEvents>(); }
    // The shared registry is a process-wide singleton. Clearing it after every test stops an
    // option registered under an ID such as "5" or "9" from still being found by a later test.
    void cleanup() { rx::SharedRegistry::instance().clear(); }

    // Most rows test how the relay flag is read. The stored text "true" sets it, while "True",
    // "false" and a JSON boolean all leave it false without an error. Missing and null members
    // read as empty values.
    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<bool>("relay");
        QTest::newRow("all members")
            << QByteArray(R"({"id":"1","alias":"office","tags":["a","b"],"forceAlwaysRelay":"true"})") << "1"
            << "office" << QStringList {"a", "b"} << true;
        // Stored records write the flag as text; a JSON boolean is not it.
        QTest::newRow("relay as JSON true") << QByteArray(R"({"id":"1","forceAlwaysRelay":true})") << "1"
                                            << ""
                                            << QStringList {} << false;
        // A capital first letter is not accepted, so the comparison with the stored text is
        // case-sensitive.
        QTest::newRow("relay True") << QByteArray(R"({"forceAlwaysRelay":"True"})") << ""
                                    << "" << QStringList {}
                                    << false;
        QTest::newRow("relay false") << QByteArray(R"({"forceAlwaysRelay":"false"})") << ""
                                     << ""
                                     << QStringList {} << false;
        QTest::newRow("no tags, no alias") << QByteArray(R"({"id":"2"})") << "2"
                                           << "" << QStringList {} << false;
        // Null members count as absent and give empty values. A member of the wrong non-null type
        // throws instead, as fromJsonWrongType shows.
        QTest::newRow("nulls") << QByteArray(R"({"id":null,"alias":null,"tags":null})") << ""
                               << ""
                               << QStringList {} << false;
        QTest::newRow("empty object") << QByteArray("{}") << ""
                                      << "" << QStringList {} << false;
    }

    // Each row also checks that a record just decoded is offline, because no JSON member sets the
    // online state.
    void fromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, id);
        QFETCH(QString, alias);
        QFETCH(QStringList, tags);
        QFETCH(bool, relay);
        const Peer p = Peer::fromJson(object(json));
        QCOMPARE(p.id, id);
        QCOMPARE(p.alias, alias);
        QCOMPARE(p.tags, tags);
        QCOMPARE(p.forceAlwaysRelay, relay);
        QVERIFY(!p.online);
    }

    // Each of these rows has a present, non-null member of the wrong JSON type: a number for the
    // ID, RDP port or a tag, an object or string for tags, and a boolean for the hash. None of
    // them falls back to a default, unlike a null member or a boolean relay flag.
    void fromJsonWrongType_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("number id") << QByteArray(R"({"id":12})");
        QTest::newRow("object tags") << QByteArray(R"({"tags":{}})");
        QTest::newRow("text tags") << QByteArray(R"({"tags":"a"})");
        QTest::newRow("number tag") << QByteArray(R"({"tags":[1]})");
        QTest::newRow("bool hash") << QByteArray(R"({"hash":false})");
        QTest::newRow("number rdp port") << QByteArray(R"({"rdpPort":3389})");
    }

    // Peer::fromJson reports a wrongly typed member by throwing std::runtime_error, not by
    // returning a partial record.
    void fromJsonWrongType()
    {
        QFETCH(QByteArray, json);
        QVERIFY_EXCEPTION_THROWN(Peer::fromJson(object(json)), std::runtime_error);
    }

    // The full form lists the members in a fixed order and writes the relay flag as quoted text.
    // It leaves out the online state even when online is true.
    void jsonForms()
    {
        Peer p;
        p.id = "123";
        p.hash = "hx";
        p.username = "bob";
        p.hostname = "pc";
        p.platform = "Windows";
        p.alias = "desk";
        p.tags = QStringList {"work", "home"};
        p.forceAlwaysRelay = true;
        p.rdpPort = "3389";
        p.rdpUsername = "admin";
        p.online = true;
        QCOMPARE(p.toJson(),
                 QByteArray(R"({"id":"123","hash":"hx","username":"bob","hostname":"pc","platform":"Windows",)"
                            R"("alias":"desk","tags":["work","home"],"forceAlwaysRelay":"true","rdpPort":"3389",)"
                            R"("rdpUsername":"admin"})"));
        // The upload form is the first seven members of the full form, in the same order, and
        // nothing after them.
        QCOMPARE(p.toAbUploadJson(),
                 QByteArray(R"({"id":"123","hash":"hx","username":"bob","hostname":"pc","platform":"Windows",)"
                            R"("alias":"desk","tags":["work","home"]})"));
        // A false flag is still written out, as the text "false", rather than being dropped.
        p.forceAlwaysRelay = false;
        QVERIFY(p.toJson().contains(R"("forceAlwaysRelay":"false")"));
        // The full form reads back as the same record, the flag included.
        p.forceAlwaysRelay = true;
        // The full form round-trips through object(). The result compares equal to p, even though
        // p is online and the record read back is not.
        const Peer back = Peer::fromJson(object(p.toJson()));
        QVERIFY(back.equal(p));
        QVERIFY(back.forceAlwaysRelay);
        QVERIFY(!back.online);
        // The upload form never carries the relay or RDP settings.
        const QJsonObject upload = object(p.toAbUploadJson());
        // The seven members are id, hash, username, hostname, platform, alias and tags.
        QCOMPARE(upload.size(), 7);
        QVERIFY(!upload.contains("forceAlwaysRelay"));
        QVERIFY(!upload.contains("rdpPort"));
        QVERIFY(!upload.contains("rdpUsername"));
    }

    // copy() and a plain C++ copy differ only in the online state. equal() ignores online but
    // compares tags in order and compares the RDP fields.
    void equalityAndCopy()
    {
        Peer a = Peer::fromJson(object(R"({"id":"1","tags":["x","y"]})"));
        a.online = true;
        // copy() leaves the new record offline even though a is online.
        Peer b = a.copy();
        QVERIFY(!b.online);
        QVERIFY(a.equal(b)); // online takes no part
        b.tags = QStringList {"y", "x"};
        QVERIFY(!a.equal(b)); // order of tags counts
        b = a.copy();
        b.rdpUsername = "u";
        QVERIFY(!a.equal(b));
        const Peer plain = a; // a C++ copy keeps what the core reported
        QVERIFY(plain.online);
    }

    // Each text is the enum's type name, a dot and the value name.
    void updateEventTexts()
    {
        QCOMPARE(updateEventText(UpdateEvent::online), QStringLiteral("UpdateEvent.online"));
        QCOMPARE(updateEventText(UpdateEvent::load), QStringLiteral("UpdateEvent.load"));
    }

    // Every row runs three events in turn: the first load, one online report and the second load.
    // The shown column is the list after the second load, in the format of ids().
    void loadAndOnlineEvents_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("onlines");
        QTest::addColumn<QString>("offlines");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("shown");
        // Trace: A and B both go online. The reload lists A and C, so A keeps its online state and
        // C, being new, starts offline, giving "A+ C-".
        QTest::newRow("kept across a reload")
            << R"([{"id":"A"},{"id":"B"}])"
            << "A,B"
            << ""
            << R"([{"id":"A"},{"id":"C"}])"
            << "A+ C-";
        // A is named in both lists and ends offline, so the offlines list takes precedence over
        // the onlines list.
        QTest::newRow("in both lists: offline")
            << R"([{"id":"A"},{"id":"B"}])"
            << "A,B"
            << "A"
            << R"([{"id":"A"},{"id":"B"}])"
            << "A- B+";
        // Both records carrying ID "A" are switched online, not just the first one found.
        QTest::newRow("same ID twice: both switched")
            << R"([{"id":"A"},{"id":"A"}])"
            << "A"
            << ""
            << R"([{"id":"A"},{"id":"A"}])"
            << "A+ A+";
        // Empty lists name no device, not even records without an ID.
        QTest::newRow("empty lists") << R"([{"id":"A"},{}])"
                                     << ""
                                     << ""
                                     << R"([{"id":"A"},{}])"
                                     << "A- -";
        // An empty peers text decodes to no records, so the reload clears the list.
        QTest::newRow("reload to empty") << R"([{"id":"A"}])"
                                         << "A"
                                         << ""
                                         << ""
                                         << "";
        // {"id":5} fails decoding, and the reload leaves an empty list rather than keeping the old
        // one. It still counts as a load, so heard still reaches 3.
        QTest::newRow("unreadable reload empties")
            << R"([{"id":"A"}])"
            << "A"
            << ""
            << R"([{"id":5}])"
            << "";
    }

    // Each deliver() must return true, meaning a handler registered for that event name received
    // it. The changes stream fires once per event, so heard is 3 even when the second load leaves
    // an empty list.
    void loadAndOnlineEvents()
    {
        QFETCH(QString, first);
        QFETCH(QString, onlines);
        QFETCH(QString, offlines);
        QFETCH(QString, second);
        QFETCH(QString, shown);
        // The second argument is the event name the model's loads arrive under. It matches the
        // name set by loadEvent().
        Peers m(QStringLiteral("recent peer"), QStringLiteral("load_recent_peers"), events_);
        int heard = 0;
        rx::Subscription<int> sub(m.changes, [&](const int&) { ++heard; });
        QVERIFY(events_->deliver(loadEvent(first)));
        QCOMPARE(m.event(), UpdateEvent::load);
        QVERIFY(events_->deliver(onlinesEvent(onlines, offlines)));
        QCOMPARE(m.event(), UpdateEvent::online);
        QVERIFY(events_->deliver(loadEvent(second)));
        QCOMPARE(m.event(), UpdateEvent::load);
        QCOMPARE(ids(m), shown);
        QCOMPARE(heard, 3);
    }

    // Empty text is an empty list and produces no message. Every failure gives an empty list plus
    // a debug message, never a partial list: "[{"id":"1"},3]" gives 0 records, not 1.
    void decodePeers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("complaint");
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("two") << R"([{"id":"1"},{"id":"2"}])" << 2 << false;
        QTest::newRow("not JSON") << "[{" << 0 << true;
        QTest::newRow("not a list") << R"({"id":"1"})" << 0 << true;
        QTest::newRow("element no object") << R"([{"id":"1"},3])" << 0 << true;
        QTest::newRow("wrong member type") << R"([{"id":"1"},{"tags":{}}])" << 0 << true;
        QTest::newRow("wrong member type, plain list") << R"([{"id":"1"},{"id":2}])" << 0 << true;
        QTest::newRow("tags and escapes") << "[{\"id\":\"1\",\"tags\":[\"a\",\"b\"],\"alias\":\"\\\"x\\\"\\u4e2d\"}]" << 1 << false;
    }

    void decodePeers()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(bool, complaint);
        // ignoreMessage consumes the "peers(): " debug line, and the test fails if that line is
        // never logged. So a complaint is both expected and required.
        if (complaint)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^peers\\(\\): "));
        QCOMPARE(int(Peers::decodePeers(text).size()), count);
    }

    // Every row is an event whose required member is missing or is not text.
    void eventMissingWhatItMustCarry_data()
    {
        QTest::addColumn<QVariantMap>("event");
        QTest::newRow("load without peers") << QVariantMap {{"name", "load_recent_peers"}};
        QTest::newRow("load peers not text") << QVariantMap {{"name", "load_recent_peers"}, {"peers", 3}};
        QTest::newRow("onlines missing")
            << QVariantMap {{"name", "callback_query_onlines"}, {"offlines", "A"}};
        QTest::newRow("offlines missing")
            << QVariantMap {{"name", "callback_query_onlines"}, {"onlines", "A"}};
        QTest::newRow("onlines not text")
            << QVariantMap {{"name", "callback_query_onlines"}, {"onlines", 1}, {"offlines", ""}};
    }

    // Nothing changes and no listener hears anything; the dispatcher reports
    // the failure.
    void eventMissingWhatItMustCarry()
    {
        // The setup leaves the list at "A- B+", with online as the last event kind. Everything
        // checked afterwards must still match that state.
        QFETCH(QVariantMap, event);
        Peers m(QStringLiteral("recent peer"), QStringLiteral("load_recent_peers"), events_);
        m.updatePeers(loadEvent(R"([{"id":"A"},{"id":"B"}])"));
        m.updateOnlineState(onlinesEvent("B", ""));
        // This is the stream's value before the bad event. It must be unchanged afterwards, which
        // shows that no listener was notified.
        const int before = m.changes.value();
        // The event's name decides which handler is called directly. Online rows go to
        // updateOnlineState and load rows go to updatePeers.
        if (event.value("name") == "callback_query_onlines")
            QVERIFY_EXCEPTION_THROWN(m.updateOnlineState(event), std::runtime_error);
        else
            QVERIFY_EXCEPTION_THROWN(m.updatePeers(event), std::runtime_error);
        QCOMPARE(ids(m), QStringLiteral("A- B+"));
        QCOMPARE(m.event(), UpdateEvent::online);
        QCOMPARE(m.changes.value(), before);
    }

    // After dispose, or after destruction, deliver() returns false for both event kinds, meaning
    // no handler is registered for them.
    void disposeUnregisters()
    {
        {
            Peers m(QStringLiteral("recent peer"), QStringLiteral("load_recent_peers"), events_);
            m.dispose();
            QVERIFY(!events_->deliver(loadEvent("")));
            QVERIFY(!events_->deliver(onlinesEvent("A", "")));
            m.dispose(); // twice: no harm
        }
        {
            Peers m(QStringLiteral("recent peer"), QStringLiteral("load_recent_peers"), events_);
        } // the destructor unregisters too
        QVERIFY(!events_->deliver(loadEvent("")));
        // Two models of different names both hear the online states.
        Peers a(QStringLiteral("a"), QStringLiteral("load_a"), events_);
        Peers b(QStringLiteral("b"), QStringLiteral("load_b"), events_);
        // Both loads are applied directly. Only the online report goes through the fake, and it
        // reaches both models because they both listen for it whatever their own names are.
        a.updatePeers(loadEvent(R"([{"id":"X"}])"));
        b.updatePeers(loadEvent(R"([{"id":"X"}])"));
        QVERIFY(events_->deliver(onlinesEvent("X", "")));
        QCOMPARE(ids(a), QStringLiteral("X+"));
        QCOMPARE(ids(b), QStringLiteral("X+"));
    }

    // Each tag has the form peer_{<option>}_<id>. An empty ID still yields the prefix with a
    // trailing underscore.
    void optionTags_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("alias") << PeerStringOption::tag("123456789") << "peer_{alias}_123456789";
        QTest::newRow("zoom cursor") << PeerBoolOption::tag("123456789") << "peer_{zoom-cursor}_123456789";
        QTest::newRow("empty ID") << PeerStringOption::tag("") << "peer_{alias}_";
    }

    void optionTags()
    {
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QCOMPARE(tag, expected);
    }

    // init registers a value under the tag built from the ID, with the value taken from the given
    // function. Finding an ID that was never initialised throws std::out_of_range.
    void optionsLiveInTheRegistryUnderTheirTag()
    {
        PeerStringOption::init("9", [] { return QStringLiteral("office"); });
        PeerBoolOption::init("9", [] { return true; });
        auto& registry = rx::SharedRegistry::instance();
        QCOMPARE(registry.find<PeerStringOption::Value>("peer_{alias}_9")->value(), QStringLiteral("office"));
        QVERIFY(registry.find<PeerBoolOption::Value>("peer_{zoom-cursor}_9")->value());
        QVERIFY_EXCEPTION_THROWN(PeerStringOption::find("8"), std::out_of_range);
    }

    // A second init for the same ID keeps the same object and only changes its value. An observer
    // subscribed in between therefore hears the new value.
    void boolReInitReachesOldObservers()
    {
        PeerBoolOption::init("5", [] { return false; });
        auto first = PeerBoolOption::find("5");
        QList<bool> heard;
        rx::Subscription<bool> sub(*first, [&](const bool& v) { heard << v; });
        PeerBoolOption::init("5", [] { return true; });
        QCOMPARE(PeerBoolOption::find("5").get(), first.get());
        // Only true was heard, so subscribing does not replay the current value false.
        QCOMPARE(heard, QList<bool> {true});
        // Removing an ID that was never registered neither throws nor touches the entry for "5".
        PeerBoolOption::remove("6"); // none registered: nothing happens
        QVERIFY(PeerBoolOption::find("5")->value());
    }

    // A tab label bound to the note name before a second init keeps
    // showing the current one.
    void stringReInitReachesOldObservers()
    {
        PeerStringOption::init("123456789", [] { return QStringLiteral("123456789"); });
        const auto label = PeerStringOption::find("123456789");
        QStringList heard;
        rx::Subscription<QString> sub(*label, [&](const QString& v) { heard << v; });
        // As with the boolean option, the object found before the second init is the one that now
        // holds the new text.
        PeerStringOption::init("123456789", [] { return QStringLiteral("办公室"); });
        QCOMPARE(PeerStringOption::find("123456789").get(), label.get());
        QCOMPARE(label->value(), QStringLiteral("办公室"));
        QCOMPARE(heard, QStringList {"办公室"});
    }

    // Rows show that the decimal text "1" and "3" are kept as indices. Empty text, letters, a
    // negative number, a value past the last of the four tabs, hex and a fraction all fall back to
    // 0.
    void storedTabIndex_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("abc") << "abc" << 0;
        QTest::newRow("-1") << "-1" << 0;
        QTest::newRow("4") << "4" << 0;
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("hex") << "0x2" << 0;
        QTest::newRow("fraction") << "2.5" << 0;
    }

    void storedTabIndex()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QCOMPARE(PeerTabModel(stored).tabIndex(), index);
    }

    // The stored "2" does not affect the titles. Shift presses are stored but are not reported
    // while multiple selection is off.
    void tabModelStart()
    {
        PeerTabModel m(QStringLiteral("2"));
        QCOMPARE(m.tabTitles(),
                 (QStringList {"Recent Sessions", "Favorites", "Discovered", "Address Book"}));
        QVERIFY(!m.multiSelecting());
        QVERIFY(!m.shiftHeld());
        int heard = 0;
        rx::Subscription<int> sub(m.changes, [&](const int&) { ++heard; });
        // Two identical presses test that setting the same state again does not notify either.
        m.setShiftDown(true);
        m.setShiftDown(true);
        QVERIFY(m.shiftHeld());
        QCOMPARE(heard, 0); // stored once, heard never without multiple selection
    }

    // reset() clears all four values. The peers stream notifies exactly once for the whole reset,
    // and subscribing to it produced no notification.
    void groupReset()
    {
        GroupModel g;
        QVERIFY(g.groupName.value().isEmpty());
        QVERIFY(g.users.value().empty());
        QVERIFY(g.peers.value().empty());
        g.groupName.set("team");
        g.groupId.set("7");
        g.users.update([](auto& l) { l.push_back({{"name", "bob"}}); });
        g.peers.update([](auto& l) { l.push_back(Peer::fromJson(object(R"({"id":"1"})"))); });
        int heard = 0;
        rx::Subscription<std::vector<Peer>> sub(g.peers, [&](const std::vector<Peer>&) { ++heard; });
        g.reset();
        QVERIFY(g.groupName.value().isEmpty());
        QVERIFY(g.groupId.value().isEmpty());
        QVERIFY(g.users.value().empty());
        QVERIFY(g.peers.value().empty());
        QCOMPARE(heard, 1);
    }

private:
    // This fake is replaced in every init(). The models share it through shared_ptr, so it lives
    // at least as long as any model in the test.
    std::shared_ptr<FakeCoreEvents> events_;
};

// The test runs with a core application only, with no GUI.
QTEST_GUILESS_MAIN(TestPeers)
#include "test_peers.moc"
