// The chat page as a user sees it: its heights, the send button, bubbles
// and plain text.
#include "chat_bubble_delegate.h"
#include "chat_message_list_model.h"
#include "chat_model.h"
#include "chat_page.h"
#include "chat_view.h"
#include "pressed_keys.h"

#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace {

// Sets only the text, author and creation time, leaving every other message field at its default;
// without a time argument it takes the clock at the call, so messages built in one loop get nearly
// equal times.
ChatMessage message(const QString& text, const ChatUser& author, QDateTime at = QDateTime::currentDateTime())
{
    ChatMessage m;
    m.text = text;
    m.author = author;
    m.createdAt = at;
    return m;
}

// The bubble of a shown row, in the list's viewport coordinates.
QRect bubbleOf(ChatView* view, int row)
{
    // The bubble geometry comes from the row's index, the width its item actually has and the list
    // font; it is relative to the item, so it is shifted by the item's top-left to compare it with
    // viewport edges.
    const QModelIndex index = view->listModel()->index(row);
    const QRect item = view->list()->visualRect(index);
    return ChatBubbleDelegate::geometry(index, item.width(), view->list()->font()).bubble.translated(item.topLeft());
}

// The row as shown is as high as its text laid out at the view's width.
bool heightRight(ChatView* view, int row)
{
    QListView* list = view->list();
    const QModelIndex index = view->listModel()->index(row);
    // The check uses the viewport width, not the item's own width, so a row whose kept height was
    // measured at an older width fails it.
    return list->visualRect(index).height() == ChatBubbleDelegate::geometry(index, list->viewport()->width(), list->font()).height;
}

// Shows the page 400 wide and 490 high; false when it is never exposed.
bool shown(QWidget& page)
{
    // The 490 height matches the height most tests pass to the ChatPage constructor.
    page.resize(400, 490);
    page.show();
    return QTest::qWaitForWindowExposed(&page);
}

// Lets a test decide whether left Shift counts as down, whatever the real keyboard does; tests set
// it just around a Shift+Return click and clear it after.
struct FakeKeys : PressedKeys {
    bool leftShift = false;
    bool isLeftShiftDown() const override { return leftShift; }
};

} // namespace

class TestChatPage : public QObject {
    Q_OBJECT
private slots:
    void heights()
    {
        ChatModel model(QUuid::createUuid(), {});
        ChatPage page(490, &model);
        QVERIFY(shown(page));
        // With the page 490 high, the chat area is expected to be 428 high and the footer 24.
        QCOMPARE(page.chatArea()->height(), 428);
        QCOMPARE(page.footer()->height(), 24);
    }

    void sendButtonOnlyWithText()
    {
        ChatModel model(QUuid::createUuid(), {});
        // A current key is set before the page is built, so the input has a conversation to send
        // into.
        model.changeCurrentKey(MessageKey {QStringLiteral("A"), 5});
        ChatPage page(490, &model);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget* send = page.findChild<QWidget*>(QStringLiteral("chatSend"));
        QVERIFY(send);
        // The button is hidden while the input is empty.
        QVERIFY(!send->isVisible());
        page.view()->input()->setPlainText(QStringLiteral("   "));
        QVERIFY(send->isVisible()); // blanks count as text for the button
        QTest::mouseClick(send, Qt::LeftButton);
        // Blank text makes the button visible, yet clicking it adds no message; it still clears
        // the input, which hides the button again.
        QCOMPARE(page.view()->messageCount(), 0); // but nothing is sent
        QVERIFY(page.view()->input()->toPlainText().isEmpty());
        QVERIFY(!send->isVisible());
        // Enter in the input sends through the model's key rule.
        page.view()->input()->setFocus();
        QTest::keyClicks(page.view()->input(), QStringLiteral("hi"));
        // Return without Shift sends: the count goes from zero to one and the input is emptied.
        QTest::keyClick(page.view()->input(), Qt::Key_Return);
        QCOMPARE(page.view()->messageCount(), 1);
        QVERIFY(page.view()->input()->toPlainText().isEmpty());
    }

