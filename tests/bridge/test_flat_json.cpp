// The one-pass reader of the core's flat JSON objects: what it reads is what
// a whole parse gives, what it does not read plainly it leaves to the whole
// parse, and texts are cut as they are read.
#include "flat_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// JSON written with ' for ", to keep the rows readable.
QString q(const char* json)
{
    // Every apostrophe becomes a double quote, escaped ones too. For example, q("{'a':'b'}") gives
    // {"a":"b"}, and \\' in the C++ source becomes \" in the JSON.
    return QString::fromUtf8(json).replace(QLatin1Char('\''), QLatin1Char('"'));
}

QString compact(const QJsonObject& o)
{
    // Objects are compared as compact JSON text, so a failure shows both objects readably.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

class TestFlatJson : public QObject {
    Q_OBJECT
private slots:
    // "same": read, as the whole parse reads it; "whole": left to it.
    void readsAsTheWholeParse_data()
    {
        // The whole parse is the reference for every row that is read.
        QTest::addColumn<QString>("json");
        // Whether readFlatJsonObject returns an object.
        QTest::addColumn<bool>("read");
        // Whether readFlatJsonTexts also succeeds. It needs every value to be a text, so a number,
        // bool or null makes it fail.
        QTest::addColumn<bool>("textsOnly");
        QTest::newRow("an event") << q("{'name':'alias','id':'123','alias':'Bob'}") << true << true;
        QTest::newRow("empty") << "{}" << true << true;
        QTest::newRow("blanks around") << " \n{ \"a\" : \"b\" ,\t\"c\":\"d\" }\r\n"
                                       << true << true;
        QTest::newRow("escapes") << q("{'t':'a\\'b\\\\c\\/d\\b\\f\\n\\r\\te\\u00e9\\u4e2d\\u0000'}") << true << true;
        QTest::newRow("nested JSON as text") << q("{'name':'add_connection','client':'{\\'id\\':1,\\'name\\':\\'x\\'}'}") << true << true;
        QTest::newRow("long runs, stops at each offset") << q("{'t':'abcdefgh\\'ijklmnopq\\\\rstuvwxyzA\\nBCDEFGHIJKLMNOPQRS\\u00e9TUVWXYZ中文字符ab\xef\xbf\xbd"
                                                              "cdé'}")
                                                         << true << true;
        // A raw control character inside a text is refused by both readers, even in a long run.
        QTest::newRow("a raw control character in a long run") << "{\"a\":\"abcdefgh\x01ijklmnop\"}" << false << false;
        QTest::newRow("raw characters outside the BMP") << QString::fromUcs4(U"{\"t\":\"\U0001F600\U000E0041\"}") << true << true;
        // Numbers, bools and null are read as values, but the texts-only reader refuses them.
        QTest::newRow("numbers, bools and null") << q("{'id':7,'n':-0.5,'e':1e3,'E':2.5E-2,'z':0,'t':true,'f':false,'x':null}") << true << false;
        QTest::newRow("a nested object") << q("{'a':{'b':'c'}}") << false << false;
        QTest::newRow("a list") << q("{'a':['b']}") << false << false;
        QTest::newRow("a key given twice") << q("{'a':'b','a':'c'}") << false << false;
        // Members out of key order are still read.
        QTest::newRow("keys in falling order") << q("{'c':1,'b':'x','a':true,'B':null}") << true << false;
        // A repeated key is refused even when other members lie between the two.
        QTest::newRow("a key given twice, apart") << q("{'a':1,'b':2,'c':3,'a':4}") << false << false;
        // A surrogate pair given as two escapes is left to the whole parse, as is a lone raw half
        // pair.
        QTest::newRow("an escaped half pair") << q("{'a':'\\ud83d\\ude00'}") << false << false;
        QTest::newRow("a lone raw half pair") << "{\"a\":\"" + QString(QChar(0xD800)) + "\"}" << false << false;
        QTest::newRow("a raw line break in a text") << "{\"a\":\"b\nc\"}" << false << false;
        QTest::newRow("an unknown escape") << q("{'a':'\\x'}") << false << false;
        QTest::newRow("a leading zero") << q("{'a':01}") << false << false;
        QTest::newRow("a trailing comma") << q("{'a':'b',}") << false << false;
        QTest::newRow("more after the object") << q("{'a':'b'} x") << false << false;
        QTest::newRow("not closed") << q("{'a':'b'") << false << false;
        QTest::newRow("a text not closed") << q("{'a':'b") << false << false;
        QTest::newRow("not an object") << q("['a']") << false << false;
    }

    void readsAsTheWholeParse()
    {
        QFETCH(QString, json);
        QFETCH(bool, read);
        QFETCH(bool, textsOnly);
        const std::optional<QJsonObject> flat = readFlatJsonObject(json);
        QCOMPARE(bool(flat), read);
        const std::optional<QVariantMap> texts = readFlatJsonTexts(json);
        // The texts reader succeeds only where the object reader does and every value is a text.
        QCOMPARE(bool(texts), read && textsOnly);
        // Refused rows have no reference to compare against.
        if (!read)
            return;
        const QJsonDocument whole = QJsonDocument::fromJson(json.toUtf8());
        QVERIFY(whole.isObject());
        // A read object must equal the whole parse, including number values and null.
        QCOMPARE(compact(*flat), compact(whole.object()));
        if (texts)
            QCOMPARE(*texts, whole.object().toVariantMap());
    }

    // Each text keeps at most so many units; keys stay whole.
    void textsAreCutAsTheyAreRead_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kept");
        // With keep 1001, the ten-million-character name is cut to its first 1001 characters,
        // while "id" is still read.
        const QString huge(10000000, QLatin1Char('n'));
        QTest::newRow("ten million characters") << "{\"name\":\"" + huge + "\",\"id\":1}" << 1001 << "name" << QString(1001, QLatin1Char('n'));
        QTest::newRow("escapes before the cut") << q("{'a':'\\u0041\\'bc'}") << 3 << "a"
                                                << "A\"b";
        // Keep 2 stops after "ab", and the escapes beyond the cut are dropped.
        QTest::newRow("escapes after the cut") << q("{'a':'abc\\n\\u0041'}") << 2 << "a"
                                               << "ab";
        QTest::newRow("shorter than kept") << q("{'a':'abc'}") << 10 << "a"
                                           << "abc";
        // Keep 1 applies to values only: the 5000-character key comes back whole and the value "v"
        // fits.
        QTest::newRow("a long key") << "{\"" + QString(5000, QLatin1Char('k')) + "\":\"v\"}" << 1 << QString(5000, QLatin1Char('k')) << "v";
    }

    void textsAreCutAsTheyAreRead()
    {
        QFETCH(QString, json);
        QFETCH(int, keep);
        QFETCH(QString, key);
        QFETCH(QString, kept);
        // The second argument is the number of units each text keeps.
        const std::optional<QJsonObject> flat = readFlatJsonObject(json, keep);
        QVERIFY(flat);
        QCOMPARE(flat->value(key).toString(), kept);
    }

    // JSON whose texts are cut, at any depth, keys too, as they would read.
    void jsonTextsAreCut_data()
    {
        // cutJsonTexts works on any JSON value, arrays included. It shortens keys as well as texts
        // and returns JSON text.
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("cut");
        const QString huge(10000000, QLatin1Char('n'));
        QTest::newRow("nothing to cut") << q("['abc',{'k':'de'},1]") << 3 << q("['abc',{'k':'de'},1]");
        QTest::newRow("a long text") << q("{'a':'abcdef','b':'xy'}") << 3 << q("{'a':'abc','b':'xy'}");
        QTest::newRow("keys and nested texts") << q("[{'abcd':['efgh',{'ijkl':true}]}]") << 2 << q("[{'ab':['ef',{'ij':true}]}]");
        QTest::newRow("escapes count as one unit") << q("['\\n\\u0041bc']") << 2 << q("['\\n\\u0041']");
        QTest::newRow("an escaped quote after the cut") << q("['ab\\'cd','e']") << 1 << q("['a','e']");
        // With keep 2, the cut falls before the escaped backslash, so none of it is kept.
        QTest::newRow("cut before an escape") << q("['ab\\\\c']") << 2 << q("['ab']");
        QTest::newRow("escapes past the cut") << q("['a\\u0022\\\\\\'\\n\\u005c','b']") << 1 << q("['a','b']");
        QTest::newRow("long runs") << q("['abcdefghijklmnopqrstuvwxyz','0123456789']") << 21 << q("['abcdefghijklmnopqrstu','0123456789']");
        // With keep 2, "a" uses one unit and the pair needs two. The pair is not split, so only
        // "a" is kept.
        QTest::newRow("a raw pair at the cut") << QString::fromUcs4(U"[\"a\U0001F600b\"]") << 2 << "[\"a\"]";
        // With keep 2, the pair fills both units exactly and is kept, while b is dropped.
        QTest::newRow("a raw pair before the cut") << QString::fromUcs4(U"[\"\U0001F600b\"]") << 2 << QString::fromUcs4(U"[\"\U0001F600\"]");
        QTest::newRow("an escaped pair at the cut") << q("['a\\ud83d\\ude00b']") << 2 << q("['a']");
        // Keep 0 empties every key and text but keeps the structure.
        QTest::newRow("nothing kept") << q("['ab',{'':'c'}]") << 0 << q("['',{'':''}]");
        // JSON that does not close is returned unchanged.
        QTest::newRow("not closed") << q("['abcdef") << 2 << q("['abcdef");
        // Only the long text is cut, to 1001 characters. The short member after it is kept.
        QTest::newRow("ten million characters") << "[{\"a\":\"" + huge + "\",\"b\":\"c\"}]" << 1001 << "[{\"a\":\"" + huge.left(1001) + "\",\"b\":\"c\"}]";
    }

    void jsonTextsAreCut()
    {
        QFETCH(QString, json);
        QFETCH(int, keep);
        QFETCH(QString, cut);
        // Compared as text, so escapes must come out exactly as spelled in the cut column.
        QCOMPARE(cutJsonTexts(json, keep), cut);
    }

    // A list nested as JSON text in an event: its texts cut as it is read,
    // as cutJsonTexts cuts them, whether the event's own escapes are few
    // (as the core writes it) or every unit outside ASCII and every quote
    // escaped (read whole); the other members are kept whole, and an event
    // that does not close is none.
    void nestedTextsAreCutAsRead_data()
    {
        // inner is the list's JSON. Each row wraps it twice as the "peers" member of an event.
        QTest::addColumn<QString>("inner");
        QTest::addColumn<int>("keep");
        const QString huge(10000000, QLatin1Char('n'));
        QTest::newRow("records") << q("[{'id':'1','alias':'abcdef'},{'id':'22','alias':''}]") << 3;
        QTest::newRow("keys and depth") << q("[{'abcd':['efgh',{'ijkl':true}]}]") << 2;
        QTest::newRow("escapes count as one unit") << q("['\\n\\u0041bc','a\\'b\\\\c','ab\\'cd']") << 2;
        QTest::newRow("an escape at the cut") << q("['ab\\\\c','ab\\u00e9c']") << 2;
        QTest::newRow("long runs") << q("['abcdefghijklmnopqrstuvwxyz','0123456789',{'k':'\\u4e2d\\u6587 abcdefghijklmn'}]") << 21;
        QTest::newRow("a raw pair at the cut") << QString::fromUcs4(U"[\"a\U0001F600b\",\"\U0001F600\U0001F600\"]") << 2;
        QTest::newRow("a raw pair before the cut") << QString::fromUcs4(U"[\"\U0001F600b\"]") << 2;
        QTest::newRow("an escaped pair at the cut") << q("['a\\ud83d\\ude00b','a\\uD83D\\uDE00']") << 2;
        QTest::newRow("an escaped pair before the cut") << q("['\\ud83d\\ude00b']") << 2;
        QTest::newRow("nothing kept") << q("['ab',{'':'c'}]") << 0;
        QTest::newRow("nothing to cut") << q("[{'id':'1'}]") << 100;
        QTest::newRow("not closed") << q("['abcdef") << 2;
        QTest::newRow("an escape not closed") << q("['ab\\\\") << 1;
        // Text that is not JSON must come through as cutJsonTexts returns it.
        QTest::newRow("not JSON") << QStringLiteral("plain words, no list") << 2;
        QTest::newRow("empty") << QString() << 2;
        QTest::newRow("ten million characters") << "[{\"a\":\"" + huge + "\",\"b\":\"" + huge + "\"},{\"c\":\"d\"}]" << 1001;
        // Texts of nothing but escapes, in the list and again in the event.
        QString quotes;
        // i % 3 == 0 adds a backslash, otherwise a quote: 100 backslashes and 200 quotes in the
        // pattern \"" repeated. All of them need escaping.
        for (int i = 0; i < 300; ++i)
            quotes += i % 3 ? QStringLiteral("\"") : QStringLiteral("\\");
        // 200 U+0001, then é and a newline, then 3 U+001F: 206 units in all, which compact JSON
        // writes mostly as escapes.
        const QString controls = QString(200, QChar(1)) + QStringLiteral("\u00e9\n") + QString(3, QChar(0x1f));
        const QJsonArray escapes {QJsonObject {{"a", "ab" + quotes}, {"b", quotes + "c"}}, "d" + controls, controls + "\"", quotes + controls, QJsonArray {quotes, "e"}};
        const QString inner = QString::fromUtf8(QJsonDocument(escapes).toJson(QJsonDocument::Compact));
        // The keep values include 200 and 201, next to the length of the 200-unit control run.
        for (const int keep : {0, 1, 3, 4, 7, 200, 201}) {
            QTest::addRow("quotes, backslashes and controls, %d kept", keep) << inner << keep;
            // Half of the inner JSON does not close, and must still be cut as cutJsonTexts cuts
            // it.
            QTest::addRow("quotes, backslashes and controls not closed, %d kept", keep) << inner.left(inner.size() / 2) << keep;
        }
    }

    void nestedTextsAreCutAsRead()
    {
        QFETCH(QString, inner);
        QFETCH(int, keep);
        // QJsonDocument escapes inner once when writing the members, giving an event with few
        // escapes.
        const QString written = compact(QJsonObject {{"name", "load_recent_peers"}, {"peers", inner}, {"other", inner}});
        // The same event with its own escapes spelled out.
        QString escaped = QStringLiteral("{\"name\":\"load_recent_peers\",\"peers\":\"");
        for (const QChar c : inner) {
            if (c == u'"' || c == u'\\' || c.unicode() > 0x7e || c.unicode() < 0x20)
                escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
        // compact({"t": inner}) begins with {"t": (5 characters). mid(5) leaves the quoted text
        // plus the closing brace, which ends this event.
        escaped += QStringLiteral("\",\"other\":") + compact(QJsonObject {{"t", inner}}).mid(5);
        // Only "peers" is cut, to keep units. The other members must come back whole.
        const NestedJsonMember nested {QLatin1String("peers"), keep};
        const QString cut = cutJsonTexts(inner, keep);
        for (const QString& event : {written, escaped}) {
            // No error object is passed; only success or failure is checked.
            const std::optional<QVariantMap> map = readJsonEventMap(event, nullptr, nested);
            QVERIFY(map);
            QCOMPARE(map->value("peers").toString(), cut);
            // "other" holds the same text but is not named as nested, so it is kept whole.
            QCOMPARE(map->value("other").toString(), inner);
            QCOMPARE(map->value("name").toString(), QStringLiteral("load_recent_peers"));
            QJsonParseError error;
            // Dropping the closing brace, or the second half, must give no map for either
            // spelling.
            QVERIFY(!readJsonEventMap(event.left(event.size() - 1), &error, nested));
            QVERIFY(!readJsonEventMap(event.left(event.size() / 2), &error, nested));
        }
    }

    // The events of the core's streams: read flat where they are texts under
    // names, otherwise parsed whole, and what is no object is named.
    void eventMapsAreReadFlatOrWhole_data()
    {
        QTest::addColumn<QString>("json");
        // Whether a map comes back.
        QTest::addColumn<bool>("read");
        // Whether the error left in the QJsonParseError is set.
        QTest::addColumn<bool>("parseError");
        QTest::newRow("texts under names") << q("{'name':'alias','alias':'Bob'}") << true << false;
        QTest::newRow("a number in it") << q("{'name':'x','id':7,'ok':true}") << true << false;
        QTest::newRow("a nested list") << q("{'name':'x','peers':['a']}") << true << false;
        QTest::newRow("not JSON") << q("{'name':") << false << true;
        QTest::newRow("JSON, no object") << q("['name']") << false << false;
    }

    void eventMapsAreReadFlatOrWhole()
    {
        QFETCH(QString, json);
        QFETCH(bool, read);
        QFETCH(bool, parseError);
        QJsonParseError error;
        // Starts as an error, so the rows expecting no parse error show that readJsonEventMap sets
        // NoError, including for JSON that is not an object.
        error.error = QJsonParseError::GarbageAtEnd;
        const std::optional<QVariantMap> map = readJsonEventMap(json, &error);
        QCOMPARE(bool(map), read);
        QCOMPARE(error.error != QJsonParseError::NoError, parseError);
        if (read)
            QCOMPARE(*map, QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap());
    }
};

QTEST_GUILESS_MAIN(TestFlatJson)
#include "test_flat_json.moc"
