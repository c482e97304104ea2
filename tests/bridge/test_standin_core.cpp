// What the stand-in core keeps: option stores in files shared by several
// processes, this device's identity and passwords, recent peers, sessions
// and their frames.
#include "await_task.h"
#include "brisko_impl.h"
#include "standin_core.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Gives an empty object when the file cannot be opened or does not hold a JSON object.
QJsonObject fileObject(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Replaces a store file the way another process does: a new file renamed
// over the old one.
void replaceFile(const QString& path, const QJsonObject& content)
{
    // QSaveFile writes a new file and commit() renames it over the old one, so a reader sees
    // either the old content or the new, whole.
    QSaveFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(content).toJson());
    QVERIFY(f.commit());
}

} // namespace

// The slots run in declared order on one BriskoImpl and one state folder, so later tests start
// from what earlier ones left: the seeded-peers test first removes the peer 222222222 that
// recentPeersAndTheirEvent kept.
class TestStandinCore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void optionStores_data();
    void optionStores();
    void repliesKeepEveryText_data();
    void repliesKeepEveryText();
    void filesAreOwnerOnlyAndWrittenBeforeTheReply();
    void anotherProcessesWriteIsSeen();
    void concurrentProcessesLoseNoWrite();
    void deviceIdentityAndPasswords();
    void recentPeersAndTheirEvent();
    void seededRecentPeersWithOnlineStates();
    void recentRecordsKeepWhatCameIn_data();
    void recentRecordsKeepWhatCameIn();
    void sessionCloseEndsItsStream();
    void newerFrameWaitsUntilTheCurrentOneIsConsumed();
    void recordingStaysInItsFolder_data();
    void recordingStaysInItsFolder();

private:
    QTemporaryDir m_state;
    // Created in initTestCase once TESSARO_STATE_DIR is set, and reset in cleanupTestCase.
    std::unique_ptr<BriskoImpl> m_impl;
};

void TestStandinCore::initTestCase()
{
    QVERIFY(m_state.isValid());
    // Set before the bridge is created, so the core's state folder is a "state" folder below the
    // temporary one, as the next check confirms.
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(m_state.path() + QStringLiteral("/state")));
    // The bridge looks up each core function by name through StandinCore::symbol.
    m_impl = std::make_unique<BriskoImpl>([](const char* name) { return StandinCore::instance().symbol(name); });
    QCOMPARE(StandinCore::instance().stateDir(), m_state.path() + QStringLiteral("/state"));
}

void TestStandinCore::cleanupTestCase()
{
    // Lets queued core work finish while m_impl still exists.
    drainCore();
    m_impl.reset();
}

void TestStandinCore::optionStores_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("file");
    // Each store keeps its values in its own file in the state folder.
    QTest::newRow("global") << "global"
                            << "options.json";
    QTest::newRow("local") << "local"
                           << "local.json";
    QTest::newRow("user default") << "userDefault"
                                  << "user_default.json";
    QTest::newRow("local UI") << "localUi"
                              << "local_ui.json";
    QTest::newRow("peer UI") << "peerUi"
                             << "peers.json";
}

void TestStandinCore::optionStores()
{
    QFETCH(QString, store);
    QFETCH(QString, file);
    BriskoImpl& b = *m_impl;
    const QString key = QStringLiteral("key-") + store;
    const QString value = QStringLiteral("值 ") + store;

    // Only the global store is read asynchronously; the peer UI store is read for peer 123456789.
    auto get = [&]() -> QString {
        if (store == QLatin1String("global"))
            return testing::await(b.mainGetOption(key));
        if (store == QLatin1String("local"))
            return b.mainGetLocalOption(key);
        if (store == QLatin1String("userDefault"))
            return b.mainGetUserDefaultOption(key);
        if (store == QLatin1String("localUi"))
            return b.getLocalUiOption(key);
        return b.mainGetPeerUiOptionSync(QStringLiteral("123456789"), key);
    };
    // All writes but the peer UI one are awaited; the peer UI write is synchronous.
    auto set = [&](const QString& v) {
        if (store == QLatin1String("global"))
            testing::await(b.mainSetOption(key, v));
        else if (store == QLatin1String("local"))
            testing::await(b.mainSetLocalOption(key, v));
        else if (store == QLatin1String("userDefault"))
            testing::await(b.mainSetUserDefaultOption(key, v));
        else if (store == QLatin1String("localUi"))
            testing::await(b.setLocalUiOption(key, v));
        else
            b.mainSetPeerUiOptionSync(QStringLiteral("123456789"), key, v);
    };

    QCOMPARE(get(), QString()); // unset reads empty
    set(value);
    QCOMPARE(get(), value);
    // The first write creates the store's file.
    QVERIFY(QFile::exists(m_state.path() + QStringLiteral("/state/") + file));
    set(QString());
    QCOMPARE(get(), QString());
}

