/*
 * Checks that a password in the launch arguments never reaches a printed line. acceptedPassword
 * first proves that each row is a form the program really takes a password from, so a row the
 * parser ignores cannot pass by accident. Then printableLaunchArgs and uriReceivedLine, with both
 * flag values, must show neither the decoded password, nor its written form, nor its "Zq7" prefix.
 * otherValuesStay checks that redactedArgs keeps everything else as given, and that
 * printableLaunchArgs is the same redaction, bracketed.
 */
#include <QTest>

#include "launch_plan.h"
#include "uni_links.h"
#include "url_link_args.h"

namespace {

// The password the program itself would take from these arguments: a
// link through the link parser, a session window's JSON through the launch
// plan, anything else as the argument form.
std::optional<QString> acceptedPassword(const QStringList& args)
{
    // For a session window, the password comes from the JSON the launch plan parsed. A missing
    // field gives nullopt, not an empty text.
    if (args.value(0) == QLatin1String("multi_window")) {
        const QVariant v = planLaunch(args).sessionArguments.value(QStringLiteral("password"));
        return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
    QStringList form = args;
    // A first argument containing "://" is treated as a link and converted to argument form, and a
    // link the converter rejects yields no password. Anything else is parsed as given.
    if (!args.isEmpty() && args.first().contains(QLatin1String("://"))) {
        const auto fromLink = urlLinkToCmdArgs(args.first());
        if (!fromLink)
            return std::nullopt;
        form = *fromLink;
    }
    return parseLinkArgs(form).request.password;
}

} // namespace

// Every line that prints launch arguments or received links goes through
// one redactor; fed every encoding the parser takes a password from, none
// of them shows it.
class TestRedaction : public QObject {
    Q_OBJECT
private slots:
    void passwordNeverPrinted_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("password"); // as the parser takes it
        QTest::addColumn<QString>("written"); // as it stands in the text
        // Every password starts with "Zq7", so that prefix catches any piece that leaks, even one
        // cut off at an escape.
        const QString pw = QStringLiteral("Zq7s3cr3t");
        QTest::newRow("query") << QStringList {"brisko://connect/123456789?password=Zq7s3cr3t"} << pw << pw;
        // In escaped rows, "password" is the decoded value the parser takes and "written" is the
        // raw text in the link; both must be absent.
        QTest::newRow("key with one escape") << QStringList {"brisko://connect/123456789?pass%77ord=Zq7s3cr3t"} << pw
                                             << pw;
        QTest::newRow("key all escaped") << QStringList {"brisko://connect/1?%70%61%73%73%77%6f%72%64=Zq7s3cr3t"} << pw
                                         << pw;
        QTest::newRow("key escaped upper hex") << QStringList {"brisko://connect/1?%70ASSWORD=x&%70%61ssword=Zq7s3cr3t"}
                                               << pw << pw;
        QTest::newRow("value escaped") << QStringList {"brisko://connect/1?password=Zq7%73%33cr3t"} << pw
                                       << "Zq7%73%33cr3t";
        // Escaped & and = decode into the value, so redaction must not end the value at them and
        // leave the rest visible.
        QTest::newRow("value with delimiters") << QStringList {"brisko://connect/1?password=Zq7%26s3%3Dcr3t"}
                                               << "Zq7&s3=cr3t"
                                               << "Zq7%26s3%3Dcr3t";
        QTest::newRow("value utf-8") << QStringList {"brisko://connect/1?password=Zq7%C3%A9t%C3%A9"}
                                     << QString::fromUtf8("Zq7été") << "Zq7%C3%A9t%C3%A9";
        // The expected password keeps "+" as a plus, not a space.
        QTest::newRow("value with plus") << QStringList {"brisko://connect/1?password=Zq7+s3cr3t"} << "Zq7+s3cr3t"
                                         << "Zq7+s3cr3t";
        QTest::newRow("last of several") << QStringList {"brisko://connect/1?relay&switch_uuid=sw&password=Zq7s3cr3t"}
                                         << pw << pw;
        // The parser takes the first value. The second, "Zq7other", is still caught by the prefix
        // check.
        QTest::newRow("given twice") << QStringList {"brisko://connect/1?password=Zq7s3cr3t&password=Zq7other"} << pw
                                     << pw;
        // The fragment ends the value: the password taken is the text before "#".
        QTest::newRow("before a fragment") << QStringList {"brisko://connect/1?password=Zq7s3cr3t#top"} << pw << pw;
        QTest::newRow("upper-case scheme") << QStringList {"BRISKO://connect/1?password=Zq7s3cr3t"} << pw << pw;
        QTest::newRow("connection/new") << QStringList {"brisko://connection/new/123456789?password=Zq7s3cr3t"} << pw
                                        << pw;
        QTest::newRow("id authority") << QStringList {"brisko://123456789?password=Zq7s3cr3t"} << pw << pw;
        QTest::newRow("id authority, slash") << QStringList {"brisko://123456789/?pass%77ord=Zq7s3cr3t"} << pw << pw;
        QTest::newRow("rdp with relay") << QStringList {"brisko://rdp/123456789?relay&password=Zq7s3cr3t"} << pw << pw;
        QTest::newRow("file transfer") << QStringList {"brisko://file-transfer/1?password=Zq7s3cr3t"} << pw << pw;
        QTest::newRow("argument after id") << QStringList {"--connect", "1", "--password", "Zq7s3cr3t"} << pw << pw;
        QTest::newRow("argument before id") << QStringList {"--password", "Zq7s3cr3t", "--rdp", "1", "--relay"} << pw
                                            << pw;
        QTest::newRow("session json") << QStringList {"multi_window", "3", R"({"type":1,"id":"1","password":"Zq7s3cr3t"})"}
                                      << pw << pw;
        QTest::newRow("session json escaped")
            << QStringList {"multi_window", "3", R"({"type":1,"id":"1","password":"Zq7s3\u0063r3t"})"} << pw
            << R"(Zq7s3\u0063r3t)";
    }

