// A port-forward tab without widgets, over a recording core: the port
// fields' pattern, the peer record's list, add and remove with their
// refusals, and the listening banner.
#include "bridge_error.h"
#include "port_forward_core_port.h"
#include "port_forward_page_model.h"
#include "port_forward_table_model.h"

#include "await_task.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Keeps the forwards as a core would and records every call.
class FakeForwardCore : public PortForwardCorePort {
public:
    // One line of text per call, in call order; the add and banner tests compare the whole list or
    // a slice of it.
    QStringList calls;
    // Each entry is a three-element array of local port, remote host and remote port, the shape
    // mainGetPeer returns under port_forwards.
    QJsonArray forwards;
    // The next add fails with this message when set.
    QString refuseAdd;
    // mainGetPeer answers this instead of the record when set.
    std::optional<QString> record;

    // If record is set, it is returned as given. Otherwise the record is built from the current
    // forwards, so a refresh after an add or remove sees the change.
    QCoro::Task<QString> mainGetPeer(QString id) override
    {
        calls << "mainGetPeer " + id;
        if (record)
            co_return *record;
        co_return QString::fromUtf8(QJsonDocument(QJsonObject {{"id", id}, {"port_forwards", forwards}}).toJson());
    }
    QCoro::Task<> sessionAddPortForward(QUuid, int localPort, QString remoteHost, int remotePort) override
    {
        calls << QStringLiteral("add %1 %2 %3").arg(localPort).arg(remoteHost).arg(remotePort);
        if (!refuseAdd.isEmpty())
            throw BridgeError(QStringLiteral("IN_USE"), std::exchange(refuseAdd, QString()));
        forwards.append(QJsonArray {localPort, remoteHost, remotePort});
        co_return;
    }
    QCoro::Task<> sessionRemovePortForward(QUuid, int localPort) override
    {
        calls << QStringLiteral("remove %1").arg(localPort);
        // The loop walks backwards so that removeAt cannot skip the entry after a removed one.
        // Every entry with that local port is removed.
        for (int i = forwards.size() - 1; i >= 0; --i)
            if (forwards[i].toArray()[0].toInt() == localPort)
                forwards.removeAt(i);
        co_return;
    }
    QCoro::Task<> sessionNewRdp(QUuid) override
    {
        calls << "newRdp";
        co_return;
    }
};

} // namespace

// init builds a fresh core and model before each slot, for peer id "111", not RDP, with a
// session-id callback returning a null QUuid. fill sets the three entry fields through the model
// as typed text.
class TestPortForwardModel : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeForwardCore> core_;
    std::unique_ptr<PortForwardPageModel> model_;

    void fill(const QString& local, const QString& host, const QString& remote)
    {
        model_->localPortField.set(local);
        model_->remoteHostField.set(host);
        model_->remotePortField.set(remote);
    }

