// The remote-desktop window for real over the stand-in core and its
// simulated peers: tabs with their pages and sessions, the layers while a
// session connects, the tab label and menu, a hand-over to another window
// and the keyboard-layout question for a Mac peer.
#include "../bridge/standin_core.h"
#include "../windows/fakes.h"
#include "blockable_overlay.h"
#include "blockable_overlay_state.h"
#include "bridge_core_bindings.h"
#include "bridge_session_core_port.h"
#include "bridge_session_dialog_core.h"
#include "chat_model.h"
#include "close_session_on_dispose.h"
#include "connection_tab_page.h"
#include "connection_type_state.h"
#include "desktop_tab_controller.h"
#include "desktop_tab_item.h"
#include "dialog_port.h"
#include "draggable_chat_window.h"
#include "draggable_mobile_actions.h"
#include "ffi.h"
#include "ffi_remote_core_port.h"
#include "image_paint.h"
#include "kb_chooser.h"
#include "keep_awake.h"
#include "menu_entry_button_view.h"
#include "overlay_dialog_manager.h"
#include "overlay_session_dialogs.h"
#include "peer_state.h"
#include "platform_ffi_access.h"
#include "popup_menu.h"
#include "quality_monitor.h"
#include "remote_count_state.h"
#include "remote_page.h"
#include "remote_tab_label_view.h"
#include "remote_toolbar.h"
#include "remote_window_handler.h"
#include "remote_window_support.h"
#include "shared_registry.h"
#include "state_button.h"
#include "state_global.h"
#include "toolbar_state.h"
#include "windows_runtime.h"

#include "await_task.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testing::injectEvent;
using testing::json;
using testing::peerInput;
using testing::settle;

void configureSim(bool enabled, int width = 64, int height = 48, int fps = 30)
{
    auto fn = STANDIN_HOOK(tessaro_test_sim_configure);
    fn(enabled ? 1 : 0, width, height, fps);
}