void TestStandinCore::repliesKeepEveryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ASCII") << QStringLiteral("plain text 123");
    QTest::newRow("two-byte") << QStringLiteral("café ü");
    QTest::newRow("three-byte") << QStringLiteral("远程桌面 €");
    QTest::newRow("four-byte pairs") << QStringLiteral("a\U0001F600b\U00010348");
    QTest::newRow("all widths") << QStringLiteral("a é 值 \U0001F600 z");
    QTest::newRow("runs of ASCII of every length between wider ones") << QStringLiteral("éabcé値abcdé\x7f"
                                                                                        "abcdeé\x80"
                                                                                        "abcdefé\u07ffabcdefgh\u0800abc");
    // Larger than the room the core keeps for its replies, then a short
    // one written into the room again.
    QTest::newRow("long") << QStringLiteral("值a\U0001F600").repeated(20000);
    // Rows run in order, so this short text is written right after the long one.
    QTest::newRow("short after long") << QStringLiteral("x");
}

// A reply's texts are written by the core into memory it reuses: each
// must come back as it was stored, whatever its UTF-8 widths and length.
void TestStandinCore::repliesKeepEveryText()
{
    QFETCH(QString, text);
    BriskoImpl& b = *m_impl;
    // The data tag makes each row's key distinct.
    const QString key = QStringLiteral("text-") + QString::fromLatin1(QTest::currentDataTag());
    testing::await(b.mainSetOption(key, text));
    QCOMPARE(testing::await(b.mainGetOption(key)), text);
    // The global and local stores are separate: the same key is still unset locally.
    QCOMPARE(b.mainGetLocalOption(key), QString());
    testing::await(b.mainSetLocalOption(key, text));
    QCOMPARE(b.mainGetLocalOption(key), text);
}

