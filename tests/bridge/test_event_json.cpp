// A global event read straight into its map is the map the JSON parser
// gives, value types included; whatever the short reader does not know is
// left to the parser.
#include "event_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <optional>

namespace {

// The parser's map, as global events were always read; nothing when the
// text is not a JSON object.
std::optional<QVariantMap> parsed(const QString& text)
{
    // Fills error, so a syntax error can be told apart from valid JSON that is not an object.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Either a parse error or a non-object (an array, a bare text, empty input) gives nullopt. The
    // row's isObject column expects exactly that.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    // The conversion sets the value types the direct reader must match: bool for true and false,
    // and a null QVariant for null.
    return doc.object().toVariantMap();
}

// Renders each entry as key=type:value. QVariantMap iterates in key order, so equal maps give
// equal text, and a type mismatch shows in a failure message.
QString described(const QVariantMap& map)
{
    QStringList out;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        out.append(it.key() + QLatin1Char('=') + QLatin1String(it.value().typeName()) + QLatin1Char(':') + it.value().toString());
    return out.join(QStringLiteral(", "));
}

} // namespace

class TestEventJson : public QObject {
    Q_OBJECT

private slots:
    void sameMapAsTheParser_data();
    void sameMapAsTheParser();
};

void TestEventJson::sameMapAsTheParser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readDirectly");
    QTest::addColumn<bool>("isObject");

    // Rows marked true for readDirectly must be read straight into the map. The others must be
    // refused and left to the parser.
    QTest::newRow("texts") << R"({"name":"load_recent_peers","id":"123456789"})" << true << true;
    QTest::newRow("white space around everything") << " {\n\t\"a\" : \"b\" ,\r\n \"c\":true } \n"
                                                   << true << true;
    QTest::newRow("empty object") << "{}" << true << true;
    QTest::newRow("empty object with space") << "{ }" << true << true;
    QTest::newRow("true, false and null") << R"({"a":true,"b":false,"c":null})" << true << true;
    QTest::newRow("empty key and text") << R"({"":""})" << true << true;
    QTest::newRow("Chinese and accents") << QString::fromUtf8(R"({"名":"远程桌面 é","b":"Ünïcödé"})") << true << true;
    QTest::newRow("a text holding JSON") << R"({"name":"x","peers":"[{'id':'1'}]"})" << true << true;
    // Left to the parser.
    QTest::newRow("escaped quote") << R"({"a":"x\"y"})" << false << true;
    QTest::newRow("escaped unicode") << R"({"a":"\u00e9\n"})" << false << true;
    QTest::newRow("escape in a key") << R"({"a\/b":"c"})" << false << true;
    QTest::newRow("integer") << R"({"a":1})" << false << true;
    QTest::newRow("fraction") << R"({"a":-1.5e3})" << false << true;
    QTest::newRow("nested object") << R"({"a":{"b":"c"}})" << false << true;
    QTest::newRow("array") << R"({"a":["x",1]})" << false << true;
    // Duplicate keys are left to the parser, which decides which value wins.
    QTest::newRow("key given twice") << R"({"a":"1","a":"2"})" << false << true;
    QTest::newRow("emoji") << QString::fromUtf8(R"({"a":"😀"})") << false << true;
    QTest::newRow("non-character") << QStringLiteral("{\"a\":\"\uFFFE\"}") << false << true;
    QTest::newRow("lone surrogate") << QString(QStringLiteral("{\"a\":\"x\"}")).replace(QLatin1Char('x'), QChar(0xD800)) << false << true;
    QTest::newRow("raw tab in a text") << "{\"a\":\"x\ty\"}" << false << true;
    // A byte order mark before the brace is refused by the direct reader.
    QTest::newRow("byte order mark") << QStringLiteral("\uFEFF{}") << false << true;
    // Not JSON objects: left to the parser, which refuses them.
    QTest::newRow("unterminated text") << R"({"a":"b)" << false << false;
    QTest::newRow("unterminated object") << R"({"a":"b")" << false << false;
    QTest::newRow("misspelt true") << R"({"a":tru})" << false << false;
    QTest::newRow("word after true") << R"({"a":truex})" << false << false;
    QTest::newRow("trailing comma") << R"({"a":"b",})" << false << false;
    QTest::newRow("missing colon") << R"({"a" "b"})" << false << false;
    QTest::newRow("unquoted key") << R"({a:"b"})" << false << false;
    QTest::newRow("garbage after") << R"({"a":"b"}x)" << false << false;
    QTest::newRow("two objects") << R"({}{})" << false << false;
    QTest::newRow("an array") << R"(["a"])" << false << false;
    QTest::newRow("a text") << R"("a")" << false << false;
    // Empty text is neither read directly nor an object.
    QTest::newRow("empty") << "" << false << false;
}

void TestEventJson::sameMapAsTheParser()
{
    QFETCH(QString, text);
    QFETCH(bool, readDirectly);
    QFETCH(bool, isObject);

    // The parser's result doubles as a check on the isObject column.
    const std::optional<QVariantMap> expected = parsed(text);
    QCOMPARE(expected.has_value(), isObject);
    // Starts with a marker entry. A refused read must leave the map exactly as it was.
    QVariantMap got {{QStringLiteral("untouched"), true}};
    // The reader's return value must match the readDirectly column.
    QCOMPARE(eventJson::readFlatObject(text, got), readDirectly);
    if (!readDirectly) {
        // Refused: the map still holds only the marker.
        QCOMPARE(described(got), QStringLiteral("untouched=bool:true"));
        return;
    }
    // The marker must be gone, since no row's text has an "untouched" key. The described text is
    // compared first so a failure shows value types, then the maps are compared.
    QCOMPARE(described(got), described(*expected));
    QCOMPARE(got, *expected);
}

QTEST_GUILESS_MAIN(TestEventJson)
#include "test_event_json.moc"