    void bubblesArePlainAndSided()
    {
        ChatModel model(QUuid::createUuid(), {});
        const MessageKey key {QStringLiteral("A"), 5};
        model.changeCurrentKey(key);
        // The author's id matches the key's peer, not model.me, so this row is drawn on the other
        // side; its time is 9:05.
        model.insertMessage(key, message(QStringLiteral("<b>not bold</b>"), ChatUser {QStringLiteral("A"), QStringLiteral("a")}, QDateTime(QDate(2026, 1, 2), QTime(9, 5))));
        // Using model.me as the author is what makes OwnStyleRole true for this row.
        model.insertMessage(key, message(QStringLiteral("mine"), model.me, QDateTime(QDate(2026, 1, 3), QTime(14, 30))));
        ChatPage page(490, &model);
        QVERIFY(shown(page));
        ChatView* view = page.view();
        QCOMPARE(view->messageCount(), 2);
        const QModelIndex theirs = view->listModel()->index(0);
        const QModelIndex mine = view->listModel()->index(1);
        // Drawn from the raw text: no markup is read.
        QCOMPARE(theirs.data().toString(), QStringLiteral("<b>not bold</b>"));
        QVERIFY(!theirs.data(ChatMessageListModel::OwnStyleRole).toBool());
        QVERIFY(mine.data(ChatMessageListModel::OwnStyleRole).toBool());
        const int width = view->list()->viewport()->width();
        const QRect left = bubbleOf(view, 0);
        const QRect right = bubbleOf(view, 1);
        // Their bubble starts at the viewport's first column and the own bubble ends at its last,
        // width - 1; the own bubble is at most 70% of the width, so a 380-wide viewport allows
        // 266.
        QCOMPARE(left.left(), 0);
        QCOMPARE(right.right(), width - 1);
        QVERIFY(right.width() <= int(width * 0.7));
        // A date line above the first message of each day.
        QVERIFY(theirs.data(ChatMessageListModel::NewDayRole).toBool());
        QVERIFY(mine.data(ChatMessageListModel::NewDayRole).toBool());
        // "H:mm" gives the hour without a leading zero, so the time reads 9:05, not 09:05.
        QCOMPARE(theirs.data(ChatMessageListModel::CreatedAtRole).toDateTime().toString("H:mm"), QStringLiteral("9:05"));
        QStringList labels;
        // findChildren searches recursively by default, so labels nested anywhere under the page
        // are collected.
        for (QLabel* l : page.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY(labels.contains(QString::fromUtf8("本产品由")));
        QVERIFY(labels.contains(QString::fromUtf8("提供技术支持")));
    }

    void shortBubblesDoNotWrap_data()
    {
        // Each row gives a text and the number of lines its bubble should hold.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("a word") << "ok" << 1;
        QTest::newRow("a short sentence") << "see you at nine" << 1;
        QTest::newRow("two lines by hand") << "one\ntwo" << 2;
    }

    void shortBubblesDoNotWrap()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        ChatModel model(QUuid::createUuid(), {});
        const MessageKey key {QStringLiteral("A"), 5};
        model.changeCurrentKey(key);
        model.insertMessage(key, message(text, ChatUser {QStringLiteral("A"), {}}));
        ChatPage page(490, &model);
        QVERIFY(shown(page));
        const QRect bubble = bubbleOf(page.view(), 0);
        QFont font = page.view()->list()->font();
        // The expected line height is measured with the list font set to 14 pixels.
        font.setPixelSize(14);
        const int line = QFontMetrics(font).height();
        // Removing the top and bottom padding leaves the height taken by the text.
        const int textHeight = bubble.height() - 2 * ChatBubbleDelegate::paddingY;
        // The accepted range is from lines * line - 2 up to (lines + 1) * line - 2; with a
        // 17-pixel line and two lines, 32 <= textHeight < 49, so one extra wrapped line fails.
        QVERIFY2(textHeight >= lines * line - 2 && textHeight < (lines + 1) * line - 2, qPrintable(QString::number(textHeight)));
        // As wide as the longest line needs, with its padding on both sides.
        int widest = 0;
        // Lines split on '\n' are measured one by one; the bubble must fit the widest.
        for (const QString& l : text.split('\n'))
            widest = std::max(widest, QFontMetrics(font).horizontalAdvance(l));
        // Two pixels of tolerance over the widest line plus the padding on both sides.
        QVERIFY(bubble.width() <= widest + 2 * ChatBubbleDelegate::paddingX + 2);
    }