void TestStandinCore::filesAreOwnerOnlyAndWrittenBeforeTheReply()
{
    // Awaited, so the file is checked only after the reply.
    testing::await(m_impl->mainSetOption(QStringLiteral("relay-server"), QStringLiteral("relay.example:21117")));
    // The reply came, so the file holds the write.
    const QString path = m_state.path() + QStringLiteral("/state/options.json");
    QCOMPARE(fileObject(path).value(QStringLiteral("relay-server")).toString(), QStringLiteral("relay.example:21117"));
    // Every group and other bit; none may be set on the store file.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions file = QFileInfo(path).permissions();
    QVERIFY(file.testFlag(QFileDevice::ReadOwner) && file.testFlag(QFileDevice::WriteOwner));
    QVERIFY(!(file & others));
    const QFileDevice::Permissions dir = QFileInfo(m_state.path() + QStringLiteral("/state")).permissions();
    // The state folder must give group and others neither read nor write; execute bits are not
    // checked.
    QVERIFY(!(dir & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
}

void TestStandinCore::anotherProcessesWriteIsSeen()
{
    const QString path = m_state.path() + QStringLiteral("/state/local.json");
    testing::await(m_impl->mainSetLocalOption(QStringLiteral("theme"), QStringLiteral("dark")));
    QCOMPARE(m_impl->mainGetLocalOption(QStringLiteral("theme")), QStringLiteral("dark"));

    QJsonObject changed = fileObject(path);
    changed.insert(QStringLiteral("theme"), QStringLiteral("light"));
    // Changes the file behind the bridge's back, as another process would.
    replaceFile(path, changed);
    // The read returns the replaced value, not the one this process wrote.
    QCOMPARE(m_impl->mainGetLocalOption(QStringLiteral("theme")), QStringLiteral("light"));

    // And a real second process, through its own bridge.
    QProcess writer;
    // Arguments are a key prefix and a count; the checks below expect key "from-other-0" to hold
    // "0".
    writer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bridge_option_writer"),
                 {QStringLiteral("from-other-"), QStringLiteral("1")});
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(testing::await(m_impl->mainGetOption(QStringLiteral("from-other-0"))), QStringLiteral("0"));
}

void TestStandinCore::concurrentProcessesLoseNoWrite()
{
    // Two writer processes and this one each write 15 keys, 45 in all.
    const int count = 15;
    QProcess a;
    QProcess b;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/bridge_option_writer");
    a.start(program, {QStringLiteral("a-"), QString::number(count)});
    b.start(program, {QStringLiteral("b-"), QString::number(count)});
    // This process writes too, at the same time.
    for (int i = 0; i < count; ++i)
        testing::await(m_impl->mainSetOption(QStringLiteral("c-") + QString::number(i), QString::number(i)));
    // The loop above may already have seen them finish.
    QVERIFY(a.state() == QProcess::NotRunning || a.waitForFinished(60000));
    QVERIFY(b.state() == QProcess::NotRunning || b.waitForFinished(60000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);

    // Every key from all three writers must hold its own number, so no write was lost to another.
    for (const char* prefix : {"a-", "b-", "c-"}) {
        for (int i = 0; i < count; ++i) {
            const QString key = QLatin1String(prefix) + QString::number(i);
            QCOMPARE(testing::await(m_impl->mainGetOption(key)), QString::number(i));
        }
    }
}

void TestStandinCore::deviceIdentityAndPasswords()
{
    BriskoImpl& b = *m_impl;
    const QString id = testing::await(b.mainGetMyId());
    // Nine digits with no leading zero: at least 100000000.
    QCOMPARE(id.size(), 9);
    QVERIFY(id.toLongLong() >= 100000000);
    QCOMPARE(testing::await(b.mainGetMyId()), id);
    // The ID is kept in device.json, so it stays the same across calls.
    QCOMPARE(fileObject(m_state.path() + QStringLiteral("/state/device.json")).value(QStringLiteral("id")).toString(), id);

    // No built-in password: none until one is set, a random temporary one.
    QCOMPARE(testing::await(b.mainGetPermanentPassword()), QString());
    const QString first = testing::await(b.mainGetTemporaryPassword());
    // Six characters by default, and the same on a second read until updated.
    QCOMPARE(first.size(), 6);
    QCOMPARE(testing::await(b.mainGetTemporaryPassword()), first);
    // The length option is used at the next update, which gives eight characters.
    testing::await(b.mainSetOption(QStringLiteral("temporary-password-length"), QStringLiteral("8")));
    testing::await(b.mainUpdateTemporaryPassword());
    const QString second = testing::await(b.mainGetTemporaryPassword());
    QCOMPARE(second.size(), 8);
    QVERIFY(second != first);

    testing::await(b.mainSetPermanentPassword(QStringLiteral("s3cret!")));
    QCOMPARE(testing::await(b.mainGetPermanentPassword()), QStringLiteral("s3cret!"));

    // The service status follows "stop-service".
    testing::await(b.mainStopService());
    QCOMPARE(testing::await(b.mainGetOption(QStringLiteral("stop-service"))), QStringLiteral("Y"));
    QCOMPARE(QJsonDocument::fromJson(testing::await(b.mainGetConnectStatus()).toUtf8()).object().value(QStringLiteral("status_num")).toInt(), -1);
    testing::await(b.mainStartService());
    QCOMPARE(testing::await(b.mainGetOption(QStringLiteral("stop-service"))), QString());
    QCOMPARE(QJsonDocument::fromJson(testing::await(b.mainGetConnectStatus()).toUtf8()).object().value(QStringLiteral("status_num")).toInt(), 1);
}

void TestStandinCore::recentPeersAndTheirEvent()
{
    BriskoImpl& b = *m_impl;
    StandinCore::instance().reset();
    QStringList events;
    BriskoStream<QString> stream = b.startGlobalEventStream(QStringLiteral("main"));
    stream.listen([&](QString text) { events.append(text); });

    // Two sessions add two recent peers; the last one added is the last remote ID.
    b.sessionAddSync(QUuid::createUuid(), QStringLiteral("111111111"), false, false, false, {}, false, {});
    b.sessionAddSync(QUuid::createUuid(), QStringLiteral("222222222"), false, false, false, {}, false, {});
    QCOMPARE(testing::await(b.mainGetLastRemoteId()), QStringLiteral("222222222"));
    testing::await(b.mainSetPeerAlias(QStringLiteral("111111111"), QStringLiteral("办公室")));

    // The synchronous load gives an object with a "peers" array, newest first: 222222222 at 0 and
    // the aliased 111111111 at 1.
    const QJsonArray peers = QJsonDocument::fromJson(b.mainLoadRecentPeersSync().toUtf8()).object().value(QStringLiteral("peers")).toArray();
    QCOMPARE(peers.size(), 2);
    QCOMPARE(peers.at(0).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("222222222"));
    QCOMPARE(peers.at(1).toObject().value(QStringLiteral("alias")).toString(), QStringLiteral("办公室"));

    // The asynchronous load also emits one load_recent_peers event, whose "peers" field is the
    // same array as JSON text, decoded a second time here.
    testing::await(b.mainLoadRecentPeers());
    drainCore();
    QCOMPARE(events.size(), 1);
    const QJsonObject event = QJsonDocument::fromJson(events.at(0).toUtf8()).object();
    QCOMPARE(event.value(QStringLiteral("name")).toString(), QStringLiteral("load_recent_peers"));
    QCOMPARE(QJsonDocument::fromJson(event.value(QStringLiteral("peers")).toString().toUtf8()).array(), peers);

    // Texts that JSON escapes come back as they were, in both forms.
    const QString odd = QString::fromUtf8("a\"b\\c/d\n\r\t\x01\x1f\xf0\x9f\x98\x80\xe2\x80\xae"
                                          "abcdefgh\"ijklmnopq\\rstuvwxyzA\nBCDEFGHIJKLMNOPQRS\x1fTUVWXYZ\xe4\xb8\xad\xe6\x96\x87"
                                          "abc");
    testing::await(b.mainSetPeerAlias(QStringLiteral("222222222"), odd));
    const QJsonArray oddPeers = QJsonDocument::fromJson(b.mainLoadRecentPeersSync().toUtf8()).object().value(QStringLiteral("peers")).toArray();
    // 222222222 is still first, so its record is at index 0.
    QCOMPARE(oddPeers.at(0).toObject().value(QStringLiteral("alias")).toString(), odd);
    testing::await(b.mainLoadRecentPeers());
    drainCore();
    QCOMPARE(events.size(), 2);
    const QString oddList = QJsonDocument::fromJson(events.at(1).toUtf8()).object().value(QStringLiteral("peers")).toString();
    QCOMPARE(QJsonDocument::fromJson(oddList.toUtf8()).array(), oddPeers);

    // The first call hands out both stored peers, the next one empty text: each peer is handed out
    // once.
    QCOMPARE(QJsonDocument::fromJson(testing::await(b.mainGetNewStoredPeers()).toUtf8()).array().size(), 2);
    QCOMPARE(testing::await(b.mainGetNewStoredPeers()), QString());
    testing::await(b.mainRemovePeer(QStringLiteral("111111111")));
    QCOMPARE(QJsonDocument::fromJson(b.mainLoadRecentPeersSync().toUtf8()).object().value(QStringLiteral("peers")).toArray().size(), 1);
    stream.cancel();
}

// What the device list sees: seeded records with their note names,
// platforms and computer names, the online answer after each load, a note
// name in the next list, and the failures a test asks for.
void TestStandinCore::seededRecentPeersWithOnlineStates()
{
    BriskoImpl& b = *m_impl;
    StandinCore::instance().reset();
    // 111111111 was removed at the end of the last test; removing 222222222 leaves only the seeded
    // peers.
    testing::await(b.mainRemovePeer(QStringLiteral("222222222")));
    QStringList events;
    BriskoStream<QString> stream = b.startGlobalEventStream(QStringLiteral("main"));
    stream.listen([&](QString text) { events.append(text); });
    StandinCore::instance().seedRecentPeer(R"({"id":"700000001","hostname":"office-pc","platform":"Windows","alias":"办公室","online":true})");
    StandinCore::instance().seedRecentPeer(R"({"id":"700000002","hostname":"mac-mini","platform":"macOS","online":false})");
    // Seeded in this order; the third has no online field.
    StandinCore::instance().seedRecentPeer(R"({"id":"700000003","platform":"Linux"})");

    testing::await(b.mainLoadRecentPeers());
    drainCore();
    // Two events: the list, then the online answer.
    QCOMPARE(events.size(), 2);
    const QJsonObject load = QJsonDocument::fromJson(events.at(0).toUtf8()).object();
    const QJsonArray peers = QJsonDocument::fromJson(load.value(QStringLiteral("peers")).toString().toUtf8()).array();
    QCOMPARE(peers.size(), 3);
    // The last seeded peer comes first and the first seeded one, office-pc, last.
    QCOMPARE(peers.at(0).toObject().value(QStringLiteral("id")).toString(), QStringLiteral("700000003"));
    const QJsonObject office = peers.at(2).toObject();
    QCOMPARE(office.value(QStringLiteral("alias")).toString(), QStringLiteral("办公室"));
    QCOMPARE(office.value(QStringLiteral("hostname")).toString(), QStringLiteral("office-pc"));
    QCOMPARE(office.value(QStringLiteral("platform")).toString(), QStringLiteral("Windows"));
    const QJsonObject onlines = QJsonDocument::fromJson(events.at(1).toUtf8()).object();
    QCOMPARE(onlines.value(QStringLiteral("name")).toString(), QStringLiteral("callback_query_onlines"));
    // Only the peer seeded online is listed as online and only the one seeded offline as offline;
    // 700000003 is in neither.
    QCOMPARE(onlines.value(QStringLiteral("onlines")).toString(), QStringLiteral("700000001"));
    QCOMPARE(onlines.value(QStringLiteral("offlines")).toString(), QStringLiteral("700000002"));

    testing::await(b.mainSetPeerAlias(QStringLiteral("700000002"), QStringLiteral("书房")));
    const QJsonArray next = QJsonDocument::fromJson(b.mainLoadRecentPeersSync().toUtf8()).object().value(QStringLiteral("peers")).toArray();
    // 700000002 is the middle record, at index 1.
    QCOMPARE(next.at(1).toObject().value(QStringLiteral("alias")).toString(), QStringLiteral("书房"));

    // failNext makes the next call to the named op fail, so the awaited call throws.
    StandinCore::instance().failNext("main_set_peer_alias", "STORE", "cannot write");
    QVERIFY_EXCEPTION_THROWN(testing::await(b.mainSetPeerAlias(QStringLiteral("700000002"), QStringLiteral("x"))), std::exception);
    StandinCore::instance().failNext("main_remove_peer", "STORE", "cannot write");
    QVERIFY_EXCEPTION_THROWN(testing::await(b.mainRemovePeer(QStringLiteral("700000002"))), std::exception);
    // The failed removal kept all three records.
    QCOMPARE(QJsonDocument::fromJson(b.mainLoadRecentPeersSync().toUtf8()).object().value(QStringLiteral("peers")).toArray().size(), 3);
    for (const char* id : {"700000001", "700000002", "700000003"})
        testing::await(b.mainRemovePeer(QString::fromLatin1(id)));
    stream.cancel();
}

// A peer's texts as they come in (JSON text as written) and as every
// form of the recent records hands them back: what was kept, half a pair
// on its own too, and no more than a line of a name of millions.
void TestStandinCore::recentRecordsKeepWhatCameIn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("kept");
    // Builds a string from single UTF-16 units, so half a surrogate pair can be written on its
    // own.
    const auto with = [](std::initializer_list<char16_t> units) {
        QString out;
        for (const char16_t u : units)
            out += QChar(u);
        return out;
    };
    // A lone or misordered half is kept as the single unit it was.
    QTest::newRow("a high half alone") << QByteArray(R"("x\ud800y")") << with({u'x', 0xD800, u'y'});
    QTest::newRow("a low half alone") << QByteArray(R"("x\udc00y")") << with({u'x', 0xDC00, u'y'});
    QTest::newRow("halves the wrong way round") << QByteArray(R"("\udc00\ud800")") << with({0xDC00, 0xD800});
    QTest::newRow("a high half at the end") << QByteArray(R"("xy\ud800")") << with({u'x', u'y', 0xD800});
    QTest::newRow("a pair") << QByteArray(R"("\ud83d\ude00.")") << with({0xD83D, 0xDE00, u'.'});
    QTest::newRow("escapes") << QByteArray(R"("\"\\\u0001\n/\u001f")") << with({u'"', u'\\', 1, u'\n', u'/', 0x1F});
    // 1500 characters come back as the first 1000.
    QTest::newRow("longer than a line") << "\"" + QByteArray(1500, 'h') + "\"" << QString(1000, QLatin1Char('h'));
    // The 3000 bytes are 1500 escaped backslashes, 1500 characters, of which 1000 are kept.
    QTest::newRow("backslashes longer than a line") << "\"" + QByteArray(3000, '\\') + "\"" << QString(1000, QLatin1Char('\\'));
    // The pair would take units 1000 and 1001, past the 1000 kept, so it is dropped whole and no
    // half pair remains.
    QTest::newRow("a pair across the line's end") << "\"" + QByteArray(999, 'h') + R"(\ud83d\ude00h")" << QString(999, QLatin1Char('h'));
}

