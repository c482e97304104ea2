#pragma once

// Text from outside as the views show it: ordinary text in every script
// shows as written, and no name reads as another. A text and the plain one
// it would pass for are drawn in a row as a view clips it, and the drawings
// must differ; what writing needs of an invisible character keeps it; marks
// on one letter and a lone carriage return are shown bounded. The cases run
// offscreen (test_outside_text) and on an X server with this machine's
// fonts as the program finds them there (test_outside_text_x11): the rule
// asks no font, so both give the same texts, while the pictures that tell
// two names apart are drawn in the fonts each finds.
#include "ordinary_texts.h"
#include "outside_text.h"
#include "shown_texts.h"
#include "visible_text.h"

#include <QFile>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

QString u(const char32_t* text)
{
    return QString::fromUcs4(text);
}

QString one(char32_t c)
{
    return QString::fromUcs4(std::u32string(1, c).c_str());
}

QFont shownFont()
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(16);
    return f;
}

// The text as a view draws it in one row, as high as the font's line: what
// falls outside it is cut away.
QImage drawn(const QString& text, int width)
{
    const QFontMetrics metrics(shownFont());
    QImage image(width, metrics.height() * 3, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setClipRect(0, metrics.height(), width, metrics.height());
    p.setFont(shownFont());
    p.setPen(Qt::black);
    p.drawText(QPointF(10, metrics.height() + metrics.ascent()), text);
    return image;
}

bool drawnAlike(const QString& a, const QString& b)
{
    const QFontMetrics metrics(shownFont());
    const int width = std::max(metrics.horizontalAdvance(a), metrics.horizontalAdvance(b)) + 40;
    return drawn(a, width) == drawn(b, width);
}

// A flag of the black flag and tag letters, as a subdivision flag is written.
QString flagWithTags(const char* word)
{
    QString out = u(U"\U0001F3F4");
    for (const char* c = word; *c; ++c)
        out += QString::fromUcs4(std::u32string(1, char32_t(0xE0000 + *c)).c_str());
    return out + u(U"\U000E007F");
}

// `words` words, each a non-joiner between two joining letters and a
// number of its own.
QString joinedWords(int words, int from = 0)
{
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << u(U"\u0628\u200C\u0628") + QString::number(from + i);
    return out.join(QLatin1Char(' '));
}

int kept(const QString& shown)
{
    return int(shown.count(QChar(0x200C)));
}

int coded(const QString& shown)
{
    return int(shown.count(QStringLiteral("<U+200C>")));
}

} // namespace