    void passwordNeverPrinted()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, password);
        QFETCH(QString, written);
        // The row is an encoding the program does take the password from.
        QCOMPARE(acceptedPassword(args), std::optional<QString>(password));
        // uriReceivedLine is checked with both flag values, so neither choice may print the
        // password.
        const QStringList lines = {printableLaunchArgs(args), uriReceivedLine(args, true),
                                   uriReceivedLine(args, false)};
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(password), qPrintable(line));
            QVERIFY2(!line.contains(written), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("Zq7")), qPrintable(line));
        }
    }

    // What is not a password is printed as it was given.
    void otherValuesStay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown");
        // Only the password value is dropped; the key stays with an empty value, and the other
        // parameters keep their order.
        QTest::newRow("link") << QStringList {"brisko://connect/123456789?switch_uuid=sw1&relay&password=x"}
                              << "brisko://connect/123456789?switch_uuid=sw1&relay&password=";
        // "passwords" is a different key, so its value stays.
        QTest::newRow("similar key") << QStringList {"brisko://connect/1?passwords=keep&password=x"}
                                     << "brisko://connect/1?passwords=keep&password=";
        // In argument form, the value after "--password" is dropped but the flag stays.
        QTest::newRow("arguments") << QStringList {"--connect", "1", "--password", "x", "--relay"}
                                   << "--connect 1 --password --relay";
        // The session JSON is printed without its password field, written compactly with its keys
        // in sorted order.
        QTest::newRow("session json") << QStringList {"multi_window", "3", R"({"type":1,"id":"42","password":"x"})"}
                                      << R"(multi_window 3 {"id":"42","type":1})";
        QTest::newRow("no link") << QStringList {"--cm", "--hide"} << "--cm --hide";
    }

    void otherValuesStay()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        QCOMPARE(redactedArgs(args).join(' '), shown);
        // printableLaunchArgs must equal the redacted list, bracketed and joined with ", ", so
        // both printing paths share one redaction.
        QCOMPARE(printableLaunchArgs(args), "[" + redactedArgs(args).join(", ") + "]");
    }
};

QTEST_GUILESS_MAIN(TestRedaction)
#include "test_redaction.moc"