void TestStandinCore::recentRecordsKeepWhatCameIn()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, kept);
    BriskoImpl& b = *m_impl;
    StandinCore::instance().reset();
    QStringList events;
    BriskoStream<QString> stream = b.startGlobalEventStream(QStringLiteral("main"));
    stream.listen([&](QString event) { events.append(event); });
    // The same text goes into hostname, username and alias.
    StandinCore::instance().seedRecentPeer(R"({"id":"700000009","platform":"Windows","hostname":)" + text + R"(,"username":)" + text + R"(,"alias":)" + text
                                           + "}");
    testing::await(b.mainLoadRecentPeers());
    drainCore();
    QVERIFY(!events.isEmpty());
    const QString nested = QJsonDocument::fromJson(events.at(0).toUtf8()).object().value(QStringLiteral("peers")).toString();
    // The synchronous list, the text nested in the load event, and the list for the given IDs.
    const QJsonArray forms[] = {
        QJsonDocument::fromJson(b.mainLoadRecentPeersSync().toUtf8()).object().value(QStringLiteral("peers")).toArray(),
        QJsonDocument::fromJson(nested.toUtf8()).array(),
        QJsonDocument::fromJson(testing::await(b.mainLoadRecentPeersForAb(QStringLiteral("[\"700000009\"]"))).toUtf8()).array(),
    };
    for (const QJsonArray& records : forms) {
        // Each form holds just the one seeded record.
        QCOMPARE(records.size(), 1);
        const QJsonObject record = records.at(0).toObject();
        for (const char* key : {"hostname", "username", "alias"})
            QCOMPARE(record.value(QLatin1String(key)).toString(), kept);
        QCOMPARE(record.value(QStringLiteral("platform")).toString(), QStringLiteral("Windows"));
    }
    testing::await(b.mainRemovePeer(QStringLiteral("700000009")));
    stream.cancel();
}

