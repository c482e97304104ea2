/*
 * Drives the link handler through a table of link texts and argument lists. Each row is checked
 * for three things: whether the input was handled, which single request reached a recording
 * target, and which debug line was logged. RecordingTarget turns every target call into one text
 * line, so a row can name its expected request as a string, and capture collects log messages
 * while the handler runs. Requests arrive after handleUriLinkWith has returned, so each test lets
 * the event loop turn before it compares. A last table checks that redactedArgs empties password
 * values in argument lists and in link texts alike.
 */
#include <QTest>

#include "handle_uri_link.h"
#include "url_link_args.h"

namespace {

// Shows an absent text as "null", so an expected request line can state that an option was not
// given.
QString opt(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("null");
}

// Shows an optional flag three ways: "true", "false", or "null" when absent; for example, a bare
// "?relay" in a link shows as relay=true.
QString opt(const std::optional<bool>& v)
{
    return v ? (*v ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
}

// Stands in for the manager. Each override appends exactly one line to calls, so a row's request
// column can be compared against calls as a whole list.
class RecordingTarget : public UniLinkTarget {
public:
    QStringList calls;
    void windowOnTop() override { calls << "windowOnTop"; }
    void newRemoteDesktop(const QString& id, std::optional<bool> relay, std::optional<QString> pw,
                          std::optional<QString> sw) override
    {
        calls << QStringLiteral("remoteDesktop %1 relay=%2 password=%3 switch=%4").arg(id, opt(relay), opt(pw), opt(sw));
    }
    void newFileTransfer(const QString& id, std::optional<bool> relay, std::optional<QString> pw) override
    {
        calls << QStringLiteral("fileTransfer %1 relay=%2 password=%3").arg(id, opt(relay), opt(pw));
    }
    void newPortForward(const QString& id, bool rdp, std::optional<bool> relay, std::optional<QString> pw) override
    {
        // rdp is a plain bool rather than an optional, so it prints as 1 or 0, unlike the relay
        // flag next to it.
        calls << QStringLiteral("portForward %1 rdp=%2 relay=%3 password=%4").arg(id).arg(rdp).arg(opt(relay), opt(pw));
    }
    void refused(const QString& message) override { calls << "refused " + message; }
};

// Filled by capture only while links() has its message handler installed, and cleared before each
// row.
QStringList debugLines;

// Keeps only the message text and drops the type and context, so a row can match a whole debug
// line exactly.
void capture(QtMsgType, const QMessageLogContext&, const QString& m)
{
    debugLines << m;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same stem.
class TestDeepLinks : public QObject {
    Q_OBJECT
private slots:
    // Every form a link can take, as a link text (a "brisko://" text) or an
    // argument list (words joined by blanks).
    void links_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("request"); // what reaches the manager; empty: nothing
        QTest::addColumn<QString>("debug"); // a debug line that must appear; empty: none required

        // The request for a plain remote desktop session with no options; rows fill in the id.
        const QString rd = "remoteDesktop %1 relay=null password=null switch=null";
        QTest::newRow("connect path") << "brisko://connect/123456789" << true << rd.arg("123456789") << "";
        QTest::newRow("id as authority") << "brisko://123456789" << true << rd.arg("123456789") << "";
        QTest::newRow("id authority, slash") << "brisko://123456789/" << true << rd.arg("123456789") << "";
        QTest::newRow("connection/new") << "brisko://connection/new/123456789" << true << rd.arg("123456789") << "";
        // An authority that is not a known action word is taken as the peer id itself.
        QTest::newRow("connection, other path, is an id") << "brisko://connection" << true << rd.arg("connection") << "";
        QTest::newRow("play link") << "brisko://play/987654321" << true << rd.arg("987654321") << "";
        QTest::newRow("play args") << "--play 987654321" << true << rd.arg("987654321") << "";
        // A bare "relay" query key with no value counts as relay=true.
        QTest::newRow("rdp with relay")
            << "brisko://rdp/123456789?relay" << true << "portForward 123456789 rdp=1 relay=true password=null"
            << "";
        QTest::newRow("port forward") << "brisko://port-forward/55" << true
                                      << "portForward 55 rdp=0 relay=null password=null"
                                      << "";
        QTest::newRow("file transfer") << "brisko://file-transfer/77?password=pw1" << true
                                       << "fileTransfer 77 relay=null password=pw1"
                                       << "";
        // The password is percent-decoded before it reaches the target, so %26 arrives as "&".
        QTest::newRow("password and switch")
            << "brisko://connect/1234?password=s%26cret&switch_uuid=abc" << true
            << "remoteDesktop 1234 relay=null password=s&cret switch=abc"
            << "";
        // The scheme is matched without regard to case.
        QTest::newRow("upper-case scheme") << "BRISKO://connect/123456789" << true << rd.arg("123456789") << "";
        QTest::newRow("mixed-case scheme, id") << "Brisko://123456789" << true << rd.arg("123456789") << "";
        // A link with no id, and likewise an empty argument list, only brings the window forward.
        QTest::newRow("bare scheme") << "brisko://" << true << "windowOnTop"
                                     << "";
        QTest::newRow("bare scheme, upper case") << "BRISKO://" << true << "windowOnTop"
                                                 << "";
        QTest::newRow("bare scheme, one slash") << "brisko:///" << true << "windowOnTop"
                                                << "";
        QTest::newRow("no arguments") << "" << true << "windowOnTop"
                                      << "";
        // An action with an empty id is not handled at all; it does not fall back to raising the
        // window.
        QTest::newRow("connect without id") << "brisko://connect/" << false << ""
                                            << "";
        // Together with the next row, this marks the boundary: a two-letter authority is not taken
        // as an id, but a three-letter one is.
        QTest::newRow("two-letter authority") << "brisko://ab" << false << ""
                                              << "";
        QTest::newRow("three-letter authority") << "brisko://abc" << true << rd.arg("abc") << "";
        // A two-character path after an id makes the whole link unhandled.
        QTest::newRow("id with two-character path") << "brisko://123456789/x" << false << ""
                                                    << "";
        // Argument options may come in any order around --connect.
        QTest::newRow("password first") << "--password pw --connect 42" << true
                                        << "remoteDesktop 42 relay=null password=pw switch=null"
                                        << "";
        // A repeated option keeps its last value.
        QTest::newRow("last id wins") << "--connect 1 --connect 2" << true << rd.arg("2") << "";
        QTest::newRow("relay alone") << "--relay" << false << ""
                                     << "";
        QTest::newRow("not a link") << "--something else" << false << ""
                                    << "";
        // Refusal reasons are logged with a fixed "Refused link:" prefix, and the rows match that
        // exact text.
        QTest::newRow("option without value") << "--connect" << false << ""
                                              << "Refused link: --connect has no value";
        QTest::newRow("password without value") << "--connect 5 --password" << false << ""
                                                << "Refused link: --password has no value";
        QTest::newRow("id like an option") << "--connect --relay" << false << ""
                                           << "Refused link: the peer id starts with \"-\"";
        QTest::newRow("link id like an option") << "brisko://connect/-x" << false << ""
                                                << "Refused link: the peer id starts with \"-\"";
        QTest::newRow("control characters") << "brisko://connect/12%0A34" << false << ""
                                            << "Refused link: the peer id holds control characters";
        // The id is 300 sevens. The loop at the end of links() checks that no log line holds a run
        // of them, so the refused id itself is never logged.
        QTest::newRow("too long") << "brisko://connect/" + QString(300, '7') << false << ""
                                  << "Refused link: the peer id is too long (300 characters)";
        // A comma would split the id in the session windows' peer list; the
        // user is told, not just the log.
        const QString comma = "refused 设备码不能包含逗号";
        const QString commaLine = "Refused link: the peer id holds a comma";
        // These rows are refused, so handled is false, yet the refusal still reaches the target
        // through refused(); the request column therefore holds the refusal line.
        QTest::newRow("comma in a link id") << "brisko://connect/123,456" << false << comma << commaLine;
        // The comma check runs after percent-decoding, so an encoded comma is caught too.
        QTest::newRow("encoded comma in a link id") << "brisko://connect/123%2C456" << false << comma << commaLine;
        QTest::newRow("comma, file transfer") << "brisko://file-transfer/1,2" << false << comma << commaLine;
        QTest::newRow("comma in the argument form") << "--connect 123,456" << false << comma << commaLine;
        // This text is passed as a single argument, like a link, but a scheme other than the
        // program's is not handled.
        QTest::newRow("other scheme as args") << "https://connect/1" << false << ""
                                              << "";
        // This link fails to parse, so it is not handled; no particular log line is required.
        QTest::newRow("unparsable link") << "brisko://connect/1 2?x=%zz" << false << ""
                                         << "";
    }

    void links()
    {
        QFETCH(QString, input);
        QFETCH(bool, handled);
        QFETCH(QString, request);
        QFETCH(QString, debug);

        auto target = std::make_shared<RecordingTarget>();
        UriLinkInput in;
        // Link-like inputs stay a single argument even when they hold a space, as in the
        // unparsable row. Other inputs split on blanks, and an empty input gives an empty list
        // rather than a list holding one empty word.
        if (input.startsWith("brisko:") || input.startsWith("https:"))
            in.cmdArgs = QStringList {input};
        else
            in.cmdArgs = input.isEmpty() ? QStringList {} : input.split(' ');

        debugLines.clear();
        // The previous handler is put back afterwards, so capture sees only what the handler logs
        // during this call.
        auto prev = qInstallMessageHandler(capture);
        const bool result = handleUriLinkWith(target, in);
        // The request is posted for a later turn, so a zero-length wait plus processEvents lets it
        // land before calls is checked.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        qInstallMessageHandler(prev);

        QCOMPARE(result, handled);
        // At most one call may reach the target per row.
        QCOMPARE(target->calls, request.isEmpty() ? QStringList {} : QStringList {request});
        // On failure, the captured log is printed to show which lines did appear.
        if (!debug.isEmpty())
            QVERIFY2(debugLines.contains(debug), qPrintable(debugLines.join(" | ")));
        // A link's own text never lands in the log when it is refused.
        for (const QString& line : debugLines)
            QVERIFY(!line.contains("777777777777"));
    }

    // Covers UriLinkInput's other two fields: a URI string in the third place and a QUrl in the
    // second. The unparsable string is answered with false at once, so only two calls arrive.
    void uriStringForm()
    {
        auto target = std::make_shared<RecordingTarget>();
        // relay=0 still yields relay=true; the key's presence counts, not its value.
        QVERIFY(handleUriLinkWith(target, {std::nullopt, std::nullopt, QString("brisko://connect/5?relay=0")}));
        QVERIFY(!handleUriLinkWith(target, {std::nullopt, std::nullopt, QString("::not a uri::")}));
        QVERIFY(handleUriLinkWith(target, {std::nullopt, QUrl("brisko://file-transfer/6"), std::nullopt}));
        // QTRY_COMPARE keeps the event loop running until both posted requests have landed.
        QTRY_COMPARE(target->calls.size(), 2);
        QCOMPARE(target->calls[0], QString("remoteDesktop 5 relay=true password=null switch=null"));
        QCOMPARE(target->calls[1], QString("fileTransfer 6 relay=null password=null"));
    }

    // The handler's answer comes back at once, while the target is reached only after the event
    // loop turns.
    void requestRunsLater()
    {
        auto target = std::make_shared<RecordingTarget>();
        QVERIFY(handleUriLinkWith(target, {QStringList {"--connect", "9"}, std::nullopt, std::nullopt}));
        QVERIFY(target->calls.isEmpty()); // answered at once, sent on the next turn
        QTRY_COMPARE(target->calls.size(), 1);
    }

    // shown is the argument list after redaction, joined by blanks. The value after --password, or
    // after a password= key, is emptied; everything else stays exactly as written.
    void passwordsNeverPrinted_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown");
        QTest::newRow("argument") << QStringList {"--connect", "1", "--password", "hunter2"}
                                  << "--connect 1 --password";
        QTest::newRow("link") << QStringList {"brisko://connect/1?password=hunter2&relay"}
                              << "brisko://connect/1?password=&relay";
        // The key still matches when the value is encoded, and the whole encoded value is dropped.
        QTest::newRow("encoded link") << QStringList {"brisko://connect/1?password=hun%74er2"}
                                      << "brisko://connect/1?password=";
        // Redaction works on the raw text, so a link with a space that would not parse still loses
        // its password and keeps its other query items and fragment.
        QTest::newRow("broken link") << QStringList {"brisko://c onnect/1?a=1&password=hunter2#x"}
                                     << "brisko://c onnect/1?a=1&password=#x";
        // A percent-encoded key is still recognised as the password key.
        QTest::newRow("encoded key") << QStringList {"brisko://connect/1?p%61ssword=hunter2"}
                                     << "brisko://connect/1?p%61ssword=";
        // A trailing --password with no value is kept as it stands.
        QTest::newRow("trailing option") << QStringList {"--password"} << "--password";
    }

    void passwordsNeverPrinted()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        QCOMPARE(redactedArgs(args).join(' '), shown);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file; the tests
// run without a GUI application.
QTEST_GUILESS_MAIN(TestDeepLinks)
#include "test_deep_links.moc"
