// The remote-desktop window for real over the stand-in core and its
// simulated peers: tabs with their pages and sessions, the layers while a
// session connects, the tab label and menu, a hand-over to another window
// and the keyboard-layout question for a Mac peer.
#include "../bridge/standin_core.h"
#include "../windows/fakes.h"
#include "close_session_on_dispose.h"
#include "connection_tab_page.h"
#include "connection_type_state.h"
#include "desktop_tab_controller.h"
#include "ffi.h"
#include "ffi_remote_core_port.h"
#include "image_paint.h"
#include "kb_chooser.h"
#include "peer_state.h"
#include "platform_ffi.h"
#include "remote_count_state.h"
#include "remote_page.h"
#include "remote_tab_label_view.h"
#include "remote_toolbar.h"
#include "remote_window_handler.h"
#include "shared_registry.h"
#include "toolbar_state.h"
#include "windows_runtime.h"

#include "await_task.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

void configureSim(bool enabled, int width = 64, int height = 48, int fps = 30)
{
    auto fn = reinterpret_cast<void (*)(int, int, int, int)>(StandinCore::instance().symbol("tessaro_test_sim_configure"));
    fn(enabled ? 1 : 0, width, height, fps);
}

QString json(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Lets the pages that were removed run their disposal.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        drainCore();
    }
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

} // namespace

class TestRemoteWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::shared_ptr<FakeKit> kit_;
    std::shared_ptr<FakeCore> core_;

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
                                            "*":{"own_picture":true,"view_style":"adaptive"}})");
        testing::await(platformFFI().init(QStringLiteral("remote"), 5));
        QVERIFY(platformFFI().ffiBind.isBound());
        rx::SharedRegistry::instance().put<RemoteCorePort>(std::make_shared<FfiRemoteCorePort>());
        configureSim(true);
    }

    void init()
    {
        kit_ = std::make_shared<FakeKit>();
        core_ = std::make_shared<FakeCore>();
        windowServices().kit = kit_;
        windowServices().core = core_;
    }

    // A window's first peer: its page, session and states; the blocking
    // layers until the first frame; the label with the connection's icon
    // and fingerprint; the toolbar.
    void firstTabConnects()
    {
        ConnectionTabPage page({{"id", "111111111"}, {"windowId", 5}});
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
        ConnectionTabPage page({{"id", "111111111"}, {"windowId", 5}});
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
        QCOMPARE(menu, (QStringList {"Hide Toolbar", "Move tab to new window", "Restart Remote Device", "Insert Lock",
                                     "Insert Ctrl + Alt + Del", "-", "Copy Fingerprint", "Close"}));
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

    // A hand-over keeps the core session open; the old window drops the
    // tab and its states.
    void handOverKeepsTheSession()
    {
        ConnectionTabPage page({{"id", "444444444"}, {"windowId", 6}});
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
            ConnectionTabPage page({{"id", "333333333"}, {"windowId", 7}});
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
        ConnectionTabPage page({{"id", "333333333"}, {"windowId", 7}});
        page.show();
        RemotePage* p = page.page("333333333");
        QVERIFY(spinUntil([&] { return connected(p); }));
        settle();
        QVERIFY(!p->findChild<QWidget*>("kbLayoutTypeDialog"));
    }
};

QTEST_MAIN(TestRemoteWindow)
#include "test_remote_window.moc"