void TestStandinCore::sessionCloseEndsItsStream()
{
    BriskoImpl& b = *m_impl;
    const QUuid session = QUuid::createUuid();
    b.sessionAddSync(session, QStringLiteral("333333333"), false, false, false, {}, false, {});
    QStringList items;
    bool done = false;
    BriskoStream<EventToUI> stream = b.sessionStart(session, QStringLiteral("333333333"));
    // The second callback, for errors, is empty; the third runs when the stream ends.
    stream.listen([&](EventToUI item) { items.append(item.toString()); }, {}, [&] { done = true; });
    // 1 while the session is open.
    QCOMPARE(StandinCore::instance().injectSessionEvent(session.toString(QUuid::WithoutBraces), "{\"name\":\"msgbox\"}"), 1);
    testing::await(b.sessionClose(session));
    drainCore();
    QCOMPARE(items, QStringList {"EventToUI.event(field0: {\"name\":\"msgbox\"})"});
    // Closing the session ended its stream.
    QVERIFY(done);
    // After the close the session takes no more events, and the call returns -1.
    QCOMPARE(StandinCore::instance().injectSessionEvent(session.toString(QUuid::WithoutBraces), "{}"), -1);
}

void TestStandinCore::newerFrameWaitsUntilTheCurrentOneIsConsumed()
{
    BriskoImpl& b = *m_impl;
    const QUuid session = QUuid::createUuid();
    const QString key = session.toString(QUuid::WithoutBraces);
    b.sessionAddSync(session, QStringLiteral("444444444"), false, false, false, {}, false, {});
    int frames = 0;
    BriskoStream<EventToUI> stream = b.sessionStart(session, QStringLiteral("444444444"));
    // Counts only frame items.
    stream.listen([&](EventToUI item) { frames += item.isRgba() ? 1 : 0; });

    QCOMPARE(StandinCore::instance().pushFrame(key, 4, 2), 1);
    // Both frames are announced, but the second waits behind the first.
    QCOMPARE(StandinCore::instance().pushFrame(key, 8, 8), 1);
    drainCore();
    QCOMPARE(frames, 2);
    // The first frame stays what the UI reads until it is consumed.
    QCOMPARE(b.sessionGetRgbaSize(session), 4ULL * 2 * 4);
    b.sessionNextRgba(session);
    QCOMPARE(b.sessionGetRgbaSize(session), 8ULL * 8 * 4);
    b.sessionNextRgba(session);
    QCOMPARE(b.sessionGetRgbaSize(session), 0ULL);
    stream.cancel();
}

