// The connection manager's client tabs as a list: an arrival inserts one
// row where its tab is, a client that leaves removes its row, a change of
// one client announces that row alone with the roles that changed, and
// Qt's model rules hold throughout.
#include "client_tab_list_model.h"
#include "fake_server_core.h"
#include "server_model.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds an arrival event whose "client" value is a compact JSON string of a full client record.
// Only the id, the authorized flag and the peer id vary; the name is "user" plus the id.
QVariantMap arrival(int id, bool authorized, const QString& peerId)
{
    const QJsonObject o {{"id", id}, {"authorized", authorized}, {"is_file_transfer", false}, {"port_forward", ""}, {"name", "user" + QString::number(id)}, {"peer_id", peerId}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", false}};
    return {{"client", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))}};
}

// "add 1 auth A", "add 2 wait B", "remove 1 true" (close), "remove 1 false"
// (ended, tab kept), "login 2" (accepted), "voice 1" (incoming call),
// "unread 1 3", "select 0".
void play(ServerModel& m, const QStringList& script)
{
    // Each line is split on single spaces, so every step must carry as many words as its verb
    // reads.
    for (const QString& line : script) {
        const QStringList w = line.split(QLatin1Char(' '));
        if (w[0] == QLatin1String("add")) {
            // Only the word "auth" makes the client authorized; "wait" or any other word makes it
            // wait for login.
            m.addConnection(arrival(w[1].toInt(), w[2] == QLatin1String("auth"), w[3]));
        } else if (w[0] == QLatin1String("remove")) {
            // Both the id and the close flag go over as the raw words of the step, for example "1"
            // and "true".
            m.onClientRemove({{"id", w[1]}, {"close", w[2]}});
        } else if (w[0] == QLatin1String("login")) {
            m.sendLoginResponse(m.clientById(w[1].toInt()), true);
        } else if (w[0] == QLatin1String("voice")) {
            // Rebuilds the client's arrival record with its current peer id, so that the
            // incoming-call flag set below is the only field that differs.
            QVariantMap event = arrival(w[1].toInt(), true, m.clientById(w[1].toInt())->peerId);
            QJsonObject o = QJsonDocument::fromJson(event.value("client").toString().toUtf8()).object();
            o[QStringLiteral("incoming_voice_call")] = true;
            event[QStringLiteral("client")] = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
            m.updateVoiceCallState(event);
        } else if (w[0] == QLatin1String("unread")) {
            m.clientById(w[1].toInt())->unreadChatCount.set(w[2].toInt());
        } else if (w[0] == QLatin1String("select")) {
            // The argument is a tab position, not a client id.
            m.tabController->jumpTo(w[1].toInt(), false);
        } else {
            // QFAIL records the failure and returns from play only.
            QFAIL(qPrintable("unknown step " + line));
        }
    }
}

// Gives the row order as client ids, for example "1,3" after client 2's row is closed.
QString idsOf(const ClientTabListModel& rows)
{
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << rows.index(i).data(ClientTabListModel::UnderlyingDataRole).toString();
    return out.join(QLatin1Char(','));
}

// Every signal of the list since the spies began, as "+1" (inserted row
// 1), "-0" (removed row 0), "~1:roles" (changed row 1) and "reset".
class Recorder {
public:
    // Connects without a context object, so the lambdas stay attached to the model for as long as
    // it lives.
    explicit Recorder(QAbstractItemModel* m)
    {
        // A range of rows logs one entry per row, so inserting rows 1 to 2 logs "+1" and then
        // "+2".
        QObject::connect(m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            for (int i = first; i <= last; ++i)
                log << QStringLiteral("+%1").arg(i);
        });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            for (int i = first; i <= last; ++i)
                log << QStringLiteral("-%1").arg(i);
        });
        // Roles are logged relative to Qt::UserRole, so Qt::UserRole + 8 logs "8". An empty roles
        // vector logs "~1:".
        QObject::connect(m, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, const QModelIndex& b, const QVector<int>& roles) {
            QStringList names;
            for (int r : roles)
                names << QString::number(r - Qt::UserRole);
            for (int i = a.row(); i <= b.row(); ++i)
                log << QStringLiteral("~%1:%2").arg(i).arg(names.join(QLatin1Char('/')));
        });
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { log << QStringLiteral("reset"); });
    }
    QStringList log;
};

} // namespace

