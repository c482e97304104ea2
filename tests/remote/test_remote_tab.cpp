// A remote-desktop tab's label, its context menu's entries and the
// per-peer states its page owns.
#include "bridge_session_core_port.h"
#include "ffi.h"
#include "peer_bool_option.h"
#include "peer_state.h"
#include "remote_page_states.h"
#include "remote_tab_label.h"
#include "remote_tab_menu.h"
#include "shared_registry.h"

#include <QTest>

using Item = RemoteTabMenu::Item;
using Items = std::vector<Item>;
using Permissions = QMap<QString, bool>;
Q_DECLARE_METATYPE(Permissions)

namespace {

// Turns a menu's items into one space-separated string, so a row's expected entries fit in one
// column. The table is indexed by each item's integer value, so its order has to follow
// RemoteTabMenu::Item's.
QString names(const Items& items)
{
    static const char* n[] = {"toolbar", "move", "restart", "lock", "cad", "-", "fingerprint", "close"};
    QStringList out;
    for (Item i : items)
        out << n[int(i)];
    return out.join(' ');
}

// Passed as the translator to the tooltip, so the expected texts are the untranslated ones.
QString identity(const QString& s)
{
    return s;
}

} // namespace

class TestRemoteTab : public QObject {
    Q_OBJECT

private slots:
    void menuEntries_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<Permissions>("permissions");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("viewOnly");
        QTest::addColumn<bool>("sas");
        QTest::addColumn<QString>("entries");
        const Permissions none;
        // Compared with this first row: a second tab adds move. A Windows peer shows cad only with
        // secure attention, while a Linux peer shows it without. View only, or a refused keyboard,
        // drops lock and cad. A refused restart drops restart, and an Android peer loses restart
        // and cad.
        QTest::newRow("one tab, Linux peer") << 1 << none << "Linux" << false << false
                                             << "toolbar restart lock cad - fingerprint close";
        QTest::newRow("two tabs") << 2 << none << "Linux" << false << false
                                  << "toolbar move restart lock cad - fingerprint close";
        QTest::newRow("Windows without secure attention") << 1 << none << "Windows" << false << false
                                                          << "toolbar restart lock - fingerprint close";
        QTest::newRow("Windows with secure attention") << 1 << none << "Windows" << false << true
                                                       << "toolbar restart lock cad - fingerprint close";
        QTest::newRow("view only") << 1 << none << "Linux" << true << true << "toolbar restart - fingerprint close";
        QTest::newRow("keyboard refused") << 1 << Permissions {{"keyboard", false}} << "Mac OS" << false << true
                                          << "toolbar restart - fingerprint close";
        QTest::newRow("restart refused") << 1 << Permissions {{"restart", false}} << "Windows" << false << false
                                         << "toolbar lock - fingerprint close";
        QTest::newRow("Android peer") << 1 << none << "Android" << false << false << "toolbar lock - fingerprint close";
    }

    void menuEntries()
    {
        QFETCH(int, tabs);
        QFETCH(Permissions, permissions);
        QFETCH(QString, platform);
        QFETCH(bool, viewOnly);
        QFETCH(bool, sas);
        QFETCH(QString, entries);
        RemoteTabMenu::Context c;
        c.tabCount = tabs;
        c.permissions = permissions;
        c.platform = platform;
        c.viewOnly = viewOnly;
        c.sasEnabled = sas;
        QCOMPARE(names(RemoteTabMenu::items(c)), entries);
    }

    // Only a mouse's secondary button alone, once the peer is known.
    void menuPress_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("opens");
        // The buttons value is a button mask: 2 is the secondary button alone, 1 the primary, 3
        // both. Only this row, a mouse press of 2 after peer info arrived, opens the menu.
        QTest::newRow("right click") << true << 2 << true << true;
        QTest::newRow("before peer info") << true << 2 << false << false;
        QTest::newRow("touch") << false << 2 << true << false;
        QTest::newRow("left click") << true << 1 << true << false;
        QTest::newRow("both buttons") << true << 3 << true << false;
    }

    void menuPress()
    {
        QFETCH(bool, mouse);
        QFETCH(int, buttons);
        QFETCH(bool, received);
        QFETCH(bool, opens);
        QCOMPARE(RemoteTabMenu::opensOnPress(mouse, buttons, received), opens);
    }

    void tooltip_data()
    {
        QTest::addColumn<QString>("secure");
        QTest::addColumn<QString>("direct");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<QString>("text");
        // The 40-character fingerprint is expected on one line, while the 50-character one is
        // expected split after its 39th character onto a second line.
        const QString fp40 = QString(40, 'a');
        const QString fp50 = QString(39, 'b') + QString(11, 'c');
        // Secure or insecure picks encrypted or unencrypted; an empty second value means direct
        // and _relay means relayed; an empty fingerprint shows N/A.
        QTest::newRow("direct and encrypted, none") << "secure"
                                                    << ""
                                                    << ""
                                                    << "Direct and encrypted connection\nFingerprint:\nN/A";
        QTest::newRow("relayed and encrypted") << "secure"
                                               << "_relay"
                                               << "ab:cd"
                                               << "Relayed and encrypted connection\nFingerprint:\nab:cd";
        QTest::newRow("direct unencrypted, 40") << "insecure"
                                                << "" << fp40 << "Direct and unencrypted connection\nFingerprint:\n" + fp40;
        QTest::newRow("relayed unencrypted, 50") << "insecure"
                                                 << "_relay" << fp50
                                                 << "Relayed and unencrypted connection\nFingerprint:\n" + QString(39, 'b') + "\n" + QString(11, 'c');
    }

    void tooltip()
    {
        QFETCH(QString, secure);
        QFETCH(QString, direct);
        QFETCH(QString, fingerprint);
        QFETCH(QString, text);
        QCOMPARE(RemoteTabLabel::tooltip(secure, direct, fingerprint, identity), text);
        // The icon path joins the two values, so secure and _relay give assets/secure_relay.svg.
        QCOMPARE(RemoteTabLabel::iconAsset(secure, direct), "assets/" + secure + direct + ".svg");
    }

    void moveTabArgument()
    {
        // The three values are joined by commas in the order given.
        QCOMPARE(RemoteTabMenu::moveTabArgument(4, "123", "abc"), QString("4,123,abc"));
    }

    // A page of the same peer opened while the old one is still disposing:
    // the old page's late removal leaves the new page's states and session.
    void ownerTokens()
    {
        auto& reg = rx::SharedRegistry::instance();
        // Clearing the registry first keeps states left by other tests from changing what is found
        // below.
        reg.clear();
        // Privacy mode is set before the first page's init, so the check below shows that
        // initSharedStates keeps a value that already exists.
        PrivacyModeState::init("P")->set(true);
        // Each init hands back a token, and removeSharedStates removes only when it is given the
        // current one.
        const auto oldToken = RemotePageStates::initSharedStates("P");
        QVERIFY(PrivacyModeState::find("P")->value()); // kept across pages
        auto oldFfi = FFI::create(bridgeSessionPorts());
        reg.put(oldFfi, "P");
        KeyboardEnabledState::find("P")->set(false);
        FingerprintState::find("P")->set("ff");

        // A second init for the same peer, with the old page's states still present, resets
        // keyboard enabled to true and the fingerprint to empty, and yields a new token.
        const auto newToken = RemotePageStates::initSharedStates("P");
        auto newFfi = FFI::create(bridgeSessionPorts());
        reg.put(newFfi, "P");
        QVERIFY(KeyboardEnabledState::find("P")->value()); // reset for the new page
        QCOMPARE(FingerprintState::find("P")->value(), QString());

        // The old page's late cleanup: its stale token and FFI both answer false and leave the
        // fingerprint state and the new FFI in place.
        QVERIFY(!RemotePageStates::removeSharedStates("P", oldToken));
        QVERIFY(!RemotePageStates::removeFfi("P", oldFfi));
        QVERIFY(FingerprintState::find("P"));
        QCOMPARE(reg.find<FFI>("P"), newFfi);

        // Only the current owner's token and FFI remove anything; after that every per-peer state
        // is gone, privacy mode included, even though it outlived the first init.
        QVERIFY(RemotePageStates::removeSharedStates("P", newToken));
        QVERIFY(RemotePageStates::removeFfi("P", newFfi));
        QVERIFY(!FingerprintState::find("P"));
        QVERIFY(!PrivacyModeState::find("P"));
        QVERIFY(!UnreadChatCountState::find("P"));
        QVERIFY(!CurrentDisplayState::find("P"));
        // The peer's bool options are registered under PeerBoolOption::tag of the peer id and are
        // removed with the rest.
        QVERIFY(!reg.isRegistered<PeerBoolOption::Value>(PeerBoolOption::tag("P")));
        QVERIFY(!reg.find<FFI>("P"));
    }
};

// Runs without a GUI application, since none of these cases shows a widget.
QTEST_GUILESS_MAIN(TestRemoteTab)
#include "test_remote_tab.moc"
