// The stand-in core's session getters for a session it was never given, as
// every window's own FFI asks them: each answers what an unset value gives,
// never an error.
#include "await_task.h"
#include "brisko_impl.h"
#include "standin_core.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns an optional text answer into one comparable string: "text:" plus the value, or "null" when
// absent. An empty but present value gives "text:", which is not "null"; the peer-option row
// depends on that difference.
QString shown(const std::optional<QString>& v)
{
    return v ? QStringLiteral("text:") + *v : QStringLiteral("null");
}

// The optional flag answer the same way: "bool:true", "bool:false", or "null" when absent.
QString shown(const std::optional<bool>& v)
{
    return v ? QStringLiteral("bool:") + (*v ? "true" : "false") : QStringLiteral("null");
}

// A plain text answer always gets the "text:" prefix and can never read "null".
QString shown(const QString& v)
{
    return QStringLiteral("text:") + v;
}

// Lets sessionGetToggleOptionSync, which returns a plain bool, be compared in the same string form
// as the awaited getters.
QString shown(bool v)
{
    return QStringLiteral("bool:") + (v ? "true" : "false");
}

// A loopback port that was free a moment ago, for a forward to listen on.
int freePort()
{
    // Neither socket, bind nor getsockname is checked here; the port read back is the only result
    // used.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Value-initialising the address leaves sin_port at zero, so bind lets the kernel choose a
    // free port.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname fills in the port the kernel chose; length goes in as the buffer size and comes
    // back as the size written.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    // Closing the socket frees the port again, so it is free only until something else takes it.
    close(fd);
    // The port is in network byte order and is turned into a host-order int here.
    return ntohs(a.sin_port);
}

} // namespace

// Every slot shares one BriskoImpl and one temporary state folder, both set up in initTestCase
// before any test runs.
class TestStandinSessions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void gettersOfAnUnknownSession_data();
    void gettersOfAnUnknownSession();
    void scrollStyleOfAnUnknownSession();
    void forwardsAreStoredBeforeTheirReplies();

private:
    // Holds the state folder the core writes into; it is removed with the test object, so no peer
    // record outlives the run.
    QTemporaryDir m_state;
    // Built only after the state variable is set, and reset last in cleanupTestCase.
    std::unique_ptr<BriskoImpl> m_impl;
};

void TestStandinSessions::initTestCase()
{
    QVERIFY(m_state.isValid());
    // Set before the impl exists so the core writes under the temporary folder;
    // forwardsAreStoredBeforeTheirReplies reads peers.json from this same path.
    qputenv("TESSARO_STATE_DIR", QFile::encodeName(m_state.path() + QStringLiteral("/state")));
    // The impl looks up each FFI function by name through this lambda, and every lookup is
    // answered from StandinCore's symbols.
    m_impl = std::make_unique<BriskoImpl>([](const char* name) { return StandinCore::instance().symbol(name); });
}

void TestStandinSessions::cleanupTestCase()
{
    // drainCore runs while the impl still exists; resetting first would destroy it before the
    // drain.
    drainCore();
    m_impl.reset();
}

void TestStandinSessions::gettersOfAnUnknownSession_data()
{
    // op is a key into the calls table of the test; answer is the shown() string that the call
    // must produce.
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("answer");
    QTest::newRow("scroll style: automatic scrolling") << "sessionGetScrollStyle"
                                                       << "null";
    QTest::newRow("view style: the view stays") << "sessionGetViewStyle"
                                                << "null";
    QTest::newRow("option") << "sessionGetOption"
                            << "null";
    // The peer option must be a present empty text, not null, so the expected string is exactly
    // the bare prefix.
    QTest::newRow("peer option: the default folder") << "sessionGetPeerOption"
                                                     << "text:";
    QTest::newRow("toggle option: off") << "sessionGetToggleOption"
                                        << "null";
    // The sync variant cannot answer null: its unset value is false.
    QTest::newRow("toggle option, sync") << "sessionGetToggleOptionSync"
                                         << "bool:false";
    QTest::newRow("remember: off") << "sessionGetRemember"
                                   << "null";
    QTest::newRow("keyboard mode") << "sessionGetKeyboardMode"
                                   << "null";
    // The frame size is a plain number, so an unknown session must give zero.
    QTest::newRow("frame size: no frame") << "sessionGetRgbaSize"
                                          << "size:0";
}

