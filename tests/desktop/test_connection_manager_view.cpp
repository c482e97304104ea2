// The connection-manager window's views over recording fakes: what a user
// sees for each client and the pointer keeping the window up.
#include "chat_message_list_model.h"
#include "chat_model.h"
#include "chat_page.h"
#include "chat_view.h"
#include "cm_file_model.h"
#include "connection_card.h"
#include "connection_manager.h"
#include "connection_manager_state.h"
#include "desktop_tab.h"
#include "desktop_tab_item.h"
#include "eliding_label.h"
#include "file_transfer_log_page.h"
#include "outside_text.h"
#include "platform_ffi_access.h"
#include "server_model.h"
#include "transfer_log_list_model.h"
#include "unread_badge.h"

#include "await_task.h"
#include "cm_window_fixture.h"

#include "../models/fake_server_core.h"
#include "../windows/fakes.h"
#include "windows_runtime.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

// Builds a client arrival the way the server takes it: a map whose single "client" key holds the
// client's fields as compact JSON text. Only the id, authorisation, file-transfer flag, name and
// peer id vary; the permissions are all on and the recording, disconnect and call flags all off.
// The default name carries markup so that tests can check it is shown literally.
QVariantMap arrival(int id, bool authorized, bool fileTransfer = false, const QString& name = QStringLiteral("<b>user</b>"), QString peerId = {})
{
    // An empty peer id becomes "P" plus the id (id 4 gives "P4"), so clients get distinct peers
    // unless a test passes one on purpose, as the reconnect and ended-id cases do.
    if (peerId.isEmpty())
        peerId = "P" + QString::number(id);
    const QJsonObject o {{"id", id}, {"authorized", authorized}, {"is_file_transfer", fileTransfer}, {"port_forward", ""}, {"name", name}, {"peer_id", peerId}, {"keyboard", true}, {"clipboard", true}, {"audio", true}, {"file", true}, {"restart", true}, {"recording", false}, {"disconnected", false}, {"from_switch", false}, {"in_voice_call", false}, {"incoming_voice_call", false}};
    // The JSON object is serialised before it is stored, so the value is a string, e.g. {"client":
    // "{\"id\":1,\"authorized\":false,...}"}, and not a nested map.
    return {{"client", QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))}};
}

// Adds lookups and a tiny step language on top of the shared window fixture, whose view, server,
// core, chat, files, state, timers and window members the tests drive directly.
struct Fixture : testing::CmWindowFixture {
    // Reports the visible widgets whose object names are in the fixed list. The order follows that
    // list, not the layout, so the expected lists in cards_data must keep the same order.
    QStringList visibleButtons() const
    {
        QStringList out;
        for (const char* name : {"Accept and Elevate", "Accept", "Cancel", "Elevate", "Disconnect", "Close", "聊天", "键盘鼠标权限", "复制/粘贴", "关闭远程"}) {
            // A name is added once for each visible widget that carries it, so two visible cards
            // with the same button would list that name twice.
            for (QWidget* w : view->findChildren<QWidget*>(QString::fromUtf8(name))) {
                // isVisible is false when any ancestor is hidden, so the buttons of a card on an
                // unselected tab do not count.
                if (w->isVisible())
                    out << QString::fromUtf8(name);
            }
        }
        return out;
    }

    ConnectionCard* card(int id) const
    {
        // Looks the widget up under the id's decimal string; the cast yields null when there is no
        // widget for that key or it is not a ConnectionCard.
        return qobject_cast<ConnectionCard*>(server.tabController->widget(QString::number(id)));
    }

    // "add 4" (authorised, peer P4), "add 4 P1" (peer P1), "wait 4" (not
    // authorised yet), "remove 2 true" (closed) or "remove 2 false" (ended,
    // listed), "login 3" (accepted), "unread 2 5".
    void play(const QStringList& steps)
    {
        for (const QString& line : steps) {
            // value() returns an empty string past the end, so "add 4" passes an empty peer id and
            // arrival falls back to "P4".
            const QStringList w = line.split(QLatin1Char(' '));
            const int id = w.value(1).toInt();
            // "add" and "wait" differ only in the authorised flag. The name is "user" plus the id
            // word, which is what stripFollowsTheClients expects each tab label to read.
            if (w[0] == QLatin1String("add") || w[0] == QLatin1String("wait"))
                server.addConnection(arrival(id, w[0] == QLatin1String("add"), false, "user" + w[1], w.value(2)));
            else if (w[0] == QLatin1String("remove"))
                server.onClientRemove({{"id", w[1]}, {"close", w[2]}});
            else if (w[0] == QLatin1String("login"))
                server.sendLoginResponse(server.clientById(id), true);
            else if (w[0] == QLatin1String("unread"))
                server.clientById(id)->unreadChatCount.set(w[2].toInt());
            else
                QFAIL(qPrintable("unknown step " + line));
        }
    }