class TestClientTabListModel : public QObject {
    Q_OBJECT
private slots:
    void changes_data()
    {
        // Role numbers in the log count from Qt::UserRole: 2 the type,
        // 3 authorised, 4 disconnected, 6 incoming call, 7 unread, 8 selected.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QStringList>("expected");
        // The "before" steps run before the list exists, so only the "steps" appear in the log.
        // Here adding client 2 moves the selection off row 0 (logged "~0:8") and then inserts row
        // 1, which arrives already selected, so no change is logged for it.
        QTest::newRow("an arrival is one row at the end, selected")
            << QStringList {"add 1 auth A"} << QStringList {"add 2 auth B"} << "1,2"
            << QStringList {"~0:8", "+1"};
        // The selected client stays selected while the row before it goes.
        QTest::newRow("a closed client's row alone goes")
            << QStringList {"add 1 auth A", "add 2 auth B", "add 3 auth C"} << QStringList {"remove 2 true"} << "1,3"
            << QStringList {"-1"};
        QTest::newRow("an ended connection keeps its row and says so")
            << QStringList {"add 1 auth A", "add 2 auth B"} << QStringList {"remove 1 false"} << "1,2"
            << QStringList {"~0:4"};
        QTest::newRow("an accepted login changes that row only")
            << QStringList {"add 1 auth A", "add 2 wait B", "add 3 auth C"} << QStringList {"login 2"} << "1,2,3"
            << QStringList {"~1:3"};
        QTest::newRow("an incoming voice call")
            << QStringList {"add 1 auth A", "add 2 auth B"} << QStringList {"voice 1"} << "1,2"
            << QStringList {"~0:6"};
        // Setting the same count twice logs once, so an unchanged value announces nothing.
        QTest::newRow("unread chat messages of one client")
            << QStringList {"add 1 auth A", "add 2 auth B"} << QStringList {"unread 2 3", "unread 2 3"} << "1,2"
            << QStringList {"~1:7"};
        // The last client added, row 2, was selected. Selecting row 0 announces both the old and
        // the new row.
        QTest::newRow("another tab selected: the two rows")
            << QStringList {"add 1 auth A", "add 2 auth B", "add 3 auth C"} << QStringList {"select 0"} << "1,2,3"
            << QStringList {"~0:8", "~2:8"};
        // Client 1 ends and keeps row 0. Client 3 then arrives with the same peer A. The selection
        // leaves row 1, the new row 2 is appended, and only then does the ended row 0 go, leaving
        // "2,3".
        QTest::newRow("a reconnect replaces the ended row")
            << QStringList {"add 1 auth A", "add 2 auth B", "remove 1 false"} << QStringList {"add 3 auth A"} << "2,3"
            << QStringList {"~1:8", "+2", "-0"};
        // A second waiting arrival of the same id adds no row and sends no signal.
        QTest::newRow("a repeated waiting arrival changes nothing")
            << QStringList {"add 1 wait A"} << QStringList {"add 1 wait A"} << "1"
            << QStringList {};
    }

    void changes()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, steps);
        QFETCH(QString, ids);
        QFETCH(QStringList, expected);
        ServerModel::Services s;
        s.core = std::make_shared<FakeServerCore>();
        ServerModel server(s, false);
        play(server, before);
        // Built after the "before" steps, so the list starts from the server model's state at that
        // point.
        ClientTabListModel rows(&server);
        // The tester checks every signal and every answer of the list against Qt's model rules,
        // and fails through QtTest.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        Recorder recorder(&rows);
        play(server, steps);
        QCOMPARE(idsOf(rows), ids);
        // Comparing joined strings shows the whole log on a mismatch.
        QCOMPARE(recorder.log.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
        // The rows show what the server model holds now.
        for (int i = 0; i < rows.rowCount(); ++i) {
            // Each row's id must name a client the server model still holds.
            const auto client = server.clientById(rows.index(i).data(ClientTabListModel::UnderlyingDataRole).toInt());
            QVERIFY(client);
            QCOMPARE(rows.index(i).data().toString(), client->name);
            QCOMPARE(rows.index(i).data(ClientTabListModel::PeerIdRole).toString(), client->peerId);
            QCOMPARE(rows.index(i).data(ClientTabListModel::AuthorizedRole).toBool(), client->authorized);
            QCOMPARE(rows.index(i).data(ClientTabListModel::UnreadChatRole).toInt(), client->unreadChatCount.value());
            // The selected role is true only at the tab controller's selected index.
            QCOMPARE(rows.index(i).data(ClientTabListModel::SelectedRole).toBool(), server.tabController->state.value().selected == i);
        }
    }

    // A reload of the core's list lists the same connections as new records:
    // the rows follow the new records, their unread counts too.
    void reloadKeepsRows()
    {
        auto core = std::make_shared<FakeServerCore>();
        ServerModel::Services s;
        s.core = core;
        ServerModel server(s, false);
        // Client 2 is waiting here, but the reloaded record below is authorized, so row 1 must
        // take the new value.
        play(server, {"add 1 auth A", "add 2 wait B"});
        ClientTabListModel rows(&server);
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString one = arrival(1, true, QStringLiteral("A")).value("client").toString();
        const QString two = arrival(2, true, QStringLiteral("B")).value("client").toString();
        // The fake core answers the reload with this JSON array of both records.
        core->clientsState = QStringLiteral("[%1,%2]").arg(one, two);
        bool done = false;
        // The coroutine lambda starts at once. QTRY_VERIFY then runs the event loop until the
        // reload has finished and set done, or until it times out.
        [](ServerModel& m, bool* d) -> QCoro::Task<> {
            co_await m.updateClientState();
            *d = true;
        }(server, &done);
        QTRY_VERIFY(done);
        QCOMPARE(idsOf(rows), QStringLiteral("1,2"));
        QCOMPARE(rows.index(1).data(ClientTabListModel::AuthorizedRole).toBool(), true);
        // The unread count is the new record's.
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        server.clientById(2)->unreadChatCount.set(5);
        // Exactly one dataChanged shows that the row follows the new record's counter, not the
        // replaced one.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rows.index(1).data(ClientTabListModel::UnreadChatRole).toInt(), 5);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestClientTabListModel)
#include "test_client_tab_list_model.moc"