void TestStandinSessions::gettersOfAnUnknownSession()
{
    QFETCH(QString, op);
    QFETCH(QString, answer);
    BriskoImpl& b = *m_impl;
    // A fresh random id per row, so no session was ever added under it.
    const QUuid never = QUuid::createUuid();
    // Each entry turns one getter's answer into its shown() string; the lambdas capture b and
    // never by reference and run only inside this function.
    const std::map<QString, std::function<QString()>> calls {
        {"sessionGetScrollStyle", [&] { return shown(testing::await(b.sessionGetScrollStyle(never))); }},
        {"sessionGetViewStyle", [&] { return shown(testing::await(b.sessionGetViewStyle(never))); }},
        {"sessionGetOption", [&] { return shown(testing::await(b.sessionGetOption(never, "touch-mode"))); }},
        {"sessionGetPeerOption", [&] { return shown(testing::await(b.sessionGetPeerOption(never, "remote_dir"))); }},
        {"sessionGetToggleOption", [&] { return shown(testing::await(b.sessionGetToggleOption(never))); }},
        {"sessionGetToggleOptionSync", [&] { return shown(b.sessionGetToggleOptionSync(never, "privacy-mode")); }},
        {"sessionGetRemember", [&] { return shown(testing::await(b.sessionGetRemember(never))); }},
        {"sessionGetKeyboardMode", [&] { return shown(testing::await(b.sessionGetKeyboardMode(never))); }},
        {"sessionGetRgbaSize", [&] { return QStringLiteral("size:%1").arg(b.sessionGetRgbaSize(never)); }},
    };
    // Guards calls.at, which would throw out_of_range for a row name missing from the table.
    QVERIFY(calls.count(op));
    // An exception from a getter, or rethrown by await, becomes a test failure that names the op
    // instead of escaping the slot.
    try {
        QCOMPARE(calls.at(op)(), answer);
    } catch (const std::exception& e) {
        QFAIL(qPrintable(op + QStringLiteral(" failed: ") + QString::fromUtf8(e.what())));
    }
}

void TestStandinSessions::scrollStyleOfAnUnknownSession()
{
    // The window action panel sets the style of the window's own session
    // and its canvas reads it back.
    BriskoImpl& b = *m_impl;
    const QUuid never = QUuid::createUuid();
    try {
        // Setting a style on a session that was never added must complete without throwing.
        testing::await(b.sessionSetScrollStyle(never));
        const std::optional<QString> style = testing::await(b.sessionGetScrollStyle(never));
        // std::optional compares unequal to a value when empty, so a null answer also passes; only
        // "scrollbar" fails.
        QVERIFY(style != QStringLiteral("scrollbar"));
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    // A session that was added keeps what it was given.
    const QUuid added = QUuid::createUuid();
    // Adds a real session for peer 555555555, with every flag false and every list empty.
    b.sessionAddSync(added, QStringLiteral("555555555"), false, false, false, {}, false, {});
    // Called with no style argument; the added session then reads back "scrollauto".
    testing::await(b.sessionSetScrollStyle(added));
    QCOMPARE(testing::await(b.sessionGetScrollStyle(added)), std::optional<QString>(QStringLiteral("scrollauto")));
    // Closed so the session does not linger into the later slots that share the impl.
    testing::await(b.sessionClose(added));
}

void TestStandinSessions::forwardsAreStoredBeforeTheirReplies()
{
    // The peer's record is written off the caller's thread; calls made one
    // after the other without waiting still change it in their order, and
    // each reply comes after its change is in the record and on disk.
    BriskoImpl& b = *m_impl;
    const QString peer = QStringLiteral("555000222");
    const QUuid id = QUuid::createUuid();
    // The second flag is true here, unlike the session added in scrollStyleOfAnUnknownSession.
    b.sessionAddSync(id, peer, false, true, false, {}, false, {});
    const int first = freePort();
    const int second = freePort();
    // Reads the forwards through the core's own peer query. A missing "port_forwards" key yields
    // an empty array, which is what the final checks expect.
    auto stored = [&] {
        return QJsonDocument::fromJson(testing::await(b.mainGetPeer(peer)).toUtf8()).object().value("port_forwards").toArray();
    };
    // Reads the file written under TESSARO_STATE_DIR, keyed by peer id. If the file is missing,
    // the open fails, readAll is empty and the chain gives an empty array.
    auto onDisk = [&] {
        QFile f(m_state.path() + QStringLiteral("/state/peers.json"));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object().value(peer).toObject().value("port_forwards").toArray();
    };
    try {
        // The three tasks start before any is awaited. The core has to apply them as add first,
        // add second, remove first for the expected result to hold.
        auto addFirst = b.sessionAddPortForward(id, first, QStringLiteral("127.0.0.1"), 9);
        auto addSecond = b.sessionAddPortForward(id, second, QStringLiteral("localhost"), 10);
        auto removeFirst = b.sessionRemovePortForward(id, first);
        // Each task is moved into await, in the order it was started.
        testing::await(std::move(addFirst));
        testing::await(std::move(addSecond));
        testing::await(std::move(removeFirst));
        // Each forward is stored as a [local port, host, remote port] array; only the second
        // forward is left after the remove.
        const QJsonArray expected {QJsonArray {second, "localhost", 10}};
        QCOMPARE(stored(), expected);
        // The file must already match when the last reply is in, not some time later.
        QCOMPARE(onDisk(), expected);
        // A port forwarded already is refused at once and changes nothing.
        QVERIFY_EXCEPTION_THROWN(testing::await(b.sessionAddPortForward(id, second, QStringLiteral("localhost"), 11)), std::exception);
        QCOMPARE(stored(), expected);
        // Removing the last forward leaves an empty array both in the record and on disk.
        testing::await(b.sessionRemovePortForward(id, second));
        QCOMPARE(stored(), QJsonArray());
        QCOMPARE(onDisk(), QJsonArray());
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    // Outside the try, so the session is closed also after a comparison fails and returns early.
    testing::await(b.sessionClose(id));
}

QTEST_GUILESS_MAIN(TestStandinSessions)
#include "test_standin_sessions.moc"