// The peer ID a link names is outside text: the recording's file is made
// in the video folder whatever the ID holds, named after it.
void TestStandinCore::recordingStaysInItsFolder_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("named");
    // Slashes, backslashes and control characters each become '_', dots are kept, and '_' follows
    // the ID before the rest of the file name: "../../x" gives ".._.._x_".
    QTest::newRow("levels up") << "../../x"
                               << ".._.._x_";
    QTest::newRow("a folder's name") << "sub/x"
                                     << "sub_x_";
    QTest::newRow("the level above") << ".."
                                     << ".._";
    QTest::newRow("backslashes") << "..\\..\\x"
                                 << ".._.._x_";
    QTest::newRow("control characters") << QStringLiteral("x\ny\u0001")
                                        << "x_y__";
    QTest::newRow("a plain ID") << "123456789"
                                << "123456789_";
}

void TestStandinCore::recordingStaysInItsFolder()
{
    QFETCH(QString, peer);
    QFETCH(QString, named);
    BriskoImpl& b = *m_impl;
    QTemporaryDir top;
    QVERIFY(top.isValid());
    // None of these folders exists yet; the recording makes them.
    const QString videos = top.path() + QStringLiteral("/a/b/videos");
    testing::await(b.mainSetOption(QStringLiteral("video-save-directory"), videos));
    const QUuid session = QUuid::createUuid();
    b.sessionAddSync(session, peer, false, false, false, {}, false, {});
    testing::await(b.sessionRecordStatus(session, true));
    testing::await(b.sessionClose(session));
    // Cleared so that later tests record nowhere.
    testing::await(b.mainSetOption(QStringLiteral("video-save-directory"), QString()));
    QStringList everything;
    // Hidden entries are listed too, so no stray file escapes the count.
    QDirIterator it(top.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        everything << QDir(top.path()).relativeFilePath(it.next());
    everything.sort();
    // Three folders and one file, nothing else anywhere below the top folder.
    QCOMPARE(everything.size(), 4);
    QCOMPARE(everything.mid(0, 3), (QStringList {"a", "a/b", "a/b/videos"}));
    const QString file = everything.at(3);
    // Exactly three slashes puts the file straight in the videos folder, named after the cleaned
    // ID and ending in ".webm".
    QVERIFY2(file.startsWith("a/b/videos/" + named) && file.endsWith(".webm") && file.count(QLatin1Char('/')) == 3, qPrintable(file));
}

QTEST_GUILESS_MAIN(TestStandinCore)
#include "test_standin_core.moc"
