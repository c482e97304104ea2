/*
 * Exercises the local-socket channel by which a later start passes its arguments to a running main
 * instance, along with the runner that tries this before the application exists and the desktop
 * entry that registers the scheme. linkInstanceChannel() is one shared channel. Each test listens
 * on its own socket name inside a temporary directory, and cleanup() stops the channel between
 * tests. handOver blocks, so it runs on a std::async thread while QTRY macros keep the event loop
 * turning for the listening side. A hand-over result converts to bool and carries an outcome and a
 * message.
 */
#include <QTest>

#include <QLocalSocket>
#include <QTemporaryDir>

#include <future>

#include "link_instance_channel.h"
#include "scheme_registration.h"
#include "second_start.h"

class TestLinkChannel : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString socketName(const QString& n) const { return dir.filePath(n); }

private slots:
    // Runs after every test function, so each test starts from a stopped channel.
    void cleanup() { linkInstanceChannel().stop(); }

    void secondStartHandsItsLinkOver()
    {
        auto& channel = linkInstanceChannel();
        const QString name = socketName("a");
        QVERIFY(channel.listen(name));
        QList<QStringList> got;
        // The connection is dropped at the end of the test, because the channel outlives it and
        // the lambda captures locals by reference.
        auto c = QObject::connect(&channel, &LinkInstanceChannel::linkReceived, [&](const QStringList& a) { got << a; });
        const QStringList args {"brisko://connect/123456789?password=x"};
        // The second start blocks on its socket; the running one answers on
        // its loop.
        auto sent = std::async(std::launch::async, [&] { return LinkInstanceChannel::handOver(args, name, 5000); });
        // QTRY_COMPARE keeps the event loop turning, so the channel can accept and read while the
        // other thread waits on its socket.
        QTRY_COMPARE(got.size(), 1);
        QCOMPARE(got.first(), args);
        // get() waits for the sending thread; true means the hand-over succeeded.
        QVERIFY(sent.get());
        QObject::disconnect(c);
        // Only this user may open the socket.
        const QFile::Permissions p = QFileInfo(name).permissions();
        QVERIFY(!(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
    }

    // Nothing is connected to linkReceived here, so the delivered arguments stay pending.
    // takePending hands them out once, and the next call finds nothing.
    void linkBeforeAnyListenerIsKept()
    {
        auto& channel = linkInstanceChannel();
        const QString name = socketName("early");
        QVERIFY(channel.listen(name));
        auto sent = std::async(std::launch::async, [&] { return LinkInstanceChannel::handOver({"--connect", "7"}, name, 5000); });
        // wait_for(0) checks the future without blocking, so QTRY_VERIFY can keep the event loop
        // running until the sender is done.
        QTRY_VERIFY(sent.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QVERIFY(sent.get());
        QCOMPARE(channel.takePending(), QList<QStringList> {QStringList({"--connect", "7"})});
        QVERIFY(channel.takePending().isEmpty());
    }

    // No server listens on this name, so handOver fails within its 500 ms limit with NoInstance,
    // rather than Refused or Unanswered.
    void noRunningInstance()
    {
        const auto handed = LinkInstanceChannel::handOver({"--connect", "1"}, socketName("nobody"), 500);
        QVERIFY(!handed);
        QCOMPARE(handed.outcome, LinkInstanceChannel::Outcome::NoInstance);
    }

    // Once a main instance listens, a hand-over that fails says why: the
    // second start ends with that message instead of becoming a second
    // main instance.
    void overLongLinkIsRefusedWithAMessage()
    {
        auto& channel = linkInstanceChannel();
        const QString name = socketName("long");
        QVERIFY(channel.listen(name));
        int got = 0;
        auto c = QObject::connect(&channel, &LinkInstanceChannel::linkReceived, [&](const QStringList&) { ++got; });
        // A switch_uuid of kMaxMessageBytes characters is enough on its own to push the encoded
        // message past the limit.
        const QStringList args {"brisko://connect/1?switch_uuid=" + QString(LinkInstanceChannel::kMaxMessageBytes, 'u')};
        auto sent = std::async(std::launch::async, [&] { return LinkInstanceChannel::handOver(args, name, 5000); });
        QTRY_VERIFY(sent.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        const auto handed = sent.get();
        QCOMPARE(handed.outcome, LinkInstanceChannel::Outcome::Refused);
        QVERIFY2(handed.message.contains("too long"), qPrintable(handed.message));
        // Gives any late delivery time to show up before asserting that none came.
        QTest::qWait(200);
        QCOMPARE(got, 0);
        // A refused message is not kept as pending either.
        QVERIFY(channel.takePending().isEmpty());
        QObject::disconnect(c);
    }

    // Shows the limit is inclusive: a message whose encoding is exactly kMaxMessageBytes is
    // accepted.
    void longestLinkThatFitsIsTaken()
    {
        auto& channel = linkInstanceChannel();
        const QString name = socketName("fits");
        QVERIFY(channel.listen(name));
        QStringList args {"--connect", "1", "--switch_uuid", ""};
        args.last() = QString(LinkInstanceChannel::kMaxMessageBytes - LinkInstanceChannel::encodeMessage(args).size(), 'u');
        QCOMPARE(LinkInstanceChannel::encodeMessage(args).size(), LinkInstanceChannel::kMaxMessageBytes);
        auto sent = std::async(std::launch::async, [&] { return LinkInstanceChannel::handOver(args, name, 5000); });
        QTRY_VERIFY(sent.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QVERIFY(sent.get());
        QCOMPARE(channel.takePending(), QList<QStringList> {args});
    }

    // A server that accepts connections but never replies makes handOver give up with Unanswered
    // and a message. The 10 s QTRY bound leaves room well past the 500 ms limit.
    void instanceThatNeverAnswers()
    {
        const QString name = socketName("mute");
        QLocalServer mute; // takes connections, reads nothing, answers nothing
        QVERIFY(mute.listen(name));
        auto sent = std::async(std::launch::async, [&] { return LinkInstanceChannel::handOver({"--connect", "1"}, name, 500); });
        QTRY_VERIFY_WITH_TIMEOUT(sent.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready, 10000);
        const auto handed = sent.get();
        QCOMPARE(handed.outcome, LinkInstanceChannel::Outcome::Unanswered);
        QVERIFY(!handed.message.isEmpty());
    }

    // After a server is destroyed, a plain file is made to stand at the socket path; listen must
    // replace it and succeed.
    void leftOverSocketIsReplaced()
    {
        const QString name = socketName("stale");
        {
            QLocalServer old;
            QVERIFY(old.listen(name));
        } // a server that went away may leave its socket behind
        // Makes sure something occupies the path, whether or not the old server removed its
        // socket.
        QFile(name).open(QIODevice::WriteOnly);
        QVERIFY(linkInstanceChannel().listen(name));
    }

    // listen must fail while another server answers on that name, and must leave that server
    // reachable.
    void liveInstanceKeepsItsSocket()
    {
        const QString name = socketName("live");
        QLocalServer other;
        QVERIFY(other.listen(name));
        QVERIFY(!linkInstanceChannel().listen(name));
        QLocalSocket s;
        s.connectToServer(name);
        QVERIFY(s.waitForConnected(2000)); // still the other instance's socket
    }

    // Each row is input the channel must drop: text that is not JSON, JSON that is not an array,
    // an array holding a non-text element, and a run of bytes longer than the limit.
    void malformedMessagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("not json") << QByteArray("--connect 1\n");
        QTest::newRow("not a list") << QByteArray("{\"a\":1}\n");
        QTest::newRow("not texts") << QByteArray("[\"--connect\", 1]\n");
        QTest::newRow("too long") << QByteArray(LinkInstanceChannel::kMaxMessageBytes + 10, 'x');
    }

    void malformedMessagesAreDropped()
    {
        QFETCH(QByteArray, message);
        auto& channel = linkInstanceChannel();
        const QString name = socketName("m");
        QVERIFY(channel.listen(name));
        int got = 0;
        auto c = QObject::connect(&channel, &LinkInstanceChannel::linkReceived, [&](const QStringList&) { ++got; });
        QLocalSocket s;
        s.connectToServer(name);
        QVERIFY(s.waitForConnected(2000));
        s.write(message);
        s.flush();
        // The channel closes the connection after refusing. Waiting for the unconnected state also
        // means its reply is already in the read buffer.
        QTRY_VERIFY(s.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(got, 0);
        // The sender learns that it was refused.
        QVERIFY(s.readAll().startsWith("refused "));
        QObject::disconnect(c);
    }

    // What the host runner does with its arguments before the application
    // exists while a main instance listens: a start of the main role hands
    // over and ends (0 when taken, 1 when refused); any other start, or
    // one with Qt's own options (the application takes those out before
    // the link is read), goes on and reaches the instance through the
    // module.
    void runnerHandsOverBeforeTheApplication_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode"); // -1: the start goes on
        QTest::addColumn<QList<QStringList>>("received");
        const QStringList link {"brisko://connect/123456789?password=pw"};
        // A link, or plain session options, is handed over unchanged, and the runner ends with 0.
        QTest::newRow("link") << link << 0 << QList<QStringList> {link};
        QTest::newRow("session options") << QStringList {"--connect", "9", "--relay"} << 0
                                         << QList<QStringList> {{"--connect", "9", "--relay"}};
        // With no arguments, or none that form a link, an empty list is still sent, which brings
        // the running instance's window forward.
        QTest::newRow("nothing brings the window forward") << QStringList {} << 0 << QList<QStringList> {QStringList {}};
        QTest::newRow("no link brings the window forward") << QStringList {"--something"} << 0
                                                           << QList<QStringList> {QStringList {}};
        const QStringList tooLong {"brisko://connect/1?switch_uuid=" + QString(LinkInstanceChannel::kMaxMessageBytes, 'u')};
        // Over the limit, the instance refuses, nothing is received, and the runner ends with 1.
        QTest::newRow("over-long link") << tooLong << 1 << QList<QStringList> {};
        // Starts in another role (a session window, the connection manager, or an install run)
        // hand nothing over and go on, shown as -1.
        QTest::newRow("session window") << QStringList {"multi_window", "3", "{\"type\":1}"} << -1
                                        << QList<QStringList> {};
        QTest::newRow("connection manager") << QStringList {"--cm"} << -1 << QList<QStringList> {};
        QTest::newRow("installer") << QStringList {"--connect", "9", "--install"} << -1 << QList<QStringList> {};
        QTest::newRow("qt option") << QStringList {"-platform", "offscreen", "brisko://connect/1"} << -1
                                   << QList<QStringList> {};
        // A lone "-" after --password is read as its value, not as an option, so the start still
        // hands over.
        QTest::newRow("dash as a value") << QStringList {"--connect", "9", "--password", "-"} << 0
                                         << QList<QStringList> {{"--connect", "9", "--password", "-"}};
    }

    void runnerHandsOverBeforeTheApplication()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QList<QStringList>, received);
        auto& channel = linkInstanceChannel();
        const QString name = socketName("runner");
        QVERIFY(channel.listen(name));
        QList<QStringList> got;
        auto c = QObject::connect(&channel, &LinkInstanceChannel::linkReceived, [&](const QStringList& a) { got << a; });
        // handOverBeforeStart returns an exit code when the start should end, and no value when it
        // should go on; value_or(-1) maps the latter to the table's -1.
        auto ended = std::async(std::launch::async, [&] { return handOverBeforeStart(args, name); });
        QTRY_VERIFY(ended.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready);
        QCOMPARE(ended.get().value_or(-1), exitCode);
        // "ok" is written before the link is delivered on the same turn.
        QTRY_COMPARE(got, received);
        QObject::disconnect(c);
    }

    // Without a main instance every start goes on to become one.
    void runnerGoesOnWithoutAMainInstance()
    {
        // With nobody listening, the runner returns no value, both for a link and for an empty
        // list.
        QCOMPARE(handOverBeforeStart({"brisko://connect/1"}, socketName("nobody")), std::optional<int>());
        QCOMPARE(handOverBeforeStart({}, socketName("nobody")), std::optional<int>());
    }

    void desktopEntry()
    {
        // The path holds a space, quotes, a dollar sign and a percent sign, each of which needs
        // its own escape in the Exec line.
        const QString text = schemeHandlerDesktopEntry("/opt/my \"apps\"/$x/100%/vantiro");
        QVERIFY(text.contains("MimeType=x-scheme-handler/brisko;\n"));
        // Expected Exec line: the path is quoted, each quote and $ gets a backslash that is itself
        // doubled, % becomes %%, and %u takes the link.
        QVERIFY2(text.contains("Exec=\"/opt/my \\\\\"apps\\\\\"/\\\\$x/100%%/vantiro\" %u\n"), qPrintable(text));

        // Points the user data directory into the temporary one, so registration writes only
        // there.
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        const QString path = registerSchemeHandler("/usr/bin/vantiro");
        // The entry is written under applications/ in that directory, with a fixed file name.
        QCOMPARE(path, dir.filePath("data/applications/vantiro-brisko-handler.desktop"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The written file holds exactly the entry built for the same path.
        QCOMPARE(QString::fromUtf8(f.readAll()), schemeHandlerDesktopEntry("/usr/bin/vantiro"));
    }
};

// Runs the tests without a GUI application; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLinkChannel)
#include "test_link_channel.moc"