    // The view keeps each row's height between layouts; every change that
    // can make a height wrong must measure the row again.
    void rowHeightsFollowChanges_data()
    {
        // Each row names the change applied after the first layout is found right.
        QTest::addColumn<QString>("change");
        QTest::newRow("another conversation") << "switch";
        QTest::newRow("a narrower view") << "narrow";
        QTest::newRow("a message added") << "append";
        QTest::newRow("there and back") << "back";
    }

    void rowHeightsFollowChanges()
    {
        QFETCH(QString, change);
        ChatModel model(QUuid::createUuid(), {});
        const MessageKey a {QStringLiteral("A"), 5};
        const MessageKey b {QStringLiteral("B"), 6};
        const ChatUser peerA {a.peerId, {}};
        const ChatUser peerB {b.peerId, {}};
        // The text is long enough to wrap over several lines at the page width.
        const QString longText = QStringLiteral("a longer line of text that wraps over several lines of the bubble at this width, and then some more words");
        const QDateTime at = QDateTime::currentDateTime();
        // B's messages go in before the switch to A, long first, while A has its short message
        // first; switching to B turns row 0 from one line into many.
        model.insertMessage(b, message(longText, peerB, at));
        model.insertMessage(b, message(QStringLiteral("short"), peerB, at.addSecs(1)));
        model.changeCurrentKey(a);
        model.insertMessage(a, message(QStringLiteral("hi"), peerA, at));
        model.insertMessage(a, message(longText, peerA, at.addSecs(1)));
        ChatPage page(490, &model);
        QVERIFY(shown(page));
        ChatView* view = page.view();
        // Every row must match its laid-out height, and the list must not be empty, so an empty
        // view cannot pass.
        const auto heightsRight = [&] {
            for (int row = 0; row < view->messageCount(); ++row) {
                if (!heightRight(view, row))
                    return false;
            }
            return view->messageCount() > 0;
        };
        // QTRY_VERIFY polls until the condition holds or its timeout ends, giving the layout time
        // to settle.
        QTRY_VERIFY(heightsRight());
        if (change == QLatin1String("switch")) {
            // Row 0 was one line and is now the long one.
            model.changeCurrentKey(b);
        } else if (change == QLatin1String("narrow")) {
            // A narrower page makes the long text wrap into more lines, so the kept heights are
            // too small until measured again.
            page.resize(250, 490);
        } else if (change == QLatin1String("append")) {
            model.insertMessage(a, message(longText, peerA, at.addSecs(2)));
            // The third row must be there before the heights are checked.
            QTRY_COMPARE(view->messageCount(), 3);
        } else {
            // Going to B and back to A checks that heights measured for B's rows are not kept for
            // A's.
            model.changeCurrentKey(b);
            QTRY_VERIFY(heightsRight());
            model.changeCurrentKey(a);
        }
        QTRY_VERIFY(heightsRight());
    }

