#pragma once

// Text from outside as the views show it: no name reads as another. A text
// and the plain one it would pass for are drawn in a row as a view clips
// it, and the drawings must differ; what the text engine draws otherwise
// with a character keeps it; marks on one letter and a lone carriage return
// are shown bounded. The cases run offscreen (test_outside_text) and on an
// X server with this machine's fonts as the program finds them there
// (test_outside_text_x11): the fonts that a character falls back to differ
// between the two.
#include "outside_text.h"
#include "shown_texts.h"
#include "visible_name.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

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

// Whether a font here draws Arabic, whose letters take another form beside
// a non-joiner: the one character the text engine is asked about and keeps.
bool arabicDrawn()
{
    QTextLayout probe(u(U"\u0628"), shownFont());
    probe.beginLayout();
    probe.createLine();
    probe.endLayout();
    const auto runs = probe.glyphRuns();
    return !runs.isEmpty() && runs.first().glyphIndexes().value(0) != 0;
}

// `words` words, each a non-joiner between two joining letters and a
// number of its own, so that every one is asked about.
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
        QTest::newRow("non-joiner after a letter that joins nothing") << u(U"\u0631\u200C\u0636\u0627") << u(U"\u0631\u0636\u0627");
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

    // What the engine draws otherwise with the character keeps it: the
    // joiners between letters that join, with this machine's Arabic font.
    void drawnIgnorablesStay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("non-joiner between two joining letters") << u(U"\u0628\u200C\u0628");
        QTest::newRow("joiner after a joining letter") << u(U"\u0628\u200D");
        QTest::newRow("non-joiner inside a Persian word") << u(U"\u0645\u06CC\u200C\u062E\u0648\u0627\u0645");
        QTest::newRow("the same, twice in a line") << u(U"\u0628\u200C\u0628 \u0645\u06CC\u200C\u062E\u0648\u0627\u0645");
    }

    void drawnIgnorablesStay()
    {
        QFETCH(QString, text);
        QTextLayout probe(u(U"\u0628"), shownFont());
        probe.beginLayout();
        probe.createLine();
        probe.endLayout();
        const auto runs = probe.glyphRuns();
        if (runs.isEmpty() || runs.first().glyphIndexes().value(0) == 0)
            QSKIP("no font here draws Arabic");
        QCOMPARE(outsideLine(text), text);
        QCOMPARE(outsideLines(text), text);
        QCOMPARE(visibleName(text), text);
    }

    // Marks stacked on one letter are bounded; each letter has its own.
    void marksOnOneLetterAreBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString acute(QChar(0x0301));
        // A stroke through the letter: however many, they draw over it, in
        // the row, and only their number bounds them.
        const QString stroke(QChar(0x0336));
        const QString cut(kOutsideCutMark);
        QTest::newRow("a few") << "e" + acute.repeated(2) + "x"
                               << "e" + acute.repeated(2) + "x";
        QTest::newRow("thirty") << "a" + stroke.repeated(30) << "a" + stroke.repeated(30);
        QTest::newRow("thirty-one") << "a" + stroke.repeated(31) + "b"
                                    << "a" + stroke.repeated(30) + cut + "b";
        QTest::newRow("five thousand") << "a" + stroke.repeated(5000) << "a" + stroke.repeated(30) + cut;
        QTest::newRow("on two letters") << "a" + stroke.repeated(40) + "b" + stroke.repeated(40)
                                        << "a" + stroke.repeated(30) + cut + "b" + stroke.repeated(30) + cut;
        QTest::newRow("after a shown code") << "\u202E" + stroke.repeated(40)
                                            << "<U+202E>" + stroke.repeated(30) + cut;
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

    // A mark whose ink the row cuts away shows by its code, and so do the
    // marks stacked after it on the letter; marks that stay in the row stay.
    void marksOutsideTheRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("three dots over an l") << u(U"Al\u20DBice") << "Al<U+20DB>ice";
        QTest::newRow("four dots over a capital") << u(U"A\u20DClice") << "A<U+20DC>lice";
        QTest::newRow("after a mark that stays") << u(U"Bo\u0308l\u20DBb") << u(U"Bo\u0308l<U+20DB>b");
        QTest::newRow("three dots over a short letter") << u(U"a\u20DB") << u(U"a\u20DB");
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

    // Acutes stacked on a letter climb out of the row: the first stay, the
    // rest show by their code.
    void stackedMarksLeaveTheRow()
    {
        const QString acute(QChar(0x0301));
        const QString shown = visibleName("a" + acute.repeated(8));
        const int kept = shown.count(acute);
        QVERIFY2(kept >= 1 && kept < 8, qPrintable(shown));
        QCOMPARE(shown, "a" + acute.repeated(kept) + QStringLiteral("<U+0301>").repeated(8 - kept));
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
    // name are, and each is decided once: asked again, it is the same text
    // and costs the text engine nothing.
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
        const int left = shown.budgetLeft();
        QCOMPARE(shown.line(text), line);
        QCOMPARE(shown.lines(text), lines);
        QCOMPARE(shown.name(text), name);
        QCOMPARE(shown.budgetLeft(), left);
        QCOMPARE(shown.size(), 3);
    }

    // The text engine is asked about so many characters of a text and of
    // an event; past that each shows by its code, never as it came.
    void pastTheBudgetByCode()
    {
        if (!arabicDrawn())
            QSKIP("no font here draws Arabic");
        const int words = kShapedPerText + 10;
        for (const QString& shownOnce : {outsideLine(joinedWords(words)), outsideLines(joinedWords(words)), visibleName(joinedWords(words))}) {
            QCOMPARE(kept(shownOnce), kShapedPerText);
            QCOMPARE(coded(shownOnce), words - kShapedPerText);
        }

        ShownTexts shown;
        int keptInEvent = 0;
        int text = 0;
        while (shown.budgetLeft() > 0) {
            const QString one = shown.line(joinedWords(words, 100 * ++text));
            keptInEvent += kept(one);
            QCOMPARE(kept(one) + coded(one), words);
        }
        QCOMPARE(keptInEvent, ShownTexts::kShapedPerEvent);
        const QString past = shown.lines(joinedWords(3, 100 * ++text));
        QCOMPARE(kept(past), 0);
        QCOMPARE(coded(past), 3);
        // Decided: the next event shows it as it was shown, while another
        // text has the budget again.
        shown.startEvent();
        QCOMPARE(shown.lines(joinedWords(3, 100 * text)), past);
        QCOMPARE(kept(shown.lines(joinedWords(3, 100 * ++text))), 3);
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
