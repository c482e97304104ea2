// The item models under the connection manager's lists: a chat message or
// a transfer report changes the rows it touches and no others, another
// conversation or client starts the list over, and Qt's model rules hold.
#include "chat_message_list_model.h"
#include "chat_model.h"
#include "cm_file_model.h"
#include "transfer_log_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

ChatMessage message(const QString& text, const ChatUser& author, const QDateTime& at)
{
    ChatMessage m;
    m.text = text;
    m.author = author;
    m.createdAt = at;
    return m;
}

QString job(int connId, int id, qint64 finished, qint64 total)
{
    return QStringLiteral("{\"connId\":%1,\"id\":%2,\"path\":\"/f%2\",\"finishedSize\":%3,\"totalSize\":%4,\"transferred\":%3}").arg(connId).arg(id).arg(finished).arg(total);
}

} // namespace

class TestCmListModels : public QObject {
    Q_OBJECT
private slots:
    void chatRows()
    {
        ChatModel chat(QUuid::createUuid(), {});
        ChatMessageListModel rows(&chat);
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const MessageKey a {QStringLiteral("A"), 5};
        const ChatUser peer {QStringLiteral("A"), QStringLiteral("a")};
        chat.changeCurrentKey(a);
        QCOMPARE(rows.rowCount(), 0);

        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        const QDateTime day1(QDate(2026, 1, 2), QTime(9, 5));
        chat.insertMessage(a, message(QStringLiteral("<b>first</b>"), peer, day1));
        chat.insertMessage(a, message(QStringLiteral("second"), chat.me, day1.addSecs(60)));
        chat.insertMessage(a, message(QStringLiteral("third"), ChatUser {QStringLiteral("  "), {}}, day1.addDays(1)));
        // Oldest first; each message one row at the end, no reset.
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.last().at(1).toInt(), 2);
        QCOMPARE(rows.rowCount(), 3);
        QCOMPARE(rows.index(0).data().toString(), QStringLiteral("<b>first</b>")); // raw, as written
        QCOMPARE(rows.index(0).data(ChatMessageListModel::UnderlyingDataRole).toDateTime(), day1);
        QCOMPARE(rows.index(0).data(ChatMessageListModel::OwnStyleRole).toBool(), false);
        QCOMPARE(rows.index(1).data(ChatMessageListModel::OwnStyleRole).toBool(), true);
        QCOMPARE(rows.index(2).data(ChatMessageListModel::OwnStyleRole).toBool(), true); // blank author
        QCOMPARE(rows.index(0).data(ChatMessageListModel::NewDayRole).toBool(), true);
        QCOMPARE(rows.index(1).data(ChatMessageListModel::NewDayRole).toBool(), false);
        QCOMPARE(rows.index(2).data(ChatMessageListModel::NewDayRole).toBool(), true);

        // A message of another conversation leaves these rows alone.
        const MessageKey b {QStringLiteral("B"), 6};
        chat.insertMessage(b, message(QStringLiteral("elsewhere"), peer, day1));
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(rows.rowCount(), 3);
        // The same device under a new connection id is the same conversation.
        chat.changeCurrentKey(MessageKey {QStringLiteral("A"), 9});
        QCOMPARE(reset.count(), 0);
        QCOMPARE(rows.rowCount(), 3);
        chat.changeCurrentKey(b);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.index(0).data().toString(), QStringLiteral("elsewhere"));
    }

    void clientModeCleared()
    {
        ChatModel chat(QUuid::createUuid(), {});
        ChatMessageListModel rows(&chat);
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const MessageKey out {QStringLiteral("P"), clientModeID};
        chat.changeCurrentKey(out);
        chat.insertMessage(out, message(QStringLiteral("hi"), chat.me, QDateTime::currentDateTime()));
        QCOMPARE(rows.rowCount(), 1);
        chat.resetClientMode();
        QCOMPARE(rows.rowCount(), 0);
    }

    void transferRows()
    {
        qint64 now = 0;
        CmFileModel log([&now] { return now; });
        TransferLogListModel rows(&log);
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy switched(&log, &CmFileModel::currentJobTableChanged);
        log.updateCurrentClientId(1);
        QVERIFY(switched.wait());
        QCOMPARE(rows.rowCount(), 0);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);

        log.onFileTransferLog(QStringLiteral("[%1,%2]").arg(job(1, 1, 10, 100), job(1, 2, 0, 50)));
        QCOMPARE(rows.rowCount(), 2);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(rows.index(0).data().toString(), QStringLiteral("/f1"));
        QCOMPARE(rows.index(1).data(TransferLogListModel::UnderlyingDataRole).toLongLong(), 50);
        QCOMPARE(rows.index(0).data(TransferLogListModel::StateRole).toInt(), int(JobState::inProgress));

        // A report on known jobs changes rows in place; a new job is appended.
        now = 1500;
        log.onFileTransferLog(job(1, 1, 100, 100));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rows.index(0).data(TransferLogListModel::StateRole).toInt(), int(JobState::done));
        log.onFileTransferLog(job(1, 3, 5, 100));
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(rows.rowCount(), 3);
        // Only the rows whose values changed are announced, with the roles
        // that did: a report repeating what is known announces nothing.
        changed.clear();
        log.onFileTransferLog(QStringLiteral("[%1,%2,%3]").arg(job(1, 1, 100, 100), job(1, 2, 0, 50), job(1, 3, 5, 100)));
        QCOMPARE(changed.count(), 0);
        log.onFileTransferLog(QStringLiteral("[%1,%2,%3]").arg(job(1, 1, 100, 100), job(1, 2, 0, 50), job(1, 3, 20, 100)));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 2);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 2);
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({TransferLogListModel::FinishedSizeRole}));
        // Two neighbours with the same change are one range; the state
        // and finished size of a job that ends are named together.
        changed.clear();
        log.onFileTransferLog(QStringLiteral("[%1,%2]").arg(job(1, 2, 50, 50), job(1, 3, 100, 100)));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 2);
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({TransferLogListModel::StateRole, TransferLogListModel::FinishedSizeRole}));
        QCOMPARE(rows.index(1).data(TransferLogListModel::StateRole).toInt(), int(JobState::done));
        // Another client's report does not reach this list.
        log.onFileTransferLog(job(2, 1, 5, 100));
        QCOMPARE(rows.rowCount(), 3);
        QCOMPARE(reset.count(), 0);

        // Another client's log replaces the rows.
        log.updateCurrentClientId(2);
        QTRY_COMPARE(reset.count(), 1);
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(rows.index(0).data(TransferLogListModel::FinishedSizeRole).toLongLong(), 5);
    }
};

QTEST_GUILESS_MAIN(TestCmListModels)
#include "test_cm_list_models.moc"