    void newestMessageStaysInView()
    {
        ChatModel model(QUuid::createUuid(), {});
        const MessageKey key {QStringLiteral("A"), 5};
        model.changeCurrentKey(key);
        ChatPage page(490, &model);
        QVERIFY(shown(page));
        ChatView* view = page.view();
        QListView* list = view->list();
        const ChatUser peer {QStringLiteral("A"), {}};
        const auto newestShown = [&] {
            const QModelIndex last = view->listModel()->index(view->messageCount() - 1);
            // The newest row counts as shown if any part of it overlaps the viewport.
            return list->viewport()->rect().intersects(list->visualRect(last));
        };
        // 350 rows are far taller than the viewport, so the list has to scroll to keep the newest
        // in view.
        for (int i = 0; i < 350; ++i)
            model.insertMessage(key, message(QStringLiteral("message %1").arg(i), peer));
        QCOMPARE(view->messageCount(), 350);
        QTRY_VERIFY(newestShown());
        // Scrolled back, the user keeps the place while messages come...
        list->verticalScrollBar()->setValue(0);
        const QModelIndex top = list->indexAt(QPoint(5, 5));
        model.insertMessage(key, message(QStringLiteral("later"), peer));
        QCOMPARE(list->indexAt(QPoint(5, 5)), top);
        QVERIFY(!newestShown());
        // ... and an own message brings the list down to it.
        view->input()->setFocus();
        QTest::keyClicks(view->input(), QStringLiteral("mine"));
        QTest::keyClick(view->input(), Qt::Key_Return);
        // 350 earlier messages, "later" and the own "mine" make 352.
        QCOMPARE(view->messageCount(), 352);
        QTRY_VERIFY(newestShown());
    }

    // Long messages are placed by an estimate until they come into view;
    // the rows in view then have their laid-out heights, at the bottom
    // where the newest stays in view and wherever the user scrolls.
    void longMessagesTakeTheirHeightsInView_data()
    {
        QTest::addColumn<QString>("text");
        // Each text is longer than kLaidOutAtOnce, as checked below: 4500, 4000 and 3600
        // characters.
        QTest::newRow("latin words") << QStringLiteral("word ").repeated(900);
        QTest::newRow("ideographs") << QString::fromUtf8("中文文字").repeated(1000);
        QTest::newRow("lines of a few words") << QStringLiteral("a few words\n").repeated(300);
    }

    void longMessagesTakeTheirHeightsInView()
    {
        QFETCH(QString, text);
        QVERIFY(text.size() > ChatBubbleDelegate::kLaidOutAtOnce);
        ChatModel model(QUuid::createUuid(), {});
        const MessageKey key {QStringLiteral("A"), 5};
        model.changeCurrentKey(key);
        const ChatUser peer {key.peerId, {}};
        const QDateTime at = QDateTime::currentDateTime();
        for (int i = 0; i < 12; ++i)
            model.insertMessage(key, message(i % 3 != 2 ? QStringLiteral("short %1").arg(i) : QString::number(i) + text, peer, at.addSecs(i)));
        ChatPage page(490, &model);
        QVERIFY(shown(page));
        ChatView* view = page.view();
        QListView* list = view->list();
        const auto inViewRight = [&] {
            int seen = 0;
            for (int row = 0; row < view->messageCount(); ++row) {
                // Rows wholly outside the viewport are skipped; they may still be placed by the
                // estimate.
                if (!list->viewport()->rect().intersects(list->visualRect(view->listModel()->index(row))))
                    continue;
                ++seen;
                if (!heightRight(view, row))
                    return false;
            }
            // At least one row in view must have been checked.
            return seen > 0;
        };
        // The newest message ends in view: the list is down at its end.
        const auto newestShown = [&] {
            const QRect newest = list->visualRect(view->listModel()->index(view->messageCount() - 1));
            // The newest row's bottom lies inside the viewport, from 0 up to height - 1.
            return newest.bottom() < list->viewport()->height() && newest.bottom() >= 0;
        };
        QTRY_VERIFY(inViewRight() && newestShown());
        // Only the lines in view are drawn, and all of them: the text reaches
        // the bottom of the newest bubble (its last line drawn).
        const int last = view->messageCount() - 1;
        const QRect bubble = bubbleOf(view, last);
        // The viewport is grabbed as an image to find where the text ink actually ends.
        const QImage shot = list->viewport()->grab().toImage();
        const int lineHeight = QFontMetrics(list->font()).lineSpacing();
        int lowestInk = -1;
        // Scans upward from the bubble's bottom, clamped to the image and to 0, and stops at the
        // first row with ink.
        for (int y = std::min(bubble.bottom(), shot.height() - 1); y >= std::max(bubble.top(), 0) && lowestInk < 0; --y) {
            // Only columns inside the horizontal padding are read, so the bubble's edge is not
            // taken for text.
            for (int x = bubble.left() + ChatBubbleDelegate::paddingX; x < bubble.right() - ChatBubbleDelegate::paddingX; ++x) {
                // Pixels with a gray level under 160 count as ink.
                if (qGray(shot.pixel(x, y)) < 160) {
                    lowestInk = y;
                    break;
                }
            }
        }
        QVERIFY(lowestInk >= 0);
        // The gap from the bubble's bottom to its lowest ink must stay under paddingY plus two
        // line spacings; a larger gap means the last lines were not drawn.
        QVERIFY2(bubble.bottom() - lowestInk < ChatBubbleDelegate::paddingY + 2 * lineHeight, qPrintable(QString::number(bubble.bottom() - lowestInk)));
        list->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(inViewRight());
        // Halfway down the scroll range brings rows from the middle of the list into view.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        QTRY_VERIFY(inViewRight());
        // A narrower view lays out again what it shows.
        page.resize(260, 490);
        list->scrollToBottom();
        QTRY_VERIFY(inViewRight() && newestShown());
    }

