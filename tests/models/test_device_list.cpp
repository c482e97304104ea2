// The home page's device list without widgets: the search over IDs, the
// selection the side panel follows, the status images, this device's
// password line, and the row actions (connect, copy, rename, delete).
#include "ab_model.h"
#include "await_task.h"
#include "device_list_fixtures.h"
#include "device_list_model.h"
#include "device_peer_search_text.h"
#include "fake_device_list_core.h"
#include "fake_server_core.h"
#include "fake_timers.h"
#include "outside_text.h"
#include "server_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <memory>

namespace {

// Builds a callback_query_onlines event whose onlines and offlines fields carry the given ID
// strings and hands it to the fake core's events; the check fails when deliver returns false, and
// a failing QVERIFY returns from this helper only, so the calling test runs on.
void onlines(FakeCoreEvents& events, const QString& on, const QString& off)
{
    const QVariantMap event {{QStringLiteral("name"), QStringLiteral("callback_query_onlines")},
                             {QStringLiteral("onlines"), on},
                             {QStringLiteral("offlines"), off}};
    QVERIFY(events.deliver(event));
}

// Joins the IDs in list order with commas, so an empty list gives an empty string and a whole
// filtered list can be compared with one data column.
QString ids(const std::vector<Peer>& list)
{
    QStringList out;
    for (const Peer& p : list)
        out << p.id;
    return out.join(QLatin1Char(','));
}

// Only id, platform and online are set; every other field keeps the Peer default, which is all
// imgName and rowName need here.
Peer peer(const QString& id, const QString& platform, bool online)
{
    Peer p;
    p.id = id;
    p.platform = platform;
    p.online = online;
    return p;
}

// Drops each mainGetPermanentPassword entry and keeps the rest in order, so a call log can be
// compared with the delete's own steps whatever password reads the model made alongside them.
QStringList withoutPassword(const QStringList& calls)
{
    QStringList out;
    for (const QString& c : calls)
        if (c != QLatin1String("mainGetPermanentPassword"))
            out << c;
    return out;
}

} // namespace