class TestOutsideText : public QObject {
    Q_OBJECT
private slots:
    void noNameReadsAsAnother_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");
        const QString alice = QStringLiteral("Alice");
        const auto in = [](char32_t c) { return QStringLiteral("Al") + QString::fromUcs4(std::u32string(1, c).c_str()) + QStringLiteral("ice"); };
        for (const char32_t c : {U'\uFE00', U'\uFE0F', U'\U000E0100', U'\U000E01EF'})
            QTest::addRow("variation selector U+%04X on a letter", uint(c)) << in(c) << alice;
        for (const char32_t c : {U'\u17B4', U'\u17B5', U'\u180B'})
            QTest::addRow("ignorable mark U+%04X", uint(c)) << in(c) << alice;
        for (const char32_t c : {U'\u2065', U'\uFFF0', U'\U000E0000', U'\U000E0002', U'\U000E0080'})
            QTest::addRow("unassigned ignorable U+%04X", uint(c)) << in(c) << alice;
        for (const char32_t c : {U'\u115F', U'\u1160', U'\u3164', U'\uFFA0'}) {
            QTest::addRow("Hangul filler U+%04X at the end", uint(c)) << alice + QString::fromUcs4(std::u32string(1, c).c_str()) << alice;
            QTest::addRow("Hangul filler U+%04X inside", uint(c)) << in(c) << alice;
        }
        QTest::newRow("joiner between two stars") << u(U"Bob\u2605\u200D\u2605") << u(U"Bob\u2605\u2605");
        QTest::newRow("joiner between two faces") << u(U"Bob\U0001F600\u200D\U0001F600") << u(U"Bob\U0001F600\U0001F600");
        QTest::newRow("joiner between two digits") << u(U"\u0661\u200D\u0662") << u(U"\u0661\u0662");
        QTest::newRow("joiner between two letters") << QString::fromUtf8("Al\u200Dice") << alice;
        for (const char* word : {"hi", "bob", "secret", "hiddenw"})
            QTest::addRow("black flag with the tags \"%s\"", word) << QStringLiteral("Bob") + flagWithTags(word) << QStringLiteral("Bob") + u(U"\U0001F3F4");
        QTest::newRow("carriage return") << QStringLiteral("pay Al\rice") << QStringLiteral("pay Alice");
        QTest::newRow("right-to-left override") << QString::fromUtf8("rtl-\u202Eabc") << QStringLiteral("rtl-cba");
        // Dots that the font puts far above a tall letter, where the row
        // cuts them away.
        for (const char32_t c : {U'\u20DB', U'\u20DC'}) {
            QTest::addRow("mark U+%04X over a tall letter", uint(c)) << in(c) << alice;
            QTest::addRow("mark U+%04X over a capital", uint(c)) << QStringLiteral("A") + one(c) + QStringLiteral("lice") << alice;
            QTest::addRow("mark U+%04X twice", uint(c)) << QStringLiteral("Al") + one(c) + one(c) + QStringLiteral("ice") << alice;
        }
        // A Hangul filler takes a full stop or a digit after it into its
        // own fallback font, and itself draws a blank there: the text it
        // passes for is itself, with a gap.
        for (const char32_t c : {U'\u115F', U'\u3164', U'\uFFA0'}) {
            for (const QString& name : {alice + one(c) + QStringLiteral("."), alice + one(c) + QStringLiteral("1"), QStringLiteral("report") + one(c) + QStringLiteral(".txt"),
                                        QStringLiteral("2026") + one(c) + QStringLiteral("-01.log"), one(c) + QStringLiteral(".profile")})
                QTest::addRow("Hangul filler U+%04X in %s", uint(c), qPrintable(QString(name).replace(one(c), QStringLiteral("_")))) << name << name;
        }
    }

    // Whether it is a file's name, a line or a message, it is drawn
    // otherwise than the text it would pass for.
    void noNameReadsAsAnother()
    {
        QFETCH(QString, name);
        QFETCH(QString, plain);
        for (const QString& shown : {visibleName(name), outsideLine(name), outsideLines(name)})
            QVERIFY2(!drawnAlike(shown, plain), qPrintable(shown));
    }

    // A non-joiner after a letter that joins nothing on its left draws
    // nothing in a name, which shows it by its code; a message keeps it
    // between two Arabic letters, as Persian and Urdu spell.
    void arabicNonJoiners_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");
        QTest::newRow("after a letter that joins nothing") << u(U"\u0631\u200C\u0636\u0627") << u(U"\u0631\u0636\u0627");
        QTest::newRow("after an alef") << u(U"\u0627\u200C\u0628") << u(U"\u0627\u0628");
    }

    void arabicNonJoiners()
    {
        QFETCH(QString, name);
        QFETCH(QString, plain);
        for (const QString& shown : {visibleName(name), outsideLine(name)})
            QVERIFY2(!drawnAlike(shown, plain), qPrintable(shown));
        QCOMPARE(outsideLines(name), name);
    }

    // What writing needs of an invisible character keeps it, whatever fonts
    // the machine has: the non-joiners between letters that join.
    void writingKeepsItsJoiners_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("non-joiner between two joining letters") << u(U"\u0628\u200C\u0628");
        QTest::newRow("non-joiner inside a Persian word") << u(U"\u0645\u06CC\u200C\u062E\u0648\u0627\u0645");
        QTest::newRow("the same, twice in a line") << u(U"\u0628\u200C\u0628 \u0645\u06CC\u200C\u062E\u0648\u0627\u0645");
        QTest::newRow("non-joiner past a vowel mark") << u(U"\u0628\u064E\u200C\u0628");
    }

    void writingKeepsItsJoiners()
    {
        QFETCH(QString, text);
        QCOMPARE(outsideLine(text), text);
        QCOMPARE(outsideLines(text), text);
        QCOMPARE(visibleName(text), text);
    }

    // Ordinary text in every script shows as written in every form.
    void ordinaryTextShowsAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asName");
        for (const testing::OrdinaryText& t : testing::ordinaryTexts())
            QTest::newRow(t.what) << t.text << t.asName;
    }

    void ordinaryTextShowsAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(bool, asName);
        QCOMPARE(outsideLines(text), text);
        QCOMPARE(visibleLines(text), text);
        ShownTexts shown;
        QCOMPARE(shown.lines(text), text);
        if (asName) {
            QCOMPARE(outsideLine(text), text);
            QCOMPARE(visibleName(text), text);
            QCOMPARE(shown.line(text), text);
            QCOMPARE(shown.name(text), text);
        }
    }

    // Every fully-qualified emoji of Unicode's list shows as written.
    void everyEmojiShowsAsWritten()
    {
        QFile list(QStringLiteral("/usr/share/unicode/emoji/emoji-test.txt"));
        if (!list.open(QIODevice::ReadOnly))
            QSKIP("no emoji-test.txt (Debian's unicode-data)");
        int emojis = 0;
        QStringList wrong;
        while (!list.atEnd()) {
            const QString line = QString::fromUtf8(list.readLine());
            if (!line.contains(QLatin1String("; fully-qualified")))
                continue;
            std::u32string codes;
            for (const QString& code : line.section(QLatin1Char(';'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                codes += char32_t(code.toUInt(nullptr, 16));
            const QString text = QString::fromStdU32String(codes);
            ++emojis;
            for (const QString& shown : {visibleName(text), visibleLine(text), visibleLines(text), visibleLines(QStringLiteral("a ") + text + QStringLiteral(" b"))})
                if (shown != text && shown != QStringLiteral("a ") + text + QStringLiteral(" b"))
                    wrong << shown;
        }
        QVERIFY(emojis > 3000);
        QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) + QLatin1Char(' ') + wrong.mid(0, 5).join(QLatin1Char(' '))));
    }

    // A joiner or selector where no writing needs it, a mark on what it does
    // not belong on: by code, in every form.
    void notWritingsOwnByCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a selector on a digit without its keycap mark") << u(U"1\uFE0F") << "1<U+FE0F>";
        QTest::newRow("a text selector on a heart") << u(U"\u2764\uFE0E") << u(U"\u2764<U+FE0E>");
        QTest::newRow("a joiner between two faces") << u(U"Bob\U0001F600\u200D\U0001F600") << u(U"Bob\U0001F600<U+200D>\U0001F600");
        QTest::newRow("a joiner between Arabic letters") << u(U"\u0631\u200D\u0636\u0627") << u(U"\u0631<U+200D>\u0636\u0627");
        QTest::newRow("a joiner after a joining letter") << u(U"\u0628\u200D") << u(U"\u0628<U+200D>");
        QTest::newRow("two non-joiners in a row") << u(U"\u0628\u200C\u200C\u0628") << u(U"\u0628<U+200C><U+200C>\u0628");
        QTest::newRow("a non-joiner between Latin letters") << u(U"Al\u200Cice") << "Al<U+200C>ice";
        QTest::newRow("U+200B between Latin letters") << u(U"Al\u200Bice") << "Al<U+200B>ice";
        QTest::newRow("U+200B between Thai and Latin") << u(U"\u0E44\u0E17\u0E22\u200Babc") << u(U"\u0E44\u0E17\u0E22<U+200B>abc");
        QTest::newRow("U+200B at the end of a Thai word") << u(U"\u0E44\u0E17\u0E22\u200B") << u(U"\u0E44\u0E17\u0E22<U+200B>");
        QTest::newRow("an ideographic selector after kana") << u(U"\u304B\U000E0100") << u(U"\u304B<U+E0100>");
        QTest::newRow("a selector no sequence has") << u(U"A\uFE00") << "A<U+FE00>";
        QTest::newRow("a Thai tone mark on a Latin letter") << u(U"a\u0E48b") << "a<U+0E48>b";
        QTest::newRow("a Thai tone mark twice") << u(U"\u0E01\u0E48\u0E48") << u(U"\u0E01\u0E48<U+0E48>");
        QTest::newRow("a doubled Sinhala virama") << u(U"\u0DC1\u0DCA\u0DCA") << u(U"\u0DC1\u0DCA<U+0DCA>");
        QTest::newRow("a Devanagari sign on a Latin letter") << u(U"Bo\u0902b") << "Bo<U+0902>b";
        QTest::newRow("a mark on nothing") << u(U"\u0301abc") << "<U+0301>abc";
        QTest::newRow("a mark after a line break") << u(U"a\n\u0301") << "a<U+000A><U+0301>";
        QTest::newRow("the same mark twice, another between") << u(U"e\u0301\u0323\u0301") << u(U"e\u0301\u0323<U+0301>");
        QTest::newRow("an acute on a letter that holds one") << u(U"\u00E9\u0301") << u(U"\u00E9<U+0301>");
        QTest::newRow("a fifth mark") << u(U"a\u0300\u0301\u0302\u0303\u0304") << u(U"a\u0300\u0301\u0302\u0303<U+0304>");
        QTest::newRow("a fifth mark, two in the letter") << u(U"\u1EC7\u0301\u0300\u0303") << u(U"\u1EC7\u0301\u0300<U+0303>");
        QTest::newRow("marks after a mark by code") << u(U"Al\u20DB\u0301ice") << "Al<U+20DB><U+0301>ice";
    }

    void notWritingsOwnByCode()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(visibleName(text), shown);
        QCOMPARE(visibleLine(text), QString(shown).replace(QStringLiteral("<U+000A>"), QStringLiteral(" ")));
        QCOMPARE(visibleLines(text), QString(shown).replace(QStringLiteral("<U+000A>"), QStringLiteral("\n")));
    }

    // Marks stacked on one letter are bounded; each letter has its own.
    void marksOnOneLetterAreBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString cut(kOutsideCutMark);
        const QString four = u(U"\u0300\u0301\u0302\u0303");
        const QString stroke(QChar(0x0336));
        const auto codes = [](const QString& mark, int n) { return QStringLiteral("<U+%1>").arg(uint(mark.at(0).unicode()), 4, 16, QLatin1Char('0')).repeated(n); };
        QTest::newRow("a few") << "e" + four + "x"
                               << "e" + four + "x";
        QTest::newRow("thirty") << "a" + four + stroke.repeated(26) << "a" + four + codes(stroke, 26);
        QTest::newRow("thirty-one") << "a" + four + stroke.repeated(27) + "b"
                                    << "a" + four + codes(stroke, 26) + cut + "b";
        QTest::newRow("five thousand") << "a" + stroke.repeated(5000) << "a" + stroke + codes(stroke, 29) + cut;
        QTest::newRow("on two letters") << "a" + stroke.repeated(40) + "b" + stroke.repeated(40)
                                        << "a" + stroke + codes(stroke, 29) + cut + "b" + stroke + codes(stroke, 29) + cut;
        QTest::newRow("after a shown code") << "\u202E" + stroke.repeated(40)
                                            << "<U+202E>" + codes(stroke, 30) + cut;
        const QString vowel(QChar(0x093F));
        QTest::newRow("a mark that spaces counts") << QString(QChar(0x0915)) + vowel.repeated(35)
                                                   << QString(QChar(0x0915)) + vowel.repeated(30) + cut;
    }

    void marksOnOneLetterAreBounded()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(visibleLines(text), shown);
        QCOMPARE(visibleLine(text), shown);
        QCOMPARE(visibleName(text), shown);
    }

    // A mark meant for symbols shows by its code on a letter, where its dots
    // stand far above the row, and so do the marks after it on the letter;
    // other marks on their letters stay.
    void marksOutsideTheRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three dots over an l") << u(U"Al\u20DBice") << "Al<U+20DB>ice";
        QTest::newRow("four dots over a capital") << u(U"A\u20DClice") << "A<U+20DC>lice";
        QTest::newRow("after a mark that stays") << u(U"Bo\u0308l\u20DBb") << u(U"Bo\u0308l<U+20DB>b");
        QTest::newRow("three dots over a short letter") << u(U"a\u20DB") << "a<U+20DB>";
        QTest::newRow("a keycap on a digit") << u(U"1\u20E3") << u(U"1\u20E3");
        QTest::newRow("a tilde over a capital") << u(U"Q\u0303x") << u(U"Q\u0303x");
        QTest::newRow("an acute that the font joins to its letter") << u(U"E\u0301") << u(U"E\u0301");
        QTest::newRow("a dieresis over an l") << u(U"l\u0308") << u(U"l\u0308");
        QTest::newRow("a dot below a letter on the line") << u(U"d\u0323") << u(U"d\u0323");
    }

    void marksOutsideTheRow()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(visibleName(text), shown);
        QCOMPARE(outsideLine(text), shown);
        QCOMPARE(outsideLines(text), shown);
    }

    // Two names that differ only where no font draws either (bytes of a file
    // name that are no UTF-8, as they reach the UI; private and unassigned
    // code points), or in what the row cuts away, show apart.
    void namesApartShowApart_data()
    {
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("other");
        QTest::newRow("bytes that are no UTF-8") << u(U"c\uF7FF.txt") << u(U"c\uF7FE.txt");
        QTest::newRow("such a byte and none") << u(U"c\uF7FF.txt") << u(U"c.txt");
        QTest::newRow("two private characters") << u(U"Bob\uE000") << u(U"Bob\uE001");
        QTest::newRow("two private characters of a plane of their own") << u(U"Bob\U000F0000") << u(U"Bob\U00100000");
        QTest::newRow("two unassigned code points") << u(U"Bob\u0378") << u(U"Bob\u0379");
        QTest::newRow("two marks the row cuts") << u(U"Al\u20DBice") << u(U"Al\u20DCice");
        QTest::newRow("two Hangul fillers") << u(U"Alice\u3164.") << u(U"Alice\uFFA0.");
    }

    void namesApartShowApart()
    {
        QFETCH(QString, one);
        QFETCH(QString, other);
        QVERIFY(!drawnAlike(visibleName(one), visibleName(other)));
        QVERIFY(!drawnAlike(outsideLine(one), outsideLine(other)));
        QVERIFY(!drawnAlike(outsideLines(one), outsideLines(other)));
    }

    // Codes take more room than what they stand for: a text of nothing but
    // hidden characters is shown bounded as well, up to a whole code.
    void shownTextsAreBounded_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::addColumn<int>("bound");
        QTest::newRow("a line") << false << 2 * kMaxOutsideLine;
        QTest::newRow("a message") << true << 2 * kMaxOutsideText;
    }

    void shownTextsAreBounded()
    {
        QFETCH(bool, lines);
        QFETCH(int, bound);
        const QString hidden = QString(QChar(0x200B)).repeated(3 * bound);
        const QString shown = lines ? outsideLines(hidden) : outsideLine(hidden);
        QVERIFY2(shown.size() <= bound + 9, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.startsWith(QStringLiteral("<U+200B><U+200B>")));
        QVERIFY(shown.endsWith(QStringLiteral("<U+200B>") + kOutsideCutMark));
    }

    // A message keeps its line breaks; a carriage return alone, which draws
    // nothing and breaks nothing, shows by its code.
    void carriageReturns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("line");
        QTest::newRow("inside a word") << "pay Al\rice"
                                       << "pay Al<U+000D>ice"
                                       << "pay Al ice";
        QTest::newRow("before a line feed") << "one\r\ntwo"
                                            << "one\r\ntwo"
                                            << "one  two";
        QTest::newRow("at the end") << "end\r"
                                    << "end<U+000D>"
                                    << "end ";
        QTest::newRow("two before a line feed") << "a\r\r\nb"
                                                << "a<U+000D>\r\nb"
                                                << "a   b";
    }

    void carriageReturns()
    {
        QFETCH(QString, text);
        QFETCH(QString, lines);
        QFETCH(QString, line);
        QCOMPARE(outsideLines(text), lines);
        QCOMPARE(outsideLine(text), line);
    }

    // A model's texts are shown as outsideLine, outsideLines and a file's
    // name are, and each is remembered: asked again, it is the same text.
    void shownFormsAreDecidedOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Alice");
        QTest::newRow("a joiner between two letters") << QString::fromUtf8("Al\u200Dice");
        QTest::newRow("a family of emoji") << u(U"Bob \U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("a flag with tags") << QStringLiteral("Bob") + flagWithTags("secret");
        QTest::newRow("right-to-left override and a line break") << QString::fromUtf8("rtl-\u202Eabc\ndef");
        QTest::newRow("joiners in Arabic") << joinedWords(5);
        QTest::newRow("longer than a line") << QString(QChar(0x200B)).repeated(3 * kMaxOutsideLine);
    }

    void shownFormsAreDecidedOnce()
    {
        QFETCH(QString, text);
        ShownTexts shown;
        const QString line = shown.line(text);
        const QString lines = shown.lines(text);
        const QString name = shown.name(text);
        QCOMPARE(line, outsideLine(text));
        QCOMPARE(lines, outsideLines(text));
        QCOMPARE(name, visibleName(cappedText(text, kMaxOutsideText), 2 * kMaxOutsideText));
        QCOMPARE(shown.line(text), line);
        QCOMPARE(shown.lines(text), lines);
        QCOMPARE(shown.name(text), name);
        QCOMPARE(shown.size(), 3);
    }

    // A text shows the same way however many texts come before it, in one
    // model or another, in one event or over many: no budget runs out.
    void noTextRunsOutOfRoom()
    {
        const int words = 120;
        for (const QString& shownOnce : {outsideLine(joinedWords(words)), outsideLines(joinedWords(words)), visibleName(joinedWords(words))}) {
            QCOMPARE(kept(shownOnce), words);
            QCOMPARE(coded(shownOnce), 0);
        }
        ShownTexts shown;
        for (int text = 0; text < 100; ++text) {
            const QString one = shown.line(joinedWords(20, 100 * text));
            QCOMPARE(kept(one), 20);
            QCOMPARE(coded(one), 0);
        }
        QCOMPARE(shown.lines(joinedWords(3, 7)), joinedWords(3, 7));
    }

    // The texts least recently asked for are forgotten first, by number
    // and by length.
    void decidedTextsAreBounded()
    {
        ShownTexts few(3);
        for (const char* t : {"a", "b", "c", "a", "d"})
            few.line(QString::fromLatin1(t));
        QCOMPARE(few.size(), 3);
        ShownTexts shortOnes(100, 3 * kMaxOutsideLine);
        for (int i = 0; i < 10; ++i)
            shortOnes.line(QString(kMaxOutsideLine, QChar(u'a' + i)));
        QVERIFY2(shortOnes.size() <= 3, qPrintable(QString::number(shortOnes.size())));
        QCOMPARE(shortOnes.line(QStringLiteral("x")), QStringLiteral("x"));
    }
};