QJsonArray peerJournal(const QString& peerId)
{
    QFile f(StandinCore::instance().stateDir() + "/sim_peer_" + peerId + ".json");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

bool journalHas(const QString& peerId, const QString& op)
{
    for (const QJsonValue& v : peerJournal(peerId))
        if (v.toObject().value("op").toString() == op)
            return true;
    return false;
}

// The program's dialog port as far as these tests need it: a dialog that
// ends the connection closes the peer's tab, and the window's own dialogs
// go over the given widget.
class WindowDialogPort : public DialogPort {
public:
    QPointer<QWidget> overlay;
    void closeConnection(const std::optional<QString>& id) override { ::closeConnection(id); }
    QWidget* rootOverlay() override { return overlay; }
};

// The keys the peer of a page got, as "<name> down|up".
QStringList peerKeys(RemotePage* p)
{
    QStringList out;
    for (const QJsonValue& v : peerInput(p->ffi()->sessionId)) {
        const QJsonObject e = v.toObject();
        if (e.value("kind").toString() == "key")
            out << e.value("name").toString() + (e.value("down").toBool() ? " down" : " up");
    }
    return out;
}

// A key as Qt delivers it: to the focused widget, else to the window.
void typeKey(QWidget* window, Qt::Key key)
{
    QWidget* to = QApplication::focusWidget();
    QTest::keyClick(to ? to : window, key);
}

// A toolbar button as the user sees it (a rebuild leaves the old ones
// hidden until they are deleted).
StateButton* toolbarButton(RemotePage* p, const QString& name)
{
    for (StateButton* b : p->toolbar()->findChildren<StateButton*>(name))
        if (b->isVisibleTo(p->toolbar()))
            return b;
    return nullptr;
}

bool tap(RemotePage* p, const QString& name)
{
    StateButton* b = toolbarButton(p, name);
    if (!b)
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

QStringList toolbarTexts(RemotePage* p)
{
    QStringList out;
    if (QWidget* bar = p->toolbar()->bar())
        for (QLabel* l : bar->findChildren<QLabel*>())
            if (l->isVisibleTo(p->toolbar()))
                out << l->text();
    return out;
}

QPushButton* visibleButton(QWidget* in, const QString& text)
{
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

bool showsLabel(QWidget* in, const QString& start)
{
    for (QLabel* l : in->findChildren<QLabel*>())
        if (l->isVisible() && l->text().startsWith(start))
            return true;
    return false;
}

MenuEntryButtonView* menuEntry(PopupMenu* menu, const QString& text)
{
    for (MenuEntryButtonView* v : menu->findChildren<MenuEntryButtonView*>())
        if (auto* l = qobject_cast<QLabel*>(v->content()); l && l->text() == text)
            return v;
    return nullptr;
}

} // namespace

class TestRemoteWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::shared_ptr<FakeKit> kit_;
    std::shared_ptr<FakeCore> core_;
    std::shared_ptr<RemoteCorePort> remoteCore_;

    QStringList keys(ConnectionTabPage& page)
    {
        QStringList out;
        for (const TabInfo& t : page.tabController().state.value().tabs)
            out << t.key;
        return out;
    }

    bool connected(RemotePage* p) { return p && p->ffi()->ffiModel->pi.received() && p->ffi()->imageModel->hasImage(); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        qputenv("TESSARO_STATE_DIR", QFile::encodeName(dir_.path() + "/state"));
        qputenv("TESSARO_SIM_PROFILES", R"({"222222222":{"displays":2,"own_picture":true,"direct":true},
                                            "333333333":{"platform":"Mac OS"},
                                            "161616161":{"platform":"Android"},
                                            "414141414":{"own_picture":true,"view_style":"original"},
                                            "424242424":{"own_picture":true,"view_style":"adaptive","toggles":{"show-quality-monitor":true}},
                                            "*":{"own_picture":true,"view_style":"adaptive"}})");
        testing::await(platformFFI().init(QStringLiteral("remote"), 5));
        QVERIFY(platformFFI().ffiBind.isBound());
        remoteCore_ = std::make_shared<FfiRemoteCorePort>();
        configureSim(true);
        // Peers whose users keep still: a move of a peer's cursor hides the
        // local pointer over its picture, so a peer that moved its own on
        // its own time would decide what a slow run sees. The tests move
        // them through the pages' states.
        auto input = STANDIN_HOOK(tessaro_test_sim_configure_input);
        input(0, nullptr);
    }

    void init()
    {
        kit_ = std::make_shared<FakeKit>();
        core_ = std::make_shared<FakeCore>();
        windowServices().kit = kit_;
        windowServices().core = core_;
        windowServices().bindings = std::make_shared<BridgeCoreBindings>();
    }

    // A window's first peer: its page, session and states; the blocking
    // layers until the first frame; the label with the connection's icon
    // and fingerprint; the toolbar.
    void firstTabConnects()
    {
        ConnectionTabPage page({{"id", "111111111"}, {"windowId", 5}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        QCOMPARE(keys(page), QStringList {"111111111"});
        RemotePage* p = page.page("111111111");
        QVERIFY(p);
        QCOMPARE(rx::SharedRegistry::instance().find<FFI>("111111111"), p->ffi());
        QVERIFY(FingerprintState::find("111111111"));
        // Before the peer's information: the picture and the toolbar are covered.
        if (!p->ffi()->ffiModel->pi.received())
            QVERIFY(p->blockedOverToolbar());
        QVERIFY(spinUntil([&] { return connected(p); }));
        QVERIFY(spinUntil([&] { return !p->blockedOverToolbar() && !p->blockedUnderToolbar(); }));
        QVERIFY(kit_->calls.contains("setTitle 5 " + getWindowNameWithId("111111111")));

        auto type = ConnectionTypeState::find("111111111");
        QVERIFY(type && type->isValid());
        QCOMPARE(type->secure(), QString("secure"));
        QCOMPARE(type->direct(), QString("_relay"));
        QVERIFY(spinUntil([&] { return !FingerprintState::find("111111111")->value().isEmpty(); }));
        settle();
        auto* label = page.findChild<RemoteTabLabelView*>();
        QVERIFY(label && label->connectionIcon());
        QVERIFY(label->connectionIcon()->toolTip().startsWith("Relayed and encrypted connection\nFingerprint:\n"));

        // The bar with its fixed labels.
        QVERIFY(p->toolbar()->bar());
        QStringList texts;
        for (QLabel* l : p->toolbar()->bar()->findChildren<QLabel*>())
            texts << l->text();
        for (const char* t : {"传输", "聊天", "桌面质量", "停止"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        QVERIFY(texts.contains(QString::fromUtf8("适应窗口")) || texts.contains(QString::fromUtf8("原始尺寸")));
    }

    // A second peer as a second tab; the tab menu follows the tab count;
    // a touch press or one before the peer is known opens nothing.
    void secondPeerAndMenu()
    {
        ConnectionTabPage page({{"id", "111111111"}, {"windowId", 5}}, remoteCore_);
        page.show();
        testing::await(page.handler().handle("new_remote_desktop", json({{"id", "222222222"}}), 0));
        QCOMPARE(keys(page), (QStringList {"111111111", "222222222"}));
        QCOMPARE(RemoteCountState::find()->value(), 2);
        RemotePage* b = page.page("222222222");
        QVERIFY(!page.openTabMenu("222222222", QPoint(10, 10), true, 2) || b->ffi()->ffiModel->pi.received());
        QVERIFY(spinUntil([&] { return connected(b) && connected(page.page("111111111")); }));
        QVERIFY(!page.openTabMenu("222222222", QPoint(10, 10), false, 2));
        QVERIFY(page.openTabMenu("222222222", QPoint(10, 10), true, 2));
        QCOMPARE(b->ffi()->ffiModel->pi.displays.size(), 2);
        QCOMPARE(ConnectionTypeState::find("222222222")->direct(), QString());

        const QStringList menu = page.tabMenuTexts("222222222");
        QCOMPARE(menu, (QStringList {"Hide Toolbar", "Move tab to new window", "Restart Remote Device", "Insert Lock", "Insert Ctrl + Alt + Del", "-", "Copy Fingerprint", "Close"}));
        // Insert Lock and Ctrl + Alt + Del reach the peer.
        page.triggerTabMenuEntry("222222222", 3);
        page.triggerTabMenuEntry("222222222", 4);
        QVERIFY(spinUntil([&] { return journalHas("222222222", "lock_screen") && journalHas("222222222", "ctrl_alt_del"); }));
        // "Move tab to new window" goes to the main window as specified.
        page.triggerTabMenuEntry("222222222", 1);
        QVERIFY(spinUntil([&] {
            return !kit_->calls.filter(QRegularExpression("^invoke 0 move_tab_to_new_window 5,222222222,")).isEmpty();
        }));
        // The first entry hides the window's toolbar in every tab.
        page.triggerTabMenuEntry("222222222", 0);
        QVERIFY(!page.toolbarState().show());
        QCOMPARE(page.tabMenuTexts("111111111").first(), QString("Show Toolbar"));

        // Close from the menu: one tab left, the window stays.
        page.triggerTabMenuEntry("222222222", 7);
        settle();
        QCOMPARE(keys(page), QStringList {"111111111"});
        QVERIFY(!kit_->calls.contains("close 5"));
        QCOMPARE(page.tabMenuTexts("111111111").size(), 7);
    }

    // Keys typed at once after a click on another tab, before the page view
    // has followed the selection, reach no peer rather than the peer of the
    // tab left; the chosen tab's picture has the keys once it is shown.
    void keysAfterATabClickSkipTheTabLeft()
    {
        const QString first = QStringLiteral("565656565");
        const QString second = QStringLiteral("575757575");
        // As the remote-desktop screen has it, for this test only.
        struct Grab {
            Grab() { stateGlobal().grabKeyboard = true; }
            ~Grab() { stateGlobal().grabKeyboard = false; }
        } grab;
        ConnectionTabPage page({{"id", first}, {"windowId", 14}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        QApplication::setActiveWindow(&page);
        QVERIFY(QTest::qWaitForWindowActive(&page));
        testing::await(page.handler().handle("new_remote_desktop", json({{"id", second}}), 0));
        RemotePage* a = page.page(first);
        RemotePage* b = page.page(second);
        QVERIFY(spinUntil([&] { return connected(a) && connected(b) && !b->blockedUnderToolbar(); }));
        settle();
        QVERIFY(spinUntil([&] { return b->imageView()->hasFocus(); }));
        DesktopTabItem* firstTab = nullptr;
        for (DesktopTabItem* item : page.findChildren<DesktopTabItem*>())
            if (item->key() == first && item->isVisible())
                firstTab = item;
        QVERIFY(firstTab);
        drainCore();
        const QStringList secondBefore = peerKeys(b);

        // The click, then what the loop runs before any timer (where the
        // picture left would take the focus back from the tab strip), then
        // a key: the second tab's page is still the one shown.
        QTest::mouseClick(firstTab, Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
        typeKey(&page, Qt::Key_D);
        QVERIFY(b->isVisible());
        QCOMPARE(page.tabController().selectedKey(), std::optional<QString>(first));

        QVERIFY(spinUntil([&] { return a->imageView()->hasFocus(); }));
        const int firstBefore = peerKeys(a).size();
        typeKey(&page, Qt::Key_E);
        QVERIFY(spinUntil([&] { return peerKeys(a).size() >= firstBefore + 2; }));
        drainCore();
        QCOMPARE(peerKeys(b), secondBefore);
    }

    // A page keeps the display awake through the count its session's
    // bundle carries, and lets go when it goes.
    void pageHoldsTheDisplayAwake()
    {
        auto keepAwake = std::make_shared<KeepAwake>(nullptr);
        BridgeCoreBindings::Shared shared;
        shared.keepAwake = keepAwake;
        windowServices().bindings = std::make_shared<BridgeCoreBindings>(shared);
        {
            ConnectionTabPage page({{"id", "121212121"}, {"windowId", 5}}, remoteCore_);
            page.show();
            RemotePage* p = page.page("121212121");
            QVERIFY(p);
            QVERIFY(keepAwake->holds(p));
            QCOMPARE(keepAwake->holders(), 1);
        }
        settle();
        QCOMPARE(keepAwake->holders(), 0);
    }

    // A hand-over keeps the core session open; the old window drops the
    // tab and its states.
    void handOverKeepsTheSession()
    {
        ConnectionTabPage page({{"id", "444444444"}, {"windowId", 6}}, remoteCore_);
        page.show();
        RemotePage* p = page.page("444444444");
        QVERIFY(spinUntil([&] { return connected(p); }));
        const QString sid = p->ffi()->sessionId.toString(QUuid::WithoutBraces);
        const QVariant data = testing::await(page.handler().handle("get_cached_session_data", QString("444444444"), 0));
        QVERIFY(QJsonDocument::fromJson(data.toString().toUtf8()).isObject());
        settle();
        QVERIFY(spinUntil([&] { return !FingerprintState::find("444444444"); }));
        QVERIFY(!rx::SharedRegistry::instance().find<FFI>("444444444"));
        QVERIFY(StandinCore::instance().sessionStreamPort(sid) > 0);
        QVERIFY(kit_->calls.contains("close 6"));
    }

    // A Mac peer asks for the keyboard's kind once; the next connection
    // with a choice stored does not.
    void keyboardLayoutForMacPeer()
    {
        {
            ConnectionTabPage page({{"id", "333333333"}, {"windowId", 7}}, remoteCore_);
            page.show();
            RemotePage* p = page.page("333333333");
            QVERIFY(spinUntil([&] { return connected(p); }));
            QVERIFY(spinUntil([&] { return p->findChild<QWidget*>("kbLayoutTypeDialog") != nullptr; }));
            auto choosers = p->findChildren<KBChooser*>();
            QCOMPARE(choosers.size(), 2);
            choosers.first()->radio()->click();
            QVERIFY(spinUntil([&] { return platformFFI().ffiBind.getLocalKbLayoutType() == "ISO"; }));
            QVERIFY(spinUntil([&] { return choosers.first()->radio()->isChecked(); }));
        }
        settle();
        ConnectionTabPage page({{"id", "333333333"}, {"windowId", 7}}, remoteCore_);
        page.show();
        RemotePage* p = page.page("333333333");
        QVERIFY(spinUntil([&] { return connected(p); }));
        settle();
        QVERIFY(!p->findChild<QWidget*>("kbLayoutTypeDialog"));
    }

    // The layers over the picture: the blocking overlay while a first frame
    // is awaited, gone with the frame; the quality panel 90 from the top and
    // 10 from the right once switched on; the chat window, which holds the
    // picture until a click outside it.
    void overlaysOverThePicture()
    {
        ConnectionTabPage page({{"id", "555555555"}, {"windowId", 8}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        RemotePage* p = page.page("555555555");
        QVERIFY(spinUntil([&] { return connected(p) && !p->blockedUnderToolbar(); }));
        settle();
        auto* under = p->findChild<BlockableOverlay*>("blockUnderToolbar");
        auto* over = p->findChild<BlockableOverlay*>("blockOverToolbar");
        QVERIFY(under && over);
        QPoint onPicture(20, p->height() - 20);
        const auto reachesPicture = [&] {
            QWidget* hit = p->childAt(onPicture);
            return hit == p->imageView() || p->imageView()->isAncestorOf(hit);
        };
        QVERIFY(!under->isVisible() && !over->isVisible());
        QVERIFY(reachesPicture());

        // A new list of displays makes the next frame the first again.
        p->ffi()->ffiModel->awaitingFirstFrame.set(true);
        QVERIFY(under->isVisible());
        QCOMPARE(p->childAt(onPicture), under->underlying());
        StateButton* stop = toolbarButton(p, "stopButton");
        QVERIFY(stop);
        QVERIFY(p->toolbar()->isAncestorOf(p->childAt(stop->mapTo(p, stop->rect().center())))); // the toolbar lies above it
        QVERIFY(spinUntil([&] { return !under->isVisible(); }));
        QVERIFY(reachesPicture());

        // The quality panel.
        QualityMonitor* quality = p->qualityMonitor();
        QVERIFY(!quality->isVisible());
        QVERIFY(tap(p, "qualityButton"));
        QVERIFY(spinUntil([&] { return quality->isVisible(); }));
        QCOMPARE(quality->parentWidget(), p);
        QCOMPARE(quality->geometry().top(), 90);
        QCOMPARE(p->width() - quality->geometry().right() - 1, 10);
        QVERIFY(spinUntil([&] { return quality->values().first() != "-"; })); // the peer reports
        p->resize(700, 500);
        onPicture = QPoint(20, p->height() - 20);
        QCOMPARE(p->width() - quality->geometry().right() - 1, 10);
        QVERIFY(tap(p, "qualityButton"));
        QVERIFY(spinUntil([&] { return !quality->isVisible(); }));

        // The chat window at the chat button, 12 below it, over every layer.
        const auto state = p->blockableOverlayState();
        StateButton* chatButton = toolbarButton(p, "chatButton");
        const QPoint buttonAt = chatButton->mapTo(p, QPoint(0, 0));
        QVERIFY(tap(p, "chatButton"));
        QVERIFY(spinUntil([&] { return state->chatWindow() != nullptr; }));
        DraggableChatWindow* chat = state->chatWindow();
        QCOMPARE(chat->parentWidget(), p);
        QVERIFY(chat->isVisible());
        QCOMPARE(chat->y(), buttonAt.y() + 12);
        QCOMPARE(chat->x(), std::min(buttonAt.x(), p->width() - chat->width()));
        QVERIFY(chat->isAncestorOf(p->childAt(chat->geometry().center())) || p->childAt(chat->geometry().center()) == chat);
        QCOMPARE(p->ffi()->chatModel->currentKey.peerId, QString("555555555"));
        // While it is active a click on the picture only frees the picture
        // and dims the chat title; the next click reaches the picture.
        QVERIFY(state->middleBlocked());
        QWidget* hit = p->childAt(onPicture);
        QCOMPARE(hit, under->middleLayer());
        QCOMPARE(chat->titleOpacity(), 1.0);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(p, onPicture));
        QVERIFY(!state->middleBlocked());
        QVERIFY(chat->titleOpacity() < 1.0);
        QVERIFY(reachesPicture());
        // The button closes it again.
        QVERIFY(tap(p, "chatButton"));
        QVERIFY(spinUntil([&] { return state->chatWindow() == nullptr; }));
    }

    // A message from a peer whose tab is in the back of a window that is not
    // maximised counts as unread on that tab and opens its chat window,
    // titled with the peer's user name; selecting the tab clears the count.
    void chatFromThePeer()
    {
        ConnectionTabPage page({{"id", "131313131"}, {"windowId", 14}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        testing::await(page.handler().handle("new_remote_desktop", json({{"id", "141414141"}}), 0));
        RemotePage* a = page.page("131313131");
        QVERIFY(spinUntil([&] { return connected(a) && connected(page.page("141414141")); }));
        settle();
        QCOMPARE(page.tabController().state.value().selected, 1);
        QVERIFY(injectEvent(a, {{"name", "chat_client_mode"}, {"text", "hello"}}));
        QVERIFY(spinUntil([&] { return UnreadChatCountState::find("131313131")->value() == 1; }));
        const auto state = a->blockableOverlayState();
        QVERIFY(state->chatWindow());
        QCOMPARE(state->chatWindow()->titleText(), QString("sim"));
        const MessageBody* body = a->ffi()->chatModel->messages(MessageKey {"131313131", clientModeID});
        QVERIFY(body && body->chatMessages.size() == 1);
        QCOMPARE(UnreadChatCountState::find("141414141")->value(), 0);
        page.tabController().jumpToByKey("131313131");
        QVERIFY(spinUntil([&] { return UnreadChatCountState::find("131313131")->value() == 0; }));
    }

    // An Android peer gets the floating back, home and recent-apps bar at
    // the bottom of its page; back reaches the peer as the right button,
    // and a hidden bar stays hidden while frames come in.
    void androidPeerActions()
    {
        ConnectionTabPage page({{"id", "161616161"}, {"windowId", 15}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        RemotePage* p = page.page("161616161");
        QVERIFY(spinUntil([&] { return connected(p) && !p->blockedUnderToolbar(); }));
        DraggableMobileActions* bar = nullptr;
        QVERIFY(spinUntil([&] { return (bar = p->findChild<DraggableMobileActions*>()) != nullptr; }));
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->geometry(), QRect((p->width() - 200) / 2, p->height() - 45 - 80, 200, 45));
        QWidget* back = bar->findChild<QWidget*>("back");
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(spinUntil([&] {
            const QString journal = QString::fromUtf8(QJsonDocument(peerInput(p->ffi()->sessionId)).toJson(QJsonDocument::Compact));
            return journal.contains("right");
        }));
        QPointer<QWidget> shown = bar;
        QTest::mouseClick(bar->findChild<QWidget*>("hide"), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return !shown || !shown->isVisible(); }));
        settle();
        QVERIFY(!p->findChild<DraggableMobileActions*>());
    }

    // "停止" asks first: Cancel keeps the tab, OK closes it (and with it the
    // window, as it was the last).
    void stopAsksBeforeClosing()
    {
        auto port = std::make_shared<WindowDialogPort>();
        rx::SharedRegistry::instance().put<DialogPort>(port);
        ConnectionTabPage page({{"id", "666666666"}, {"windowId", 9}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        RemotePage* p = page.page("666666666");
        QVERIFY(spinUntil([&] { return connected(p) && !p->blockedUnderToolbar(); }));
        settle();
        QVERIFY(tap(p, "stopButton"));
        QVERIFY(showsLabel(p, "Are you sure to close the connection?"));
        visibleButton(p, "Cancel")->click();
        QVERIFY(!showsLabel(p, "Are you sure to close the connection?"));
        QCOMPARE(keys(page), QStringList {"666666666"});

        QVERIFY(tap(p, "stopButton"));
        QPushButton* ok = visibleButton(p, "OK");
        QVERIFY(ok);
        ok->click();
        settle();
        QCOMPARE(keys(page), QStringList());
        QVERIFY(spinUntil([&] { return kit_->calls.contains("close 9"); }));
        rx::SharedRegistry::instance().remove<DialogPort>();
    }

    // The tab menu is the program's popup menu: its toolbar entry follows
    // the toolbar while open, and "Restart Remote Device" closes it and asks
    // the session's restart question, whose OK reaches the peer.
    void tabMenuRestart()
    {
        ConnectionTabPage page({{"id", "888888888"}, {"windowId", 11}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        RemotePage* p = page.page("888888888");
        QVERIFY(spinUntil([&] { return connected(p) && !p->blockedUnderToolbar(); }));
        settle();
        QVERIFY(page.openTabMenu("888888888", page.mapToGlobal(QPoint(40, 14)), true, 2));
        QPointer<PopupMenu> menu = page.openMenu();
        QVERIFY(menu && menu->isVisible());
        QVERIFY(menuEntry(menu, "Hide Toolbar"));
        page.toolbarState().switchShow();
        QVERIFY(menuEntry(menu, "Show Toolbar"));
        page.toolbarState().switchShow();
        QCOMPARE(menu->findChildren<MenuEntryButtonView*>().size(), page.tabMenuTexts("888888888").size() - 1); // and a divider

        MenuEntryButtonView* restart = menuEntry(menu, "Restart Remote Device");
        QVERIFY(restart);
        QTest::mouseClick(restart, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return !menu || !menu->isVisible(); }));
        QVERIFY(showsLabel(p, "Are you sure you want to restart"));
        QVERIFY(!journalHas("888888888", "restart"));
        visibleButton(p, "OK")->click();
        QVERIFY(spinUntil([&] { return journalHas("888888888", "restart"); }));
    }

    // A recording stopped with the record button names the folder the
    // core saved it in, in the window's own dialogs.
    void recordingEndNamesItsFolder()
    {
        auto& reg = rx::SharedRegistry::instance();
        QTemporaryDir videos;
        QVERIFY(videos.isValid());
        testing::await(platformFFI().ffiBind.mainSetOption("video-save-directory", videos.path()));
        auto port = std::make_shared<WindowDialogPort>();
        reg.put<DialogPort>(port);
        auto global = FFI::create(bridgeSessionPorts());
        auto windowDialogs = std::make_shared<OverlaySessionDialogs>(QString(), std::make_shared<BridgeSessionDialogCore>());
        global->setDialogManager(windowDialogs);
        reg.put<FFI>(global);

        ConnectionTabPage page({{"id", "121212121"}, {"windowId", 13}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        port->overlay = &page;
        RemotePage* p = page.page("121212121");
        QVERIFY(spinUntil([&] { return connected(p) && !p->blockedUnderToolbar(); }));
        settle();
        QVERIFY(tap(p, "recordButton"));
        QVERIFY(p->ffi()->recordingModel->recording());
        QVERIFY(spinUntil([&] { return toolbarTexts(p).contains(QString::fromUtf8("录制中")); }));
        // The bar is built again for the recording; its buttons show on the next turn.
        QVERIFY(spinUntil([&] { return tap(p, "recordButton"); }));
        QVERIFY(!p->ffi()->recordingModel->recording());
        QVERIFY(spinUntil([&] {
            auto* path = page.findChild<QLabel*>("recordPath");
            return path && path->text() == videos.path();
        }));
        QCOMPARE(windowDialogs->manager().tags().size(), 1);
        QVERIFY(showsLabel(&page, QString::fromUtf8("录屏文件已保存至")));
        QVERIFY(spinUntil([&] { return !QDir(videos.path()).entryList(QDir::Files).isEmpty(); }));
        reg.remove<FFI>();
        reg.remove<DialogPort>();
    }

    // The toolbar shows the session's own values once they are known: the
    // view style the peer keeps and a quality panel left on; the collapse
    // button stays in its place whether the bar is shown or not.
    void toolbarFollowsTheSession_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("viewLabel");
        QTest::addColumn<QString>("afterTap");
        QTest::addColumn<bool>("quality");
        QTest::newRow("original size") << "414141414" << QString::fromUtf8("原始尺寸") << "adaptive" << false;
        QTest::newRow("quality panel left on") << "424242424" << QString::fromUtf8("适应窗口") << "original" << true;
    }

    void toolbarFollowsTheSession()
    {
        QFETCH(QString, peer);
        QFETCH(QString, viewLabel);
        QFETCH(QString, afterTap);
        QFETCH(bool, quality);
        ConnectionTabPage page({{"id", peer}, {"windowId", 11}}, remoteCore_);
        page.resize(1000, 600);
        page.show();
        RemotePage* p = page.page(peer);
        QVERIFY(spinUntil([&] { return connected(p) && !p->blockedUnderToolbar(); }));
        settle();
        QVERIFY2(spinUntil([&] { return toolbarTexts(p).contains(viewLabel); }), qPrintable(toolbarTexts(p).join(", ")));
        QVERIFY(spinUntil([&] { return p->qualityMonitor()->isVisible() == quality; }));
        settle();
        QCOMPARE(p->qualityMonitor()->isVisible(), quality);
        // One tap turns the style over, and the label with it.
        QVERIFY(tap(p, "viewStyleButton"));
        QVERIFY(spinUntil([&] { return toolbarTexts(p).contains(afterTap == "original" ? QString::fromUtf8("原始尺寸") : QString::fromUtf8("适应窗口")); }));
        QVERIFY(spinUntil([&] { return p->ffi()->canvasModel->currentViewStyle().style == afterTap; }));
        QCOMPARE(testing::await(platformFFI().ffiBind.sessionGetViewStyle(p->ffi()->sessionId)), std::optional<QString>(afterTap));
        // The first tap on the quality button turns the shown panel off.
        QVERIFY(tap(p, "qualityButton"));
        QVERIFY(spinUntil([&] { return p->qualityMonitor()->isVisible() == !quality; }));

        // The collapse button's right edge is 160 from the page's, shown or hidden.
        const auto collapseEdge = [&](const QString& name) {
            for (StateButton* b : p->toolbar()->findChildren<StateButton*>(name))
                if (b->isVisibleTo(p))
                    return p->width() - b->mapTo(p, QPoint(b->width(), 0)).x();
            return -1;
        };
        QCOMPARE(collapseEdge("collapseClose"), 160);
        QVERIFY(tap(p, "collapseClose"));
        QVERIFY(spinUntil([&] { return collapseEdge("collapseOpen") != -1; }));
        settle();
        QCOMPARE(collapseEdge("collapseOpen"), 160);
        QVERIFY(tap(p, "collapseOpen"));
        QVERIFY(spinUntil([&] { return collapseEdge("collapseClose") != -1; }));
        settle();
        QCOMPARE(collapseEdge("collapseClose"), 160);
    }

    // The picture's pointer follows the page's own per-peer states: the
    // peer moving its cursor hides the local one, a withdrawn keyboard
    // permission shows the forbidden sign whether or not the peer moved.
    void pictureCursorFollowsThePagesStates()
    {
        const QString id = QStringLiteral("515151515");
        ConnectionTabPage page({{"id", id}, {"windowId", 11}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        RemotePage* p = page.page(id);
        QVERIFY(spinUntil([&] { return connected(p) && !p->blockedUnderToolbar(); }));
        auto* picture = p->findChild<ImagePaint*>();
        QVERIFY(picture);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(picture, &enter);
        QVERIFY(picture->cursor().shape() != Qt::BlankCursor);
        RemoteCursorMovedState::find(id)->set(true);
        QCOMPARE(picture->cursor().shape(), Qt::BlankCursor);
        KeyboardEnabledState::find(id)->set(false);
        QCOMPARE(picture->cursor().shape(), Qt::BitmapCursor);
        KeyboardEnabledState::find(id)->set(true);
        QCOMPARE(picture->cursor().shape(), Qt::BlankCursor);
        RemoteCursorMovedState::find(id)->set(false);
        QVERIFY(picture->cursor().shape() != Qt::BlankCursor);
    }

    // Each tab's picture shows its own peer's cursor, also in a window made
    // after another one of the same process, and keeps its forbidden sign
    // when another tab, which showed the same sign, closes.
    void eachTabShowsItsPeersCursor()
    {
        const QString first = QStringLiteral("535353535");
        const QString second = QStringLiteral("545454545");
        const auto hasCursor = [&](RemotePage* p) { return connected(p) && p->ffi()->cursorModel->currentData().has_value(); };
        {
            ConnectionTabPage earlier({{"id", "525252525"}, {"windowId", 12}}, remoteCore_);
            earlier.show();
            QVERIFY(spinUntil([&] { return hasCursor(earlier.page("525252525")); }));
        }
        settle();
        ConnectionTabPage page({{"id", first}, {"windowId", 13}}, remoteCore_);
        page.resize(900, 600);
        page.show();
        testing::await(page.handler().handle("new_remote_desktop", json({{"id", second}}), 0));
        RemotePage* a = page.page(first);
        RemotePage* b = page.page(second);
        QVERIFY(spinUntil([&] { return hasCursor(a) && hasCursor(b); }));
        settle();
        // The pointer as it shows over the picture of `p`.
        const auto pointerOver = [](RemotePage* p) {
            QEvent enter(QEvent::Enter);
            QCoreApplication::sendEvent(p->imageView(), &enter);
            return p->imageView()->cursor();
        };
        for (RemotePage* p : {a, b}) {
            const QCursor pointer = pointerOver(p);
            QCOMPARE(pointer.shape(), Qt::BitmapCursor);
            const QImage peers = p->ffi()->cursorModel->image();
            QCOMPARE(pointer.pixmap().size(), peers.size());
            QCOMPARE(pointer.pixmap().toImage().pixelColor(peers.width() / 2, peers.height() / 2),
                     peers.pixelColor(peers.width() / 2, peers.height() / 2));
        }
        for (const QString& id : {first, second})
            KeyboardEnabledState::find(id)->set(false);
        QCOMPARE(pointerOver(a).shape(), Qt::BitmapCursor);
        QCOMPARE(pointerOver(b).shape(), Qt::BitmapCursor);
        const std::weak_ptr<FFI> closed = a->ffi();
        page.tabController().closeBy(first);
        QVERIFY(spinUntil([&] {
            settle();
            const auto f = closed.lock();
            return !f || f->cursorModel->registeredKeys().isEmpty();
        }));
        KeyboardEnabledState::find(second)->set(true);
        KeyboardEnabledState::find(second)->set(false);
        QCOMPARE(pointerOver(b).shape(), Qt::BitmapCursor);
    }

    // The monitor dropdown of a peer with two displays switches the display
    // and follows the peer's answer; the peer's cursor is drawn by the UI
    // only while the display does not embed it.
    void displaySwitchInTheToolbar()
    {
        ConnectionTabPage page({{"id", "222222222"}, {"windowId", 10}}, remoteCore_);
        page.resize(1000, 600);
        page.show();
        RemotePage* p = page.page("222222222");
        QVERIFY(spinUntil([&] { return connected(p) && !p->blockedUnderToolbar(); }));
        settle();
        QVERIFY(spinUntil([&] { return toolbarTexts(p).contains("1/2"); }));
        QVERIFY(toolbarTexts(p).contains(QString::fromUtf8("选择屏幕")));
        QVERIFY(tap(p, "monitorDropdown"));
        QMenu* list = nullptr;
        QVERIFY(spinUntil([&] { return (list = p->toolbar()->findChild<QMenu*>("monitorList")) != nullptr; }));
        QStringList items;
        for (QAction* a : list->actions())
            items << a->text();
        QCOMPARE(items, (QStringList {QString::fromUtf8("屏幕 1"), QString::fromUtf8("屏幕 2")}));
        list->actions().at(1)->trigger();
        QVERIFY(spinUntil([&] { return CurrentDisplayState::find("222222222")->value() == 1; }));
        QVERIFY(spinUntil([&] { return toolbarTexts(p).contains("2/2"); }));
        QVERIFY(journalHas("222222222", "switch_display"));

        ShowRemoteCursorState::find("222222222")->set(true);
        RemoteCursorMovedState::find("222222222")->set(true);
        QVERIFY(p->cursorLayer()->isVisible());
        QJsonObject embedded {{"name", "switch_display"}, {"display", "1"}, {"x", "64"}, {"y", "0"}, {"width", "64"}, {"height", "48"}, {"cursor_embedded", "1"}, {"original_width", "64"}, {"original_height", "48"}};
        QVERIFY(injectEvent(p, embedded));
        QVERIFY(spinUntil([&] { return p->ffi()->canvasModel->cursorEmbedded(); }));
        QVERIFY(!p->cursorLayer()->isVisible());
    }
};

QTEST_MAIN(TestRemoteWindow)
#include "test_remote_window.moc"