private slots:
    void init()
    {
        core_ = std::make_shared<FakeForwardCore>();
        // The id "111" reappears in the expected "mainGetPeer 111" calls.
        model_ = std::make_unique<PortForwardPageModel>("111", false, core_, [] { return QUuid(); });
    }

    void portField_data()
    {
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("kept");
        // filterPortEdit keeps an edit only if it is digits with no leading zero, at most five of
        // them, and at most 65535; anything else empties the field. 65529 stands but 65540 empties
        // at the same length, so the limit is the value, not the digit count. "0" alone stands.
        QTest::newRow("0 stands") << "0"
                                  << "0";
        QTest::newRow("65535 stands") << "65535"
                                      << "65535";
        QTest::newRow("65536 empties") << "65536"
                                       << "";
        QTest::newRow("a leading zero empties") << "01"
                                                << "";
        QTest::newRow("a sixth digit empties") << "655351"
                                               << "";
        QTest::newRow("a letter empties") << "80a"
                                          << "";
        QTest::newRow("65529 stands") << "65529"
                                      << "65529";
        QTest::newRow("65540 empties") << "65540"
                                       << "";
        QTest::newRow("a blank empties") << " 80"
                                         << "";
        QTest::newRow("a sign empties") << "-1"
                                        << "";
    }

    void portField()
    {
        QFETCH(QString, edited);
        QFETCH(QString, kept);
        QCOMPARE(PortForwardPageModel::filterPortEdit(edited), kept);
    }

    void peerRecord_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("forwards"); // -1: the table stays as it was
        // A record makes a table only if port_forwards is an array whose every element is an array
        // of integer, string, integer. Any other record keeps the old table and is marked -1.
        QTest::newRow("two forwards") << R"({"port_forwards":[[8080,"localhost",80],[2222,"10.0.0.2",22]]})" << 2;
        QTest::newRow("an empty list") << R"({"port_forwards":[]})" << 0;
        QTest::newRow("no list") << R"({"id":"111"})" << -1;
        QTest::newRow("a list of another kind") << R"({"port_forwards":{"8080":80}})" << -1;
        QTest::newRow("a port as text") << R"({"port_forwards":[["8080","localhost",80]]})" << -1;
        QTest::newRow("a fraction of a port") << R"({"port_forwards":[[8080.5,"localhost",80]]})" << -1;
        QTest::newRow("two elements") << R"({"port_forwards":[[8080,"localhost"]]})" << -1;
        QTest::newRow("one bad element among good") << R"({"port_forwards":[[1,"a",2],null]})" << -1;
        QTest::newRow("no JSON") << "garbage" << -1;
    }

    // What a refresh makes of the record; a table already shown stays when
    // the record cannot be read.
    void peerRecord()
    {
        QFETCH(QString, record);
        QFETCH(int, forwards);
        // A table is set before the refresh, so an unreadable record can be seen leaving it in
        // place.
        const std::vector<PortForward> before {{1, "localhost", 2}};
        model_->pfs.set(before);
        core_->record = record;
        testing::await(model_->refreshTunnelConfig());
        if (forwards < 0) {
            // forwardsOf must also refuse the record, matching what the refresh did.
            QVERIFY(!PortForwardPageModel::forwardsOf(record));
            QCOMPARE(model_->pfs.value(), before);
        } else {
            QCOMPARE(int(model_->pfs.value().size()), forwards);
        }
    }

    void add_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("call"); // "": the core is not asked
        QTest::addColumn<bool>("error");
        // An empty host becomes localhost and a host is trimmed. A blanks-only host or a missing
        // port does nothing and shows no error. A port of 0 or above 65535 shows portRangeMessage
        // without asking the core. The 70000 row goes in through set, bypassing the edit filter,
        // so it reaches add's own range check.
        QTest::newRow("an empty host is localhost") << "8080"
                                                    << ""
                                                    << "80"
                                                    << "add 8080 localhost 80" << false;
        QTest::newRow("the host is trimmed") << "8080"
                                             << "  10.0.0.2 "
                                             << "80"
                                             << "add 8080 10.0.0.2 80" << false;
        QTest::newRow("a host of blanks does nothing") << "8080"
                                                       << "   "
                                                       << "80"
                                                       << "" << false;
        QTest::newRow("no local port does nothing") << ""
                                                    << ""
                                                    << "80"
                                                    << "" << false;
        QTest::newRow("no remote port does nothing") << "8080"
                                                     << ""
                                                     << ""
                                                     << "" << false;
        QTest::newRow("local port 0 is refused") << "0"
                                                 << ""
                                                 << "80"
                                                 << "" << true;
        QTest::newRow("remote port 0 is refused") << "8080"
                                                  << ""
                                                  << "0"
                                                  << "" << true;
        QTest::newRow("a port above 65535 is refused") << "70000"
                                                       << ""
                                                       << "80"
                                                       << "" << true;
        QTest::newRow("65535 both ways") << "65535"
                                         << "h"
                                         << "65535"
                                         << "add 65535 h 65535" << false;
    }

    void add()
    {
        QFETCH(QString, local);
        QFETCH(QString, host);
        QFETCH(QString, remote);
        QFETCH(QString, call);
        QFETCH(bool, error);
        fill(local, host, remote);
        const bool took = testing::await(model_->add());
        // add returns true only when the core was asked and accepted.
        QCOMPARE(took, !call.isEmpty());
        if (call.isEmpty()) {
            QVERIFY(core_->calls.isEmpty());
            // The fields stay for the user to mend.
            QCOMPARE(model_->localPortField.value(), local);
            QCOMPARE(model_->remoteHostField.value(), host);
            QCOMPARE(model_->remotePortField.value(), remote);
            QCOMPARE(model_->error.value(), error ? PortForwardPageModel::portRangeMessage() : QString());
            return;
        }
        // Added, the fields emptied and the table loaded again.
        QCOMPARE(core_->calls, (QStringList {call, "mainGetPeer 111"}));
        QVERIFY(model_->localPortField.value().isEmpty() && model_->remoteHostField.value().isEmpty() && model_->remotePortField.value().isEmpty());
        QCOMPARE(int(model_->pfs.value().size()), 1);
        QVERIFY(model_->error.value().isEmpty());
    }

    // The core refuses (a port in use): its words are shown, the fields
    // kept, and the next add that works clears them.
    void refusalKeepsTheFields()
    {
        fill("8080", "", "80");
        core_->refuseAdd = "The local port 8080 is in use";
        // The refused add shows the core's own message, keeps the fields, and leaves the table
        // empty because the core appended nothing.
        QVERIFY(!testing::await(model_->add()));
        QCOMPARE(model_->error.value(), QString("The local port 8080 is in use"));
        QCOMPARE(model_->localPortField.value(), QString("8080"));
        QCOMPARE(model_->remotePortField.value(), QString("80"));
        QVERIFY(model_->pfs.value().empty());
        // The throw emptied refuseAdd, so this retry succeeds and clears both the error and the
        // fields.
        QVERIFY(testing::await(model_->add()));
        QVERIFY(model_->error.value().isEmpty());
        QVERIFY(model_->localPortField.value().isEmpty());
    }

    // A press that adds nothing leaves no earlier failure shown: it would
    // read as the answer to the fields now typed.
    void nothingToAddClearsAnEarlierFailure_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("remote");
        QTest::newRow("a host of blanks") << "8080"
                                          << "   "
                                          << "80";
        QTest::newRow("no local port") << ""
                                       << ""
                                       << "80";
    }

    void nothingToAddClearsAnEarlierFailure()
    {
        QFETCH(QString, local);
        QFETCH(QString, host);
        QFETCH(QString, remote);
        // First an add is refused so that an error is showing; then an add with nothing to do must
        // clear that error.
        fill("8080", "", "80");
        core_->refuseAdd = "The local port 8080 is in use";
        QVERIFY(!testing::await(model_->add()));
        QVERIFY(!model_->error.value().isEmpty());
        fill(local, host, remote);
        QVERIFY(!testing::await(model_->add()));
        QVERIFY(model_->error.value().isEmpty());
        // Only the first, refused add reached the core.
        QCOMPARE(core_->calls.filter("add").size(), 1);
    }

    // The table's item model follows a reload by rows: removing one of
    // 3,000 forwards removes that row only, and an index held on a later
    // row stays on its forward; adding one inserts one row.
    void tableModelRows()
    {
        // 3,000 forwards on local ports 10000 to 12999 are kept in both the model and the core, so
        // the reload after a remove returns the same list less one.
        std::vector<PortForward> many;
        for (int i = 0; i < 3000; ++i) {
            many.push_back({10000 + i, "h" + QString::number(i), 80});
            core_->forwards.append(QJsonArray {10000 + i, "h" + QString::number(i), 80});
        }
        model_->pfs.set(many);
        PortForwardTableModel table(*model_, QBrush(Qt::gray));
        QCOMPARE(table.rowCount(), 3000);
        // UnderlyingDataRole gives the port as an int, while the display role gives text, as the
        // "9000" check below shows.
        QCOMPARE(table.index(0, PortForwardTableModel::LocalPortColumn).data(PortForwardTableModel::UnderlyingDataRole).toInt(), 10000);
        QCOMPARE(table.index(1, PortForwardTableModel::RemoteHostColumn).data().toString(), QString("h1"));
        // The first, third, ... rows are shaded.
        QVERIFY(table.index(0, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(!table.index(1, 0).data(Qt::BackgroundRole).isValid());
        // A persistent index on row 2500, port 12500, shows whether rows are moved or the whole
        // model is reset.
        const QPersistentModelIndex later = table.index(2500, PortForwardTableModel::LocalPortColumn);
        QSignalSpy removed(&table, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&table, &QAbstractItemModel::modelReset);

        // Removing port 10007 removes row 7. That gives one rowsRemoved with first and last both
        // 7, and the held index moves to row 2499 while still reading 12500.
        testing::await(model_->remove(10007));
        QCOMPARE(table.rowCount(), 2999);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 7);
        QCOMPARE(removed.first().at(2).toInt(), 7);
        QCOMPARE(later.row(), 2499);
        QCOMPARE(later.data(PortForwardTableModel::UnderlyingDataRole).toInt(), 12500);
        // The shade moved with the positions after the removed row.
        QVERIFY(!table.index(7, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(table.index(8, 0).data(Qt::BackgroundRole).isValid());

        // The added forward lands at the end, row 2999. The reload must reach the view as one
        // insert and no reset.
        fill("9000", "", "90");
        QVERIFY(testing::await(model_->add()));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(table.rowCount(), 3000);
        QCOMPARE(table.index(2999, PortForwardTableModel::LocalPortColumn).data().toString(), QString("9000"));
        QCOMPARE(reset.count(), 0);
    }

    // No banner while the table is empty; the first add shows it, removing
    // the last forward hides it again. An RDP tab always shows it.
    void banner()
    {
        // The model starts with an empty table, so no banner shows.
        QVERIFY(!model_->bannerVisible());
        fill("8080", "", "80");
        QVERIFY(testing::await(model_->add()));
        QVERIFY(model_->bannerVisible());
        testing::await(model_->remove(8080));
        // mid(2) skips the add and its reload; the remove is followed by its own reload, which
        // empties the table.
        QCOMPARE(core_->calls.mid(2), (QStringList {"remove 8080", "mainGetPeer 111"}));
        QVERIFY(!model_->bannerVisible());

        // An RDP model for peer "222" shows the banner with an empty table, and newRdp reaches the
        // core.
        PortForwardPageModel rdp("222", true, core_, [] { return QUuid(); });
        QVERIFY(rdp.bannerVisible());
        testing::await(rdp.newRdp());
        QCOMPARE(core_->calls.last(), QString("newRdp"));
    }
};

QTEST_GUILESS_MAIN(TestPortForwardModel)
#include "test_port_forward_model.moc"