    void inputGrowsWithLines()
    {
        // The shared pointer goes into the services, so the test can still change the Shift state
        // the model reads.
        auto keys = std::make_shared<FakeKeys>();
        ChatModel::Services s;
        s.keys = keys;
        ChatModel model(QUuid::createUuid(), s);
        model.changeCurrentKey(MessageKey {QStringLiteral("A"), 5});
        ChatPage page(490, &model);
        QVERIFY(shown(page));
        QPlainTextEdit* input = page.view()->input();
        input->setFocus();
        const int oneLine = input->height();
        QTest::keyClicks(input, QStringLiteral("first"));
        // Shift is set both in the fake keys and on the key event; together they make Return
        // insert a line break rather than send.
        keys->leftShift = true;
        QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
        keys->leftShift = false;
        QTest::keyClicks(input, QStringLiteral("second"));
        QTRY_COMPARE(page.view()->inputLines(), 2);
        QVERIFY(input->height() > oneLine);
        // Sent with the line break, and the input is one line again.
        QTest::keyClick(input, Qt::Key_Return);
        // The sent message is the only one in the conversation, with its line break kept as '\n'.
        QCOMPARE(model.messages(model.currentKey)->chatMessages.front().text, QStringLiteral("first\nsecond"));
        QTRY_COMPARE(page.view()->inputLines(), 1);
        QCOMPARE(input->height(), oneLine);
        // Never more than five lines high.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClicks(input, QStringLiteral("x"));
            keys->leftShift = true;
            QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
            keys->leftShift = false;
        }
        QTRY_COMPARE(page.view()->inputLines(), 5);
    }

    void headerOutsideTheConnectionManager_data()
    {
        QTest::addColumn<bool>("connManager");
        QTest::addColumn<bool>("headerShown");
        // Each row gives whether the page is in the connection manager and whether the peer's name
        // should show.
        QTest::newRow("remote window") << false << true;
        QTest::newRow("connection manager") << true << false;
    }

    void headerOutsideTheConnectionManager()
    {
        QFETCH(bool, connManager);
        QFETCH(bool, headerShown);
        ChatModel::Services s;
        // The header shows the name this service returns.
        s.peerUserName = [] { return QStringLiteral("Peer User"); };
        ChatModel model(QUuid::createUuid(), s);
        model.isConnManager = connManager;
        model.changeCurrentKey(MessageKey {QStringLiteral("P"), clientModeID});
        // This page is built 400 high, not 490.
        ChatPage page(400, &model);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        bool found = false;
        for (QLabel* l : page.findChildren<QLabel*>())
            found = found || (l->text() == QStringLiteral("Peer User") && l->isVisible());
        QCOMPARE(found, headerShown);
    }
};

// QTEST_MAIN supplies main, creating the application and running every private slot; the moc
// include lets Q_OBJECT work in a .cpp file.
QTEST_MAIN(TestChatPage)
#include "test_chat_page.moc"