// Each test function starts from fakes built in init: the test drives the core's events, the
// search text and the timers, and reads back the core's and the UI's call logs, the address book
// and the model's state.
class TestDeviceList : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before every test function and every data row, so no state carries over
    // from one row to the next.
    void init()
    {
        core_ = std::make_shared<FakeDeviceListCore>();
        ui_ = std::make_shared<RecordingDeviceListUi>();
        timers_ = std::make_shared<FakeTimers>();
        search_ = std::make_shared<DevicePeerSearchText>();
        serverCore_ = std::make_shared<FakeServerCore>();
        ServerModel::Services s;
        s.core = serverCore_;
        // The sleep finishes at once, so awaiting the server model's tasks never waits.
        s.sleep = [](int) -> QCoro::Task<> { co_return; };
        // Translation returns its input, which is why the toasts below are compared with their
        // source text.
        s.translate = [](const QString& t) { return t; };
        server_ = std::make_unique<ServerModel>(s, false);
        // This device's ID: isThisDevice compares rows against it, and the search test loads it as
        // its first record.
        server_->serverId.setId(QStringLiteral("123456789"));
        ab_ = std::make_unique<testing::CountingAb>();
        // Built last because makeModel hands the model the fakes, the server model and the address
        // book made above.
        model_ = makeModel();
    }
    // The model goes first because it holds the server model by raw pointer and reaches the
    // address book through a lambda over ab_; destroying those first would leave it pointing at
    // freed objects.
    void cleanup()
    {
        model_.reset();
        ab_.reset();
        server_.reset();
    }

    // The search looks at IDs only, as typed; the header counts all.
    void searchMatchesIdsOnly_data()
    {
        // expected is the comma-joined IDs of the filtered rows in load order, empty when nothing
        // matches.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty: all") << ""
                                    << "123456789,99923,555000,777000,ab5550";
        QTest::newRow("23 anywhere in the ID") << "23"
                                               << "123456789,99923";
        // 办公 and host23 occur only in a note name or a host name (each load entry reads id|note
        // name|host name|platform), so neither finds a row.
        QTest::newRow("a note name finds nothing") << "办公"
                                                   << "";
        QTest::newRow("a computer name finds nothing") << "host23"
                                                       << "";
        // The text is not trimmed: " 23" must occur as typed, blank included, and no ID holds a
        // blank.
        QTest::newRow("a leading blank matches no ID") << " 23"
                                                       << "";
        QTest::newRow("case-sensitive, exact") << "555000"
                                               << "555000";
        // Letters in an ID are compared as they are: a search that ignored
        // case would find ab5550 here.
        QTest::newRow("upper case finds no lower-case ID") << "AB5"
                                                           << "";
        QTest::newRow("the same case finds it") << "ab5"
                                                << "ab5550";
    }
    void searchMatchesIdsOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Five records, two of them holding the searched text in a note name or host name, so the
        // rows above show those fields are never searched.
        testing::loadRecentPeers(core_->events, {"123456789|||Windows", "99923|||macOS", "555000|办公室23|host23|Linux", "777000||host23|Windows", "ab5550|||Linux"});
        search_->updateText(text);
        QCOMPARE(ids(model_->filtered()), expected);
        // The count covers the whole list, not the filtered rows, so it stays 5 for every search.
        QCOMPARE(model_->totalCount(), 5);
    }

    // Until the list arrives the side panel shows the placeholder; then the
    // first row of the filtered list is selected.
    void firstRowSelected()
    {
        // Before any list arrives nothing is selected and shownPeer returns the placeholder
        // record: every text field "-", relay forced on, offline.
        QVERIFY(!model_->deviceIndex.selectedPeer());
        const Peer placeholder = model_->shownPeer();
        QCOMPARE(placeholder.id, QStringLiteral("-"));
        QCOMPARE(placeholder.hostname, QStringLiteral("-"));
        QCOMPARE(placeholder.alias, QStringLiteral("-"));
        QVERIFY(placeholder.forceAlwaysRelay);
        QVERIFY(!placeholder.online);

        // The search is set before the load: with "9" only 222999 and 333999 pass, so the first
        // selected row is 222999, not the first loaded record 111000.
        search_->updateText(QStringLiteral("9"));
        testing::loadRecentPeers(core_->events, {"111000|||Windows", "222999|b||Windows", "333999|||Windows"});
        QCOMPARE(model_->deviceIndex.selectedIndex(), 0);
        QCOMPARE(model_->shownPeer().id, QStringLiteral("222999"));
        QVERIFY(model_->rowSelected(0));
        QVERIFY(!model_->rowSelected(1));

        // A primary click moves it; the side panel shows that row's record.
        model_->clickRow(1);
        QCOMPARE(model_->shownPeer().id, QStringLiteral("333999"));
        QVERIFY(model_->rowSelected(1));
    }

    // The side panel follows the highlighted row by ID and note name, so the
    // buttons beside it always act on the device drawn as selected.
    void sidePanelFollowsTheRow_data()
    {
        // first is the initial load, click the row then clicked, search the text typed afterwards,
        // reload an optional second load; the last three are the expected panel ID, panel note
        // name and highlighted row, -1 for none.
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<int>("click");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("reload");
        QTest::addColumn<QString>("shownId");
        QTest::addColumn<QString>("shownAlias");
        QTest::addColumn<int>("highlighted");
        const QStringList two {"111|||Windows", "222|||Windows"};
        // Clicking row 0 selects 111; searching 222 leaves one row, 222, at position 0, so the
        // highlight stays there and the panel moves on to 222.
        QTest::newRow("same note name, another device comes to the row")
            << two << 0 << "222" << QStringList {} << "222"
            << "" << 0;
        QTest::newRow("a rename reaches the panel after the reload")
            << two << 1 << "" << QStringList {"111|||Windows", "222|家里||Windows"} << "222"
            << "家里" << 1;
        // The reload drops 111 from under row 0, so 222 moves up to row 0 and the panel shows it.
        QTest::newRow("a deletion brings the next device up")
            << two << 0 << "" << QStringList {"222|||Windows"} << "222"
            << "" << 0;
        // Row 1 (222) was clicked; searching 111 leaves one row, so position 1 has no row, nothing
        // is lit and the panel keeps 222.
        QTest::newRow("fewer rows than the position: none highlighted, the panel keeps its device")
            << two << 1 << "111" << QStringList {} << "222"
            << "" << -1;
        // Only 111's host name changes, so the panel stays on 111.
        QTest::newRow("other fields changing keep the record")
            << two << 0 << "" << QStringList {"111||newhost|Windows", "222|||Windows"} << "111"
            << "" << 0;
    }
    // Runs one row: load, click, search, optional reload, then checks the panel's record and that
    // the lit row, if any, holds the panel's device.
    void sidePanelFollowsTheRow()
    {
        QFETCH(QStringList, first);
        QFETCH(int, click);
        QFETCH(QString, search);
        QFETCH(QStringList, reload);
        QFETCH(QString, shownId);
        QFETCH(QString, shownAlias);
        QFETCH(int, highlighted);
        testing::loadRecentPeers(core_->events, first);
        model_->clickRow(click);
        search_->updateText(search);
        // An empty reload column means no second load at all, not a load of an empty list.
        if (!reload.isEmpty())
            testing::loadRecentPeers(core_->events, reload);
        QCOMPARE(model_->shownPeer().id, shownId);
        QCOMPARE(model_->shownPeer().alias, shownAlias);
        const std::vector<Peer> rows = model_->filtered();
        int lit = -1;
        // Scans every filtered row; lit ends as the last selected position, or -1 when none is.
        for (int i = 0; i < int(rows.size()); ++i)
            if (model_->rowSelected(i))
                lit = i;
        QCOMPARE(lit, highlighted);
        // A lit row must be the panel's device, which ties the highlight and the buttons to one
        // record.
        if (lit >= 0)
            QCOMPARE(rows[size_t(lit)].id, shownId);
    }

    // Going back to a wider search brings the highlighted row back.
    void refilteringKeepsThePosition()
    {
        // Row 2 (333) is clicked; the search "2" then leaves only 222, so position 2 has no row
        // and the panel keeps 333.
        testing::loadRecentPeers(core_->events, {"111|||Windows", "222|||Windows", "333|||Windows"});
        model_->clickRow(2);
        search_->updateText(QStringLiteral("2"));
        QCOMPARE(ids(model_->filtered()), QStringLiteral("222"));
        QCOMPARE(model_->shownPeer().id, QStringLiteral("333"));
        // Clearing the search restores three rows, and the kept position 2 lights 333 again.
        search_->updateText(QString());
        QCOMPARE(ids(model_->filtered()), QStringLiteral("111,222,333"));
        QVERIFY(model_->rowSelected(2));
        QCOMPARE(model_->shownPeer().id, QStringLiteral("333"));
        // Online answers change the rows' images, not the selection.
        onlines(core_->events, QStringLiteral("333"), QString());
        QVERIFY(model_->filtered()[2].online);
        QCOMPARE(model_->shownPeer().id, QStringLiteral("333"));
    }

    // Windows and macOS map to their own image, every other name to the unknown one; offline adds
    // _1, and the match is case-sensitive.
    void iconTable_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("image");
        QTest::newRow("Windows online") << "Windows" << true << "assets/device_pc.png";
        QTest::newRow("Windows offline") << "Windows" << false << "assets/device_pc_1.png";
        QTest::newRow("macOS online") << "macOS" << true << "assets/device_mac.png";
        QTest::newRow("macOS offline") << "macOS" << false << "assets/device_mac_1.png";
        QTest::newRow("Linux online") << "Linux" << true << "assets/device_unknown.png";
        QTest::newRow("Linux offline") << "Linux" << false << "assets/device_unknown_1.png";
        QTest::newRow("exact case only") << "windows" << true << "assets/device_unknown.png";
        QTest::newRow("none") << "" << false << "assets/device_unknown_1.png";
    }
    // imgName is static, so it is checked on bare records without a loaded list.
    void iconTable()
    {
        QFETCH(QString, platform);
        QFETCH(bool, online);
        QFETCH(QString, image);
        QCOMPARE(DeviceListModel::imgName(peer(QStringLiteral("1"), platform, online)), image);
    }

    // rowName shows the note name when it is non-empty and the ID otherwise.
    void rowShowsTheNoteNameOrTheId()
    {
        Peer p = peer(QStringLiteral("123456789"), QStringLiteral("Windows"), false);
        QCOMPARE(model_->rowName(p), QStringLiteral("123456789"));
        p.alias = QStringLiteral("书房");
        QCOMPARE(model_->rowName(p), QStringLiteral("书房"));
    }

    // The password line stands only beside this device's record; its text
    // comes from the temporary password or the core's permanent one.
    void passwordLineOnlyForThisDevice()
    {
        // The server ID itself, one digit longer and one digit shorter, so a prefix match in
        // either direction would light the wrong rows.
        testing::loadRecentPeers(core_->events, {"123456789|||Windows", "1234567890|||Windows", "12345678|||Windows"});
        const std::vector<Peer> rows = model_->filtered();
        QVERIFY(model_->isThisDevice(rows[0]));
        QVERIFY(!model_->isThisDevice(rows[1]));
        QVERIFY(!model_->isThisDevice(rows[2]));
        // The placeholder's "-" ID is never this device.
        QVERIFY(!model_->isThisDevice(DeviceListModel::placeholderPeer()));
        // Grouped with blanks, the ID still matches.
        server_->serverId.setText(QStringLiteral("123 456 789"));
        QVERIFY(model_->isThisDevice(rows[0]));

        // Before any updatePwdInfo the line shows "-".
        QCOMPARE(model_->passwordText(), QStringLiteral("-"));
        // With only the temporary password the line takes the text the server model holds after
        // its update, and the core's permanent password is never read.
        serverCore_->options[QStringLiteral("verification-method")] = QStringLiteral("use-temporary-password");
        // The server model is updated before the list's line, so the line is built from the method
        // just set.
        testing::await(server_->updatePasswordModel());
        testing::await(model_->updatePwdInfo());
        QCOMPARE(model_->passwordText(), QStringLiteral("abc123"));
        QVERIFY(!core_->calls.contains(QStringLiteral("mainGetPermanentPassword")));

        // With both methods allowed the line shows the core's permanent password.
        serverCore_->options[QStringLiteral("verification-method")] = QStringLiteral("use-both-passwords");
        testing::await(server_->updatePasswordModel());
        testing::await(model_->updatePwdInfo());
        QCOMPARE(model_->passwordText(), QStringLiteral("perm-pass"));

        // A failing read leaves the line as it was.
        core_->failing << QStringLiteral("mainGetPermanentPassword");
        core_->permanentPassword = QStringLiteral("other");
        testing::await(model_->updatePwdInfo());
        QCOMPARE(model_->passwordText(), QStringLiteral("perm-pass"));

        // The password starts shown; each toggle flips it.
        QVERIFY(!model_->passwordObscured());
        model_->togglePasswordObscured();
        QVERIFY(model_->passwordObscured());
    }

    // The list is asked for and the password line read once the first
    // frame is drawn, not while the panel is being built.
    void startWaitsForTheFirstFrame()
    {
        // start only schedules work; nothing reaches the core until the timers run.
        model_->start();
        QVERIFY(core_->calls.isEmpty());
        // advance(0) fires what was queued for the next frame: the list load, then the permanent
        // password read, in that order.
        timers_->advance(0);
        QCOMPARE(core_->calls, (QStringList {"mainLoadRecentPeers", "mainGetPermanentPassword"}));
    }

    // A list shown after another one takes the events although the first
    // one is deleted only later.
    void aNewListTakesTheEventsOnceTheOldOneIsDisposed()
    {
        // After dispose the old model takes no more events, though it still exists until it is
        // reset below.
        model_->dispose();
        auto second = makeModel();
        testing::loadRecentPeers(core_->events, {"111|||Windows"});
        QCOMPARE(second->totalCount(), 1);
        // The old model's count stays 0, so the load went only to the new one.
        QCOMPARE(model_->totalCount(), 0);
        model_.reset();
        // Deleting the old model afterwards does not take the events away from the new one.
        testing::loadRecentPeers(core_->events, {"111|||Windows", "222|||Windows"});
        QCOMPARE(second->totalCount(), 2);
    }

    void connectButtons_data()
    {
        // Signed out, both buttons open the login; signed in, the connect call carries the ID and
        // ft=1 only for file transfer.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("fileTransfer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("signed out: login") << false << false << "login";
        QTest::newRow("signed out, file transfer: login") << false << true << "login";
        QTest::newRow("remote control") << true << false << "connect 222 ft=0";
        QTest::newRow("file transfer") << true << true << "connect 222 ft=1";
    }
    void connectButtons()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, fileTransfer);
        QFETCH(QString, expected);
        ui_->signedInFlag = signedIn;
        model_->connectTo(QStringLiteral("222"), fileTransfer);
        // Exactly one UI call per press, so a signed-out press never also connects.
        QCOMPARE(ui_->calls, QStringList {expected});
    }

    void copyIdCopiesAsStored()
    {
        // The ID is copied exactly as given, then a toast confirms it, in that order.
        model_->copyId(QStringLiteral("123456789"));
        QCOMPARE(ui_->calls, (QStringList {"copy 123456789", "toast 已复制识别码"}));
    }

    void renameDialogStartsWithTheStoredNoteName()
    {
        // getAlias answers with the stored note name, an empty string when none is stored, and no
        // value only when the read fails.
        core_->aliases[QStringLiteral("222")] = QStringLiteral("家里");
        QCOMPARE(testing::await(model_->getAlias(QStringLiteral("222"))), std::optional<QString>(QStringLiteral("家里")));
        QCOMPARE(testing::await(model_->getAlias(QStringLiteral("333"))), std::optional<QString>(QString()));
        // One of 10 MB starts it as the record keeps it: a line, marked.
        core_->aliases[QStringLiteral("444")] = QString(10 * 1000 * 1000, QLatin1Char('n'));
        QCOMPARE(testing::await(model_->getAlias(QStringLiteral("444"))), std::optional<QString>(QString(kMaxOutsideLine, QLatin1Char('n')) + kOutsideCutMark));
        // A failing read gives an empty optional, which differs from the empty string returned for
        // a device with no note name.
        core_->failing << QStringLiteral("mainGetPeerOption");
        QCOMPARE(testing::await(model_->getAlias(QStringLiteral("222"))), std::optional<QString>());
    }

    // Under 15 UTF-16 units, trimmed, is stored, put into the address book
    // and pushed, and the list is asked for after the next frame.
    void rename_data()
    {
        // Length is counted in UTF-16 units after trimming and must stay below 15; stored is what
        // the core and the book receive.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("14 characters") << "abcdefghijklmn" << true << "abcdefghijklmn";
        QTest::newRow("15 characters") << "abcdefghijklmno" << false << "";
        QTest::newRow("14 with blanks around") << "  abcdefghijklmn  " << true << "abcdefghijklmn";
        QTest::newRow("14 CJK characters") << "一二三四五六七八九十一二三四" << true << "一二三四五六七八九十一二三四";
        // Each 😀 is a surrogate pair, two units, so seven make 14 and the a makes 15, which is
        // refused; the 14 CJK characters are one unit each and pass.
        QTest::newRow("7 emoji are 14 units, one more is 15") << "😀😀😀😀😀😀😀a" << false << "";
        // Blanks only trim to an empty name, which is accepted and stored as empty.
        QTest::newRow("empty clears the note name") << "   " << true << "";
    }
    void rename()
    {
        QFETCH(QString, entry);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        // The address book holds 222 with the note name old, so a change or its absence shows
        // whether the book was updated.
        Peer book;
        book.id = QStringLiteral("222");
        book.alias = QStringLiteral("old");
        ab_->bookPeers.set({book});
        auto inProgress = std::make_shared<rx::RxBool>(false);
        QList<bool> progress;
        // Records each value the progress flag takes, so the test sees whether it was raised at
        // all.
        inProgress->listen([&](bool on) { progress << on; });

        // submitRename's result says whether the dialog closes.
        const bool closes = testing::await(model_->submitRename(QStringLiteral("222"), entry, inProgress));
        QCOMPARE(closes, accepted);
        QVERIFY(!inProgress->value());
        // A refused entry only shows the toast: no core call, the book keeps old, nothing is
        // pushed and the progress flag is never set.
        if (!accepted) {
            QCOMPARE(ui_->calls, QStringList {"toast 备注名长度应小于15个字符"});
            QVERIFY(core_->calls.isEmpty());
            QCOMPARE(ab_->bookPeers().front().alias, QStringLiteral("old"));
            QCOMPARE(ab_->pushes, 0);
            QVERIFY(progress.isEmpty());
            return;
        }
        // The core gets one store with the trimmed name in brackets, then the book record takes
        // the same name and one upload starts.
        QCOMPARE(core_->calls, QStringList {"mainSetPeerAlias 222 [" + stored + "]"});
        QCOMPARE(ab_->bookPeers().front().alias, stored);
        QCOMPARE(ab_->pushes, 1);
        // The flag is raised for the store and lowered after it, and no toast is shown.
        QCOMPARE(progress, (QList<bool> {true, false}));
        QVERIFY(ui_->calls.isEmpty());
        // The reload is queued for the next frame, not sent during submitRename.
        timers_->advance(0);
        QCOMPARE(core_->calls.last(), QStringLiteral("mainLoadRecentPeers"));
    }

    // A store the core refuses stops the progress and says so; the address
    // book keeps its name, nothing is pushed, the list is not asked for.
    void renameWithAFailingStore()
    {
        Peer book;
        book.id = QStringLiteral("222");
        book.alias = QStringLiteral("old");
        ab_->bookPeers.set({book});
        // The store fails, so the dialog stays open and the flag still ends low.
        core_->failing << QStringLiteral("mainSetPeerAlias");
        auto inProgress = std::make_shared<rx::RxBool>(false);
        QVERIFY(!testing::await(model_->submitRename(QStringLiteral("222"), QStringLiteral("new"), inProgress)));
        QVERIFY(!inProgress->value());
        QCOMPARE(ui_->calls.size(), 1);
        // Only the start of the toast is fixed; what follows it is left open.
        QVERIFY(ui_->calls.front().startsWith(QStringLiteral("toast 备注名保存失败")));
        QCOMPARE(ab_->bookPeers().front().alias, QStringLiteral("old"));
        QCOMPARE(ab_->pushes, 0);
        // Running the timers adds nothing: the refused store queues no reload.
        timers_->advance(0);
        QCOMPARE(core_->calls, QStringList {"mainSetPeerAlias 222 [new]"});
    }

    // A device the address book lacks is still renamed in the core, and the
    // upload still starts.
    void renameWithoutABookRecord()
    {
        // The address book is empty here, so only the core store and the push can happen.
        auto inProgress = std::make_shared<rx::RxBool>(false);
        QVERIFY(testing::await(model_->submitRename(QStringLiteral("333"), QStringLiteral("x"), inProgress)));
        QCOMPARE(core_->aliases.value(QStringLiteral("333")), QStringLiteral("x"));
        QVERIFY(ab_->bookPeers().empty());
        QCOMPARE(ab_->pushes, 1);
    }

    // Only the first favourite entry of the device goes, and the favourites
    // are stored only when one went.
    void remove_data()
    {
        // favs is the core's favourite list before the delete, expected the core's full call log.
        QTest::addColumn<QStringList>("favs");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("not a favourite")
            << QStringList {"111"} << QStringList {"mainGetFav", "mainRemovePeer 222", "mainLoadRecentPeers"};
        QTest::newRow("no favourites") << QStringList {} << QStringList {"mainGetFav", "mainRemovePeer 222", "mainLoadRecentPeers"};
        // Of two 222 entries only the first goes: 333,222,111,222 is stored as 333,111,222.
        QTest::newRow("listed twice loses the first")
            << QStringList {"333", "222", "111", "222"}
            << QStringList {"mainGetFav", "mainStoreFav 333,111,222", "mainRemovePeer 222", "mainLoadRecentPeers"};
        // Removing the only favourite stores an empty list, logged with nothing after the space.
        QTest::newRow("the only favourite")
            << QStringList {"222"} << QStringList {"mainGetFav", "mainStoreFav ", "mainRemovePeer 222", "mainLoadRecentPeers"};
    }
    void remove()
    {
        QFETCH(QStringList, favs);
        QFETCH(QStringList, expected);
        core_->favs = favs;
        Peer book;
        book.id = QStringLiteral("222");
        ab_->bookPeers.set({book});
        // The reload is already in the log without advancing the timers, so the delete reloads the
        // list itself before returning true.
        QVERIFY(testing::await(model_->submitDelete(QStringLiteral("222"))));
        QCOMPARE(core_->calls, expected);
        QVERIFY(ui_->calls.isEmpty());
        // The address book keeps its record.
        QCOMPARE(ab_->bookPeers().size(), size_t(1));
    }

    // A failing step stops the delete there, keeps the dialog open and says so.
    void removeWithAFailingStep_data()
    {
        // With favourites 222,111 the store writes 111; each row fails one step, and the log ends
        // at that step.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("favourites unread") << "mainGetFav" << QStringList {"mainGetFav"};
        QTest::newRow("favourites unstored") << "mainStoreFav" << QStringList {"mainGetFav", "mainStoreFav 111"};
        QTest::newRow("removal refused") << "mainRemovePeer"
                                         << QStringList {"mainGetFav", "mainStoreFav 111", "mainRemovePeer 222"};
        // Even a failing reload, after the removal went through, counts as a failed delete.
        QTest::newRow("reload refused") << "mainLoadRecentPeers"
                                        << QStringList {"mainGetFav", "mainStoreFav 111", "mainRemovePeer 222", "mainLoadRecentPeers"};
    }
    void removeWithAFailingStep()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, expected);
        core_->favs = QStringList {"222", "111"};
        core_->failing << failing;
        QVERIFY(!testing::await(model_->submitDelete(QStringLiteral("222"))));
        // Password reads are left out so the log holds only the delete's steps.
        QCOMPARE(withoutPassword(core_->calls), expected);
        QCOMPARE(ui_->calls.size(), 1);
        QVERIFY(ui_->calls.front().startsWith(QStringLiteral("toast 删除设备失败")));
    }

private:
    // Builds a list model over this fixture's fakes; ab is a lambda, so the model gets whatever
    // ab_ holds each time it asks.
    std::unique_ptr<DeviceListModel> makeModel()
    {
        DeviceListModel::Services s;
        s.core = core_;
        s.ui = ui_;
        s.timers = timers_;
        s.search = search_;
        s.server = server_.get();
        s.ab = [this]() -> AbModel* { return ab_.get(); };
        s.translate = [](const QString& t) { return t; };
        return std::make_unique<DeviceListModel>(s);
    }

    std::shared_ptr<FakeDeviceListCore> core_;
    std::shared_ptr<RecordingDeviceListUi> ui_;
    std::shared_ptr<FakeTimers> timers_;
    std::shared_ptr<DevicePeerSearchText> search_;
    std::shared_ptr<FakeServerCore> serverCore_;
    std::unique_ptr<ServerModel> server_;
    std::unique_ptr<testing::CountingAb> ab_;
    std::unique_ptr<DeviceListModel> model_;
};

// Runs the tests under a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TestDeviceList)
#include "test_device_list.moc"