    // The strip's tab items by key.
    QHash<QString, QPointer<DesktopTabItem>> tabItems() const
    {
        // QPointer values become null when an item is deleted, so a snapshot taken before some
        // steps can later tell kept items from dropped ones.
        QHash<QString, QPointer<DesktopTabItem>> out;
        for (DesktopTabItem* item : view->tabs()->tabItems())
            out.insert(item->key(), item);
        return out;
    }

    // Keys in the strip's own order, which the tests compare against the expected order after each
    // change.
    QStringList tabKeys() const
    {
        QStringList out;
        for (DesktopTabItem* item : view->tabs()->tabItems())
            out << item->key();
        return out;
    }

    // Builds the JSON array text the file model takes for one connection's log: job ids 1 to jobs,
    // each with a path built from its id, a total of 1000000, and finishedSize and transferred
    // both set to finished. transferReport(1, 3, 10) gives three records for connection 1, each 10
    // bytes in.
    QString transferReport(int connId, int jobs, qint64 finished) const
    {
        QStringList records;
        for (int id = 1; id <= jobs; ++id)
            records << QStringLiteral("{\"connId\":%1,\"id\":%2,\"path\":\"/data/file-%2.bin\",\"finishedSize\":%3,\"totalSize\":1000000,\"transferred\":%3}").arg(connId).arg(id).arg(finished);
        // With jobs at 0 the join is empty and the report is "[]".
        return "[" + records.join(',') + "]";
    }
};

} // namespace

