// The chat page as a user sees it: its heights, the send button, bubbles
// and plain text.
#include "chat_model.h"
#include "chat_page.h"
#include "chat_view.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

ChatMessage message(const QString& text, const ChatUser& author, QDateTime at = QDateTime::currentDateTime())
{
    ChatMessage m;
    m.text = text;
    m.author = author;
    m.createdAt = at;
    return m;
}

QList<QLabel*> bubbles(QWidget* page)
{
    QList<QLabel*> out;
    for (QLabel* l : page->findChildren<QLabel*>()) {
        if (l->wordWrap())
            out << l;
    }
    return out;
}

} // namespace

class TestChatPage : public QObject {
    Q_OBJECT
private slots:
    void heights()
    {
        ChatModel model(QUuid::createUuid(), {});
        ChatPage page(490, &model);
        page.resize(400, 490);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.chatArea()->height(), 428);
        QCOMPARE(page.footer()->height(), 24);
    }

    void sendButtonOnlyWithText()
    {
        ChatModel model(QUuid::createUuid(), {});
        model.changeCurrentKey(MessageKey {QStringLiteral("A"), 5});
        ChatPage page(490, &model);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget* send = page.findChild<QWidget*>(QStringLiteral("chatSend"));
        QVERIFY(send);
        QVERIFY(!send->isVisible());
        page.view()->input()->setPlainText(QStringLiteral("   "));
        QVERIFY(send->isVisible()); // blanks count as text for the button
        QTest::mouseClick(send, Qt::LeftButton);
        QCOMPARE(page.view()->messageCount(), 0); // but nothing is sent
        QVERIFY(page.view()->input()->toPlainText().isEmpty());
        QVERIFY(!send->isVisible());
        // Enter in the input sends through the model's key rule.
        page.view()->input()->setFocus();
        QTest::keyClicks(page.view()->input(), QStringLiteral("hi"));
        QTest::keyClick(page.view()->input(), Qt::Key_Return);
        QCOMPARE(page.view()->messageCount(), 1);
        QVERIFY(page.view()->input()->toPlainText().isEmpty());
    }

    void bubblesArePlainAndSided()
    {
        ChatModel model(QUuid::createUuid(), {});
        const MessageKey key {QStringLiteral("A"), 5};
        model.changeCurrentKey(key);
        model.insertMessage(key, message(QStringLiteral("<b>not bold</b>"), ChatUser {QStringLiteral("A"), QStringLiteral("a")}, QDateTime(QDate(2026, 1, 2), QTime(9, 5))));
        model.insertMessage(key, message(QStringLiteral("mine"), model.me, QDateTime(QDate(2026, 1, 3), QTime(14, 30))));
        ChatPage page(490, &model);
        page.resize(400, 490);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const auto shown = bubbles(&page);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0]->textFormat(), Qt::PlainText);
        QCOMPARE(shown[0]->text(), QStringLiteral("<b>not bold</b>"));
        QVERIFY(shown[0]->styleSheet().contains("#F2F3F5"));
        QVERIFY(shown[1]->styleSheet().contains("#4C83F3")); // own message
        QVERIFY(shown[1]->width() <= int(page.view()->width() * 0.7));
        QStringList labels;
        for (QLabel* l : page.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY(labels.contains("9:05"));
        QVERIFY(labels.contains("14:30"));
        QVERIFY(labels.contains("2026-01-02")); // a date line between days
        QVERIFY(labels.contains("2026-01-03"));
        QVERIFY(labels.contains(QString::fromUtf8("本产品由")));
        QVERIFY(labels.contains(QString::fromUtf8("提供技术支持")));
    }

    void headerOutsideTheConnectionManager_data()
    {
        QTest::addColumn<bool>("connManager");
        QTest::addColumn<bool>("headerShown");
        QTest::newRow("remote window") << false << true;
        QTest::newRow("connection manager") << true << false;
    }

    void headerOutsideTheConnectionManager()
    {
        QFETCH(bool, connManager);
        QFETCH(bool, headerShown);
        ChatModel::Services s;
        s.peerUserName = [] { return QStringLiteral("Peer User"); };
        ChatModel model(QUuid::createUuid(), s);
        model.isConnManager = connManager;
        model.changeCurrentKey(MessageKey {QStringLiteral("P"), clientModeID});
        ChatPage page(400, &model);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        bool found = false;
        for (QLabel* l : page.findChildren<QLabel*>())
            found = found || (l->text() == QStringLiteral("Peer User") && l->isVisible());
        QCOMPARE(found, headerShown);
    }
};

QTEST_MAIN(TestChatPage)
#include "test_chat_page.moc"