// Runs the private slots in declaration order. The temporary directory lives as long as the test
// object, so the state directory pointed at it stays valid for every test.
class TestConnectionManagerView : public QObject {
    Q_OBJECT
    QTemporaryDir state_;

private slots:
    // The views translate their labels through the core.
    void initTestCase()
    {
        // Stops the whole run if the temporary directory could not be created, since the
        // environment variable below would then point at nothing.
        QVERIFY(state_.isValid());
        // Set before the init call below, so that call can see it.
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(state_.path()));
        // await blocks until init's task finishes; the binding check then confirms the views have
        // a core to translate their labels through.
        testing::await(platformFFI().init(QStringLiteral("cm")));
        QVERIFY(platformFFI().ffiBind.isBound());
        // The tab bar asks the window about its state a while after it came.
        windowServices().mainWindow = std::make_shared<FakeMainWindow>();
    }

    // With no clients a visible label reads "Waiting"; the first arrival, even one not yet
    // authorised, brings up the tab strip.
    void waitingUntilAClientComes()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        bool waiting = false;
        for (QLabel* l : f.view->findChildren<QLabel*>())
            waiting = waiting || (l->text() == QStringLiteral("Waiting") && l->isVisible());
        QVERIFY(waiting);
        f.server.addConnection(arrival(1, false));
        // QTRY_VERIFY keeps processing events until the condition holds or its timeout runs out,
        // since the strip may appear only on a later event pass.
        QTRY_VERIFY(f.view->tabs()->isVisible());
    }

    void cards_data()
    {
        // Each row gives the approval mode, the client's flags, whether elevation is offered, and
        // the button names expected in visibleButtons order.
        QTest::addColumn<QString>("approveMode");
        QTest::addColumn<bool>("authorized");
        QTest::addColumn<bool>("fileTransfer");
        QTest::addColumn<bool>("elevation");
        QTest::addColumn<QStringList>("buttons");
        // An unauthorised request with no approval mode offers Accept and Cancel along with the
        // three permission buttons.
        QTest::newRow("request") << "" << false << false << false << QStringList {"Accept", "Cancel", "键盘鼠标权限", "复制/粘贴", "关闭远程"};
        // In "password" mode the card drops Accept and keeps Cancel.
        QTest::newRow("request, password approval") << "password" << false << false << false << QStringList {"Cancel", "键盘鼠标权限", "复制/粘贴", "关闭远程"};
        // Offering elevation adds "Accept and Elevate" ahead of Accept.
        QTest::newRow("request, elevation offered") << "" << false << false << true << QStringList {"Accept and Elevate", "Accept", "Cancel", "键盘鼠标权限", "复制/粘贴", "关闭远程"};
        // Once authorised, Disconnect takes the place of Accept and Cancel, and the chat button
        // appears.
        QTest::newRow("connected") << "" << true << false << false << QStringList {"Disconnect", "聊天", "键盘鼠标权限", "复制/粘贴", "关闭远程"};
        QTest::newRow("connected, elevation offered") << "" << true << false << true << QStringList {"Elevate", "Disconnect", "聊天", "键盘鼠标权限", "复制/粘贴", "关闭远程"};
        // A file-transfer client shows Disconnect alone, with no permission buttons.
        QTest::newRow("file transfer: no board") << "" << true << true << false << QStringList {"Disconnect"};
        // Even with elevation offered, a file-transfer client gets no Elevate button.
        QTest::newRow("file transfer: no elevation") << "" << true << true << true << QStringList {"Disconnect"};
    }

    void cards()
    {
        QFETCH(QString, approveMode);
        QFETCH(bool, authorized);
        QFETCH(bool, fileTransfer);
        QFETCH(bool, elevation);
        QFETCH(QStringList, buttons);
        Fixture f;
        // The mode and both elevation switches are set before the arrival, so the card is built
        // from them rather than updated afterwards.
        f.server.approveMode = approveMode;
        f.core->canElevate = elevation;
        f.server.setShowElevation(elevation);
        f.server.addConnection(arrival(1, authorized, fileTransfer));
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // Polled, because the card may lay out its buttons only after the window has processed
        // events.
        QTRY_COMPARE(f.visibleButtons(), buttons);
        // The name comes from the other side: shown as it is, not as markup.
        bool plain = false;
        for (QLabel* l : f.view->findChildren<QLabel*>())
            plain = plain || (l->text().contains("<b>user</b>") && l->textFormat() == Qt::PlainText);
        QVERIFY(plain);
    }

    // Cancelling the pending hide timer with pointer movement keeps the window from being
    // minimised later.
    void pointerKeepsTheWindowUp()
    {
        Fixture f;
        // A 300-unit delay on the fake timers, which advance only when the test calls advance().
        f.server.setCmHiddenDelay(300);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.server.addConnection(arrival(1, true));
        // An arrival arms the hide timer at once.
        QVERIFY(f.server.cmHiddenTimerPending());
        QTRY_VERIFY(f.view->tabs()->isVisible());
        // One unit short of the delay, so the timer has not fired yet when the pointer moves.
        f.timers->advance(299);
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers synchronously, so the timer state can be checked on the very next
        // line.
        QApplication::sendEvent(f.view->tabs(), &move);
        QVERIFY(!f.server.cmHiddenTimerPending());
        // Far past the delay; had the timer survived, the fake window would have recorded a
        // minimize call.
        f.timers->advance(5000);
        QVERIFY(!f.window->calls.contains("minimize"));
    }

    // Widgets are held through QPointer, so any deletion along the way makes them null and fails
    // the checks that follow.
    void cardKeepsItsButtons()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.server.addConnection(arrival(1, false));
        ConnectionCard* card = f.card(1);
        QVERIFY(card);
        QPointer<QWidget> accept = card->button("Accept");
        QPointer<QWidget> keyboard = card->button("键盘鼠标权限");
        QVERIFY(accept && keyboard);
        QTRY_VERIFY(accept->isVisible());
        // Accepted: the same card shows other buttons of its own.
        f.server.sendLoginResponse(f.server.clientById(1), true);
        // The Disconnect button is looked up on the same card object after the login response.
        QPointer<QWidget> disconnect = card->button("Disconnect");
        QVERIFY(accept && disconnect && keyboard);
        // Accept is already hidden without polling, while Disconnect showing may take an event
        // pass.
        QVERIFY(!accept->isVisible());
        QTRY_VERIFY(disconnect->isVisible());
        // Many changes later (arrivals, a voice call, the keyboard switch)
        // the buttons are still the same widgets and still work.
        for (int id = 2; id <= 20; ++id)
            f.server.addConnection(arrival(id, true));
        // Presses the button through the state object and waits for the press to finish.
        testing::await(f.state->press(f.server.clientById(1), QStringLiteral("键盘鼠标权限")));
        // Nineteen arrivals and a press later, the tab controller still returns the very same
        // card.
        QCOMPARE(f.card(1), card);
        QVERIFY(accept && disconnect && keyboard);
        // Later arrivals can select their own tabs, so client 1 is chosen again before its button
        // is clicked.
        f.server.jumpTo(1);
        QTRY_VERIFY(disconnect->isVisible());
        // Cleared so that the following check sees only calls made by this click.
        f.core->calls.clear();
        QTest::mouseClick(disconnect, Qt::LeftButton);
        // The fake core records each call as its name followed by its arguments, here the
        // connection id.
        QTRY_VERIFY(f.core->calls.contains("cmCloseConnection 1"));
    }

    void clientThatLeftBeforeItWasLetIn()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.server.addConnection(arrival(1, false));
        // Only the first two names are compared, which leaves the permission buttons that follow
        // out of it.
        QTRY_COMPARE(f.visibleButtons().mid(0, 2), (QStringList {"Accept", "Cancel"}));
        // close "false" ends the connection but keeps the client listed, so its card remains.
        f.server.onClientRemove({{"id", "1"}, {"close", "false"}});
        // An ended client's card shows Close alone.
        QTRY_COMPARE(f.visibleButtons(), QStringList {"Close"});
        // The card also shows a marker widget for a client that left.
        QWidget* left = f.card(1)->findChild<QWidget*>("cmClientLeft");
        QVERIFY(left && left->isVisible());
    }

    void tabsKeepTheirItems()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.server.addConnection(arrival(1, true));
        QTRY_COMPARE(f.view->tabs()->tabItems().size(), 1);
        QPointer<DesktopTabItem> first = f.view->tabs()->tabItems().front();
        f.server.addConnection(arrival(2, true));
        f.server.addConnection(arrival(3, true));
        // close "true" removes client 2 and its tab.
        f.server.onClientRemove({{"id", "2"}, {"close", "true"}});
        // Listeners are notified and pending events run before the checks, so the strip has
        // finished rebuilding.
        f.server.notifyListeners();
        QCoreApplication::processEvents();
        QVERIFY(first);
        QCOMPARE(f.view->tabs()->tabItems().size(), 2);
        // The first tab is the same object, not a rebuilt copy.
        QCOMPARE(f.view->tabs()->tabItems().front(), first.data());
        QCOMPARE(f.view->tabs()->tabItems().back()->key(), QStringLiteral("3"));
        // Client 3's item moves from index 2 to 1 once client 2's tab is gone.
        QCOMPARE(f.view->tabs()->tabItems().back()->index(), 1);
        // The item held across the changes still selects its tab.
        QTest::mouseClick(first, Qt::LeftButton);
        // Clicking the kept item selects index 0 in the controller's state.
        QCOMPARE(f.server.tabController->state.value().selected, 0);
        QVERIFY(first->isSelected());
    }

    // The strip follows the clients' list: a change makes or drops only
    // the tabs of the clients that came or went, and a tab held across it
    // is the same widget, with its label and badge up to date, and still
    // selects its client.
    void stripFollowsTheClients_data()
    {
        // Every row starts from the tabs 1, 2 and 3 with badges at 0, where 3 is not yet
        // authorised.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("keys"); // the tabs after the steps
        QTest::addColumn<QStringList>("kept"); // the tabs that keep their items
        QTest::addColumn<QString>("badges"); // the unread count on each tab
        // An arrival appends its tab, and the three earlier items stay the same objects.
        QTest::newRow("an arrival adds its tab alone") << QStringList {"add 4"} << QStringList {"1", "2", "3", "4"} << QStringList {"1", "2", "3"} << "0,0,0,0";
        QTest::newRow("a closed client takes its tab alone") << QStringList {"remove 2 true"} << QStringList {"1", "3"} << QStringList {"1", "3"} << "0,0";
        // An ended connection stays listed, so its tab and item remain.
        QTest::newRow("an ended connection keeps its tab") << QStringList {"remove 2 false"} << QStringList {"1", "2", "3"} << QStringList {"1", "2", "3"} << "0,0,0";
        QTest::newRow("an accepted login") << QStringList {"login 3"} << QStringList {"1", "2", "3"} << QStringList {"1", "2", "3"} << "0,0,0";
        // A count can fall back: client 1 goes to 1 and then to 0, leaving only client 2's badge
        // at 5.
        QTest::newRow("unread messages show on that tab") << QStringList {"unread 2 5", "unread 1 1", "unread 1 0"} << QStringList {"1", "2", "3"} << QStringList {"1", "2", "3"} << "0,5,0";
        // The ended tab 1 is replaced by client 4 with peer P1, which is appended last, giving 2,
        // 3, 4 with only 2 and 3 kept.
        QTest::newRow("a reconnect replaces the ended tab") << QStringList {"remove 1 false", "add 4 P1"} << QStringList {"2", "3", "4"} << QStringList {"2", "3"} << "0,0,0";
        // Traced: 1,2,3 then add 4 and 5 gives 1 to 5; removing 4 leaves 1,2,3,5; wait 6 adds 6;
        // removing 1 leaves 2,3,5,6; unread on 5 gives badges 0,0,2,0.
        QTest::newRow("many arrivals and departures") << QStringList {"add 4", "add 5", "remove 4 true", "wait 6", "remove 1 true", "unread 5 2"} << QStringList {"2", "3", "5", "6"} << QStringList {"2", "3"} << "0,0,2,0";
    }

    void stripFollowsTheClients()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, kept);
        QFETCH(QString, badges);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.play({"add 1", "add 2", "wait 3"});
        QCOMPARE(f.tabKeys(), (QStringList {"1", "2", "3"}));
        // Snapshot of the items and their badges before the steps, held by QPointer so deletions
        // show up later.
        const auto before = f.tabItems();
        QHash<QString, QPointer<UnreadBadge>> badgesBefore;
        for (auto it = before.begin(); it != before.end(); ++it)
            badgesBefore.insert(it.key(), it.value()->findChild<UnreadBadge*>());

        f.play(steps);
        // Lets queued updates reach the strip before the checks.
        QCoreApplication::processEvents();

        QCOMPARE(f.tabKeys(), keys);
        const auto after = f.tabItems();
        for (const QString& key : kept) {
            // The key is the failure message, so a failed row names the tab that was rebuilt.
            QVERIFY2(before.value(key) && after.value(key) == before.value(key), qPrintable(key));
            QCOMPARE(after.value(key)->findChild<UnreadBadge*>(), badgesBefore.value(key).data());
        }
        // A tab that went is gone for good, with its badge.
        for (auto it = before.begin(); it != before.end(); ++it) {
            // Polled, so a deletion that happens on a later event pass still counts.
            if (!keys.contains(it.key()))
                QTRY_VERIFY(!it.value() && !badgesBefore.value(it.key()));
        }
        QStringList shown;
        for (const QString& key : keys) {
            DesktopTabItem* item = after.value(key);
            // The label follows the "user" plus id name that play gives each client.
            QCOMPARE(item->labelText(), "user" + key);
            QCOMPARE(item->index(), keys.indexOf(key));
            auto* badge = item->findChild<UnreadBadge*>();
            // A badge hidden within its tab counts as 0 whatever its stored count.
            shown << QString::number(badge->isVisibleTo(item) ? badge->shownCount() : 0);
            // Exactly the item at the controller's selected index reports itself selected.
            QCOMPARE(item->isSelected(), f.server.tabController->state.value().selected == keys.indexOf(key));
        }
        QCOMPARE(shown.join(QLatin1Char(',')), badges);
        // A tab held across the changes still selects its client.
        DesktopTabItem* first = before.value(kept.front());
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(f.server.tabController->state.value().selected, keys.indexOf(kept.front()));
        QVERIFY(first->isSelected());
        // After the click, no other item stays selected.
        for (DesktopTabItem* other : f.view->tabs()->tabItems())
            QCOMPARE(other->isSelected(), other == first);
    }

    void stripReachesEveryTab()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // Fifty arrivals, more than the strip can show at once.
        for (int id = 1; id <= 50; ++id)
            f.server.addConnection(arrival(id, true));
        QScrollArea* strip = f.view->tabs()->strip();
        // A tab counts as in view when its centre lies inside the strip's viewport. An index past
        // the end gives null and false.
        const auto inView = [&](int index) {
            QWidget* item = f.view->tabs()->tabItems().value(index);
            if (!item)
                return false;
            // The item's origin is mapped into viewport coordinates so it can be compared with the
            // viewport's rectangle.
            const QRect r(item->mapTo(strip->viewport(), QPoint(0, 0)), item->size());
            return strip->viewport()->rect().contains(r.center());
        };
        // The newest arrival is selected and scrolled into view; the tabs
        // keep their width, so the first ones are out of view.
        QTRY_VERIFY(inView(49) && !inView(0));
        // Every arrival's selection has been followed (the last one moves
        // the page last): no later move of the strip is pending.
        QTRY_COMPARE(f.server.tabController->state.value().pageController->page, 49);
        QWidget* left = nullptr;
        QWidget* right = nullptr;
        for (QLabel* l : f.view->findChildren<QLabel*>()) {
            // The arrows are the labels with a "step" property: negative scrolls left, positive
            // right.
            if (l->property("step").toInt() < 0)
                left = l;
            else if (l->property("step").toInt() > 0)
                right = l;
        }
        QVERIFY(left && right);
        // The arrows scroll the strip itself, well past the selected tab's
        // neighbours, back to the first tab and forward again.
        for (int i = 0; i < 200 && !inView(0); ++i)
            QTest::mouseClick(left, Qt::LeftButton);
        QVERIFY(inView(0));
        // Scrolling with the arrows leaves the selection on the last tab.
        QCOMPARE(f.server.tabController->state.value().selected, 49);
        // A badge that comes on a tab out of view widens it: the strip
        // stays where the user scrolled it.
        const int place = strip->horizontalScrollBar()->value();
        // Client 30's tab is out of view when its badge appears.
        f.server.clientById(30)->unreadChatCount.set(3);
        QCoreApplication::processEvents();
        // The scroll position is unchanged, so the widened tab did not pull the strip.
        QCOMPARE(strip->horizontalScrollBar()->value(), place);
        QVERIFY(inView(0));
        for (int i = 0; i < 200 && !inView(49); ++i)
            QTest::mouseClick(right, Qt::LeftButton);
        QVERIFY(inView(49));
    }

    void longNamesAndIdsStayInTheirPlace()
    {
        Fixture f;
        // A fixed size gives the side-page and card widths checked below.
        f.view->resize(700, 490);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // A 400-character id, far longer than the card can show.
        const QString longId(400, QLatin1Char('9'));
        f.server.addConnection(arrival(1, true, false, QStringLiteral("first\nsecond"), longId));
        f.server.addConnection(arrival(2, true));
        QTRY_COMPARE(f.view->tabs()->tabItems().size(), 2);
        // One line in the tab, whatever the name holds.
        QCOMPARE(f.server.tabController->state.value().tabs.front().label, QStringLiteral("first second"));
        QVERIFY(!f.view->tabs()->tabItems().front()->labelText().contains('\n'));
        // Opens the side page before the width checks.
        testing::await(f.chat.toggleCMSidePage());
        for (int id : {1, 2}) {
            f.server.jumpTo(id);
            QTRY_VERIFY(f.card(id)->isVisible());
            QTRY_VERIFY(f.view->sidePage()->isVisible());
            // The side page keeps its share of the width.
            QVERIFY2(f.view->sidePage()->width() >= 380, qPrintable(QString::number(f.view->sidePage()->width())));
            QVERIFY(f.card(id)->width() <= 320);
        }
        auto* peer = f.card(1)->findChild<QLabel*>("cmClientPeerId");
        // The label shows a shortened id.
        QVERIFY(peer->text().size() < longId.size());
        // The tooltip holds the full id in parentheses, converted from plain text with normal
        // white-space handling.
        QCOMPARE(peer->toolTip(), Qt::convertFromPlainText("(" + longId + ")", Qt::WhiteSpaceNormal));
    }

    // What a client names itself and writes reaches the card, the tab and
    // the chat bounded, and with what would turn it round or hide in it
    // shown by its code.
    void peerTextsInTheCardAndChat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("peerId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownPeerId");
        QTest::addColumn<QString>("shownText");
        // The marker the chat model appends to text it cuts.
        const QString mark(ChatModel::kCutMark);
        // A ten-million-character name is cut to kMaxOutsideLine characters and then marked.
        QTest::newRow("a name of ten million characters")
            << QString(10000000, QLatin1Char('n')) << "P1"
            << "hello"
            << QString(kMaxOutsideLine, QLatin1Char('n')) + mark << "P1"
            << "hello";
        // Each listed control character is shown as "<U+" and its hex code, so U+202E becomes
        // "<U+202E>" in the name and in the ID.
        QTest::newRow("a name and an ID turned round")
            << QString::fromUtf8("Bob\u202Etxt.exe") << QString::fromUtf8("\u202E987") << "hello"
            << "Bob<U+202E>txt.exe"
            << "<U+202E>987"
            << "hello";
        // In the message the newline is kept as it is, while the other controls are replaced by
        // their codes.
        QTest::newRow("other controls")
            << QString::fromUtf8("a\u0007b\u2066c\u200Bd") << "P1" << QString::fromUtf8("x\u001By\u2067z\nend")
            << "a<U+0007>b<U+2066>c<U+200B>d"
            << "P1"
            << "x<U+001B>y<U+2067>z\nend";
        QTest::newRow("joiners and tag characters")
            << QString::fromUtf8("Al\u200Dice") << "P1" << QString::fromUcs4(U"Al\u200Cice\U000E0041 \u034F")
            << "Al<U+200D>ice"
            << "P1"
            << "Al<U+200C>ice<U+E0041> <U+034F>";
        QTest::newRow("a message turned round")
            << "Bob"
            << "P1" << QString::fromUtf8("see \u202Etxt.exe")
            << "Bob"
            << "P1"
            << "see <U+202E>txt.exe";
    }

    void peerTextsInTheCardAndChat()
    {
        QFETCH(QString, name);
        QFETCH(QString, peerId);
        QFETCH(QString, text);
        QFETCH(QString, shownName);
        QFETCH(QString, shownPeerId);
        QFETCH(QString, shownText);
        Fixture f;
        f.view->resize(700, 490);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.server.addConnection(arrival(1, true, false, name, peerId));
        QTRY_COMPARE(f.view->tabs()->tabItems().size(), 1);
        QTRY_VERIFY(f.card(1)->isVisible());
        // fullText is compared, not the shown text, so eliding at this width does not affect the
        // check.
        QCOMPARE(f.card(1)->findChild<ElidingLabel*>("cmClientName")->fullText(), shownName);
        // The card shows the peer id inside parentheses.
        QCOMPARE(f.card(1)->findChild<ElidingLabel*>("cmClientPeerId")->fullText(), "(" + shownPeerId + ")");
        // The tab label carries the same converted name as the card.
        QCOMPARE(f.server.tabController->state.value().tabs.front().label, shownName);

        f.core->calls.clear();
        // A received message opens the side page and adds one row to the chat list.
        testing::await(f.chat.receive(1, text));
        QTRY_VERIFY(f.view->sidePage()->isVisible());
        ChatMessageListModel* messages = f.view->chatPage()->view()->listModel();
        QTRY_COMPARE(messages->rowCount(), 1);
        // The row's display text is the converted message.
        QCOMPARE(messages->index(0).data(Qt::DisplayRole).toString(), shownText);
    }

    // Typed for one client and not sent: another client arrives and waits
    // in its tab; chosen, its card shows, and Enter there sends nothing; the
    // text waits in the first client's conversation and goes to it from
    // there.
    void draftStaysWithItsClient()
    {
        Fixture f;
        f.view->resize(700, 490);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // The text typed below has to come back when client 1 is chosen again.
        f.server.addConnection(arrival(1, true, false, QStringLiteral("Alice")));
        testing::await(f.chat.receive(1, QStringLiteral("hello")));
        QTRY_VERIFY(f.view->sidePage()->isVisible());
        auto* input = f.view->chatPage()->findChild<QPlainTextEdit*>(QStringLiteral("chatInput"));
        QVERIFY(input);
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("secret for Alice"));
        // Typing goes into the chat's text controller.
        QCOMPARE(f.chat.textController.value(), QStringLiteral("secret for Alice"));

        // Not even let in yet, it waits in its tab until chosen.
        f.server.addConnection(arrival(2, false, false, QStringLiteral("Bob")));
        // Client 2 gets a card, but client 1 stays shown and the chat stays on P1.
        QTRY_VERIFY(f.card(2));
        QVERIFY(f.card(1)->isVisible());
        QCOMPARE(f.chat.currentKey.peerId, QStringLiteral("P1"));
        QCOMPARE(input->toPlainText(), QStringLiteral("secret for Alice"));
        f.server.jumpTo(2);
        QTRY_VERIFY(f.card(2)->isVisible());
        QTRY_COMPARE(f.chat.currentKey.peerId, QStringLiteral("P2"));
        // The input is looked up again after the switch rather than reused.
        input = f.view->chatPage()->findChild<QPlainTextEdit*>(QStringLiteral("chatInput"));
        QCOMPARE(input->toPlainText(), QString());
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Return);
        // Enter in client 2's empty input sends nothing.
        QVERIFY(f.core->calls.filter(QStringLiteral("cmSendChat")).isEmpty());

        f.server.jumpTo(1);
        QTRY_COMPARE(f.chat.currentKey.peerId, QStringLiteral("P1"));
        input = f.view->chatPage()->findChild<QPlainTextEdit*>(QStringLiteral("chatInput"));
        // Polled, since the draft may come back on a later event pass.
        QTRY_COMPARE(input->toPlainText(), QStringLiteral("secret for Alice"));
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Return);
        // Exactly one send, to client 1, with the whole draft.
        QCOMPARE(f.core->calls.filter(QStringLiteral("cmSendChat")), QStringList {"cmSendChat 1 secret for Alice"});
    }

    // An arrival while the user types shows on its tab and leaves the card,
    // the input and its focus where they are; a tap on the tab chooses it.
    void arrivalWhileTypingWaitsInItsTab()
    {
        Fixture f;
        f.view->resize(700, 490);
        // The window has to be active for the input to hold focus.
        f.view->show();
        f.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
        f.server.addConnection(arrival(1, true, false, QStringLiteral("Alice")));
        testing::await(f.chat.receive(1, QStringLiteral("hello")));
        QTRY_VERIFY(f.view->sidePage()->isVisible());
        auto* input = f.view->chatPage()->findChild<QPlainTextEdit*>(QStringLiteral("chatInput"));
        input->setFocus();
        QTRY_VERIFY(input->hasFocus());
        QTest::keyClicks(input, QStringLiteral("secret for"));

        f.server.addConnection(arrival(2, true, false, QStringLiteral("Bob")));
        QTRY_COMPARE(f.tabKeys(), (QStringList {"1", "2"}));
        // A tab's arrival dot counts only when it exists and is visible.
        const auto dot = [&f](const QString& key) {
            DesktopTabItem* item = f.tabItems().value(key);
            auto* d = item ? item->findChild<ArrivalDot*>() : nullptr;
            return d && d->isVisible();
        };
        QTRY_VERIFY(dot("2"));
        // Only the new client's tab shows a dot.
        QVERIFY(!dot("1"));
        QTest::keyClicks(input, QStringLiteral(" Alice"));
        // The arrival did not take the input's focus or change the shown card.
        QVERIFY(input->hasFocus());
        QVERIFY(f.card(1)->isVisible());
        // Client 2's card may not exist yet or may be hidden.
        QVERIFY(!f.card(2) || !f.card(2)->isVisible());
        QCOMPARE(f.chat.textController.value(), QStringLiteral("secret for Alice"));

        // Clicking the tab chooses client 2, clears its dot and empties the input.
        QTest::mouseClick(f.tabItems().value("2"), Qt::LeftButton);
        QTRY_VERIFY(f.card(2) && f.card(2)->isVisible());
        QTRY_VERIFY(!dot("2"));
        QCOMPARE(f.chat.currentKey.peerId, QStringLiteral("P2"));
        // The same input widget, not looked up again, now shows no text.
        QCOMPARE(input->toPlainText(), QString());
    }

    // The core lists an ended client's id again for another device: its tab
    // shows the new client's name and card, and the input is empty.
    void newClientOnAnEndedId()
    {
        Fixture f;
        f.view->resize(700, 490);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // Client 2 with peer 111 and a draft typed for it.
        f.server.addConnection(arrival(2, true, false, QStringLiteral("Alice"), QStringLiteral("111")));
        testing::await(f.chat.receive(2, QStringLiteral("hello")));
        QTRY_VERIFY(f.view->sidePage()->isVisible());
        auto* input = f.view->chatPage()->findChild<QPlainTextEdit*>(QStringLiteral("chatInput"));
        QTest::keyClicks(input, QStringLiteral("secret for Alice"));
        // The connection ends but stays listed, so the card shows Close.
        f.play({"remove 2 false"});
        QTRY_VERIFY(f.card(2)->button(QStringLiteral("Close"))->isVisible());

        // A new client on the same id 2 with a different peer.
        f.server.addConnection(arrival(2, true, false, QStringLiteral("Mallory"), QStringLiteral("666")));
        QTRY_COMPARE(f.card(2)->client()->name, QStringLiteral("Mallory"));
        QTRY_VERIFY(f.card(2)->isVisible());
        QTRY_VERIFY(f.card(2)->button(QStringLiteral("Disconnect")) && f.card(2)->button(QStringLiteral("Disconnect"))->isVisible());
        QTRY_COMPARE(f.tabItems().value("2")->labelText(), QStringLiteral("Mallory"));
        // The chat key follows the new peer.
        QTRY_COMPARE(f.chat.currentKey.peerId, QStringLiteral("666"));
        QCOMPARE(input->toPlainText(), QString());
        f.core->calls.clear();
        input->setFocus();
        QTest::keyClick(input, Qt::Key_Return);
        // The old draft is not carried over, so Enter sends nothing.
        QVERIFY(f.core->calls.filter(QStringLiteral("cmSendChat")).isEmpty());
    }

    void selectingATabSwitchesTheLog()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        // Two file-transfer clients, with logs of three and one jobs.
        f.server.addConnection(arrival(1, true, true));
        f.server.addConnection(arrival(2, true, true));
        f.files.onFileTransferLog(f.transferReport(1, 3, 10));
        f.files.onFileTransferLog(f.transferReport(2, 1, 10));
        testing::await(f.chat.toggleCMSidePage());
        f.server.jumpTo(1);
        QTRY_VERIFY(f.view->logPage() && f.view->logPage()->isVisible());
        // Client 1's log shows its three jobs.
        QTRY_COMPARE(f.view->logPage()->list()->model()->rowCount(), 3);
        FileTransferLogPage* page = f.view->logPage();
        f.server.jumpTo(2);
        // Choosing client 2 shows its one job.
        QTRY_COMPARE(f.view->logPage()->list()->model()->rowCount(), 1);
        QCOMPARE(f.view->logPage(), page); // the same page, showing the other log
        f.server.jumpTo(1);
        QTRY_COMPARE(f.view->logPage()->list()->model()->rowCount(), 3);
    }

    void logKeepsItsPlaceDuringATransfer()
    {
        Fixture f;
        f.view->resize(700, 490);
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.server.addConnection(arrival(1, true, true));
        testing::await(f.chat.toggleCMSidePage());
        // A log of sixty jobs, each 1000 bytes in.
        f.files.onFileTransferLog(f.transferReport(1, 60, 1000));
        QTRY_VERIFY(f.view->logPage() && f.view->logPage()->isVisible());
        QListView* list = f.view->logPage()->list();
        QTRY_COMPARE(list->model()->rowCount(), 60);
        // The list has to scroll for the place checks to mean anything.
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        // A job chosen further down, then the list scrolled to its middle.
        list->setCurrentIndex(list->model()->index(40, 0));
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        const int place = list->verticalScrollBar()->value();
        // The row at the top left, which must stay the same.
        const QModelIndex top = list->indexAt(QPoint(5, 5));
        QVERIFY(top.row() > 0);
        for (int i = 2; i <= 10; ++i)
            f.files.onFileTransferLog(f.transferReport(1, 60, 1000 * i));
        QCOMPARE(f.view->logPage()->list(), list);
        QCOMPARE(list->verticalScrollBar()->value(), place);
        QCOMPARE(list->indexAt(QPoint(5, 5)), top);
        QCOMPARE(list->currentIndex().row(), 40);
        // 10000 is 1000 × 10, the last report's value.
        QCOMPARE(list->model()->index(40, 0).data(TransferLogListModel::FinishedSizeRole).toLongLong(), 10000);
    }

    void arrowsFromTwoClients()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
        f.server.addConnection(arrival(1, true));
        QWidget* arrow = nullptr;
        // Any label with a "step" property; the last one found is kept.
        for (QLabel* l : f.view->findChildren<QLabel*>()) {
            if (l->property("step").isValid())
                arrow = l;
        }
        QVERIFY(arrow);
        // The arrows are hidden with one client and shown once a second arrives.
        QTRY_VERIFY(!arrow->isVisible());
        f.server.addConnection(arrival(2, true));
        QTRY_VERIFY(arrow->isVisible());
    }
};

// Creates the application object and runs the test class's slots, each _data function feeding its
// rows to the test of the same name.
QTEST_MAIN(TestConnectionManagerView)
#include "test_connection_manager_view.moc"
