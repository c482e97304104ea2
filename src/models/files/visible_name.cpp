#include "visible_name.h"

#include "drawn_glyphs.h"

#include <QHash>

#include <vector>

#include <unicode/uchar.h>

namespace {

// The text is read by code point, not by UTF-16 unit: a tag character
// (U+E0000..U+E007F) is a pair of surrogates, and each half on its own
// looks like nothing that hides.
struct CodePoint {
    char32_t value;
    int units;
};

CodePoint codePointAt(const QString& text, int i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

// Where the code point that ends at i starts.
int codePointStartBefore(const QString& text, int i)
{
    if (i >= 2 && text.at(i - 1).isLowSurrogate() && text.at(i - 2).isHighSurrogate())
        return i - 2;
    return i - 1;
}

// What steers or breaks the text whatever the fonts draw: controls, the
// marks and embeddings of the text's direction, lone halves of a pair, line
// and paragraph separators. Always shown by their code (line breaks and tabs
// aside, see Breaks).
bool steering(char32_t c)
{
    switch (QChar::category(uint(c))) {
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return u_hasBinaryProperty(UChar32(c), UCHAR_BIDI_CONTROL);
    }
}

// What draws nothing of its own: the default-ignorable code points (joiners,
// variation selectors, tags, fillers, the Hangul fillers among them, and
// those not yet assigned) and the other format characters. Each is shown by
// its code unless the text is drawn otherwise with it than without it.
bool ignorable(char32_t c)
{
    return QChar::category(uint(c)) == QChar::Other_Format || u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// What draws as whatever this machine's fonts put at its code, or as the
// box of what no font has, which reads as any other: a character of a
// private range (a byte of a file name that is no UTF-8 reaches the UI as
// one), a code point not yet assigned. Shown by its code.
bool boxed(char32_t c)
{
    const int8_t type = u_charType(UChar32(c));
    return type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED;
}

bool lineBreakOrTab(char32_t c)
{
    return c == '\n' || c == '\r' || c == '\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Marks stacked on one letter: real text needs a handful; more paint far
// above and below the line. As many as stream-safe text allows are kept, the
// rest of the run becomes one cut mark.
constexpr int kMaxMarksOnLetter = 30;
constexpr QChar kMarksCut = QChar(0x2026);
// Put where a shown text reached its bound.
constexpr QChar kShownCut = QChar(0x2026);

// How far around a character the text engine is asked: enough for the
// longest emoji sequence and a subdivision flag with its tags, within one
// word.
constexpr int kContext = 12;
// At most so many letters of one text have their marks laid out (each a few
// times over where some leave the row); the marks of the rest show by code.
constexpr int kMaxLettersShaped = kLettersLaidOutPerText;

// What becomes of line breaks and tabs: a file name shows them by their
// code; a text from outside turns them into spaces (one line) or keeps them
// (several lines).
enum class Breaks { shown,
                    spaces,
                    kept };

enum class Shown { asIs,
                   space,
                   code,
                   cut,
                   dropped };

class Visible {
public:
    Visible(const QString& text, Breaks breaks, ShapeBudget* budget) :
        text_(text), breaks_(breaks), budget_(budget)
    {
    }

    // What the code point at i (of `units` units) becomes; `marks` counts
    // the marks on the letter before it.
    Shown shownAs(int i, char32_t c, int units, int* marks)
    {
        if (QChar::isMark(uint(c)) && !ignorable(c)) {
            ++*marks;
            if (*marks <= kMaxMarksOnLetter)
                return inRow(i) ? Shown::asIs : Shown::code;
            return *marks == kMaxMarksOnLetter + 1 ? Shown::cut : Shown::dropped;
        }
        *marks = 0;
        if (steering(c)) {
            if (breaks_ != Breaks::shown && lineBreakOrTab(c)) {
                if (breaks_ == Breaks::spaces)
                    return Shown::space;
                // A carriage return alone draws nothing and breaks no line.
                if (c == '\r' && (i + 1 >= text_.size() || text_.at(i + 1) != QLatin1Char('\n')))
                    return Shown::code;
                return Shown::asIs;
            }
            return Shown::code;
        }
        if (ignorable(c))
            return drawn(i, units) ? Shown::asIs : Shown::code;
        if (boxed(c))
            return Shown::code;
        return Shown::asIs;
    }

private:
    // Whether the mark at i keeps its ink in the row: judged with the
    // letter it sits on and the marks on it, once for them all.
    bool inRow(int i)
    {
        int first = i;
        for (int n = 0; first > 0; ++n) {
            const int start = codePointStartBefore(text_, first);
            if (!QChar::isMark(uint(codePointAt(text_, start).value)))
                break;
            // Deeper in a run than any letter keeps: the safe side.
            if (n >= kMaxMarksOnLetter)
                return false;
            first = start;
        }
        const int letter = first > 0 ? codePointStartBefore(text_, first) : first;
        std::vector<int> starts;
        int end = first;
        int mine = -1;
        while (end < text_.size() && int(starts.size()) < kMaxMarksOnLetter) {
            const CodePoint cp = codePointAt(text_, end);
            if (!QChar::isMark(uint(cp.value)))
                break;
            if (end == i)
                mine = int(starts.size());
            starts.push_back(end - letter);
            end += cp.units;
        }
        if (mine < 0)
            return false;
        const QString key = text_.mid(letter, end - letter);
        auto known = marksInRow_.constFind(key);
        if (known == marksInRow_.constEnd()) {
            // Unlaid, they show by their code.
            if (marksInRow_.size() >= kMaxLettersShaped || (budget_ && budget_->lettersLeft <= 0))
                return false;
            if (budget_)
                --budget_->lettersLeft;
            known = marksInRow_.insert(key, marksInRow(key, starts));
        }
        return mine < *known;
    }

    // Whether the word around the character is drawn otherwise with it.
    bool drawn(int i, int units)
    {
        int from = i;
        for (int n = 0; n < kContext && from > 0; ++n) {
            const int start = codePointStartBefore(text_, from);
            if (QChar::isSpace(uint(codePointAt(text_, start).value)))
                break;
            from = start;
        }
        int to = i + units;
        for (int n = 0; n < kContext && to < text_.size(); ++n) {
            const CodePoint cp = codePointAt(text_, to);
            if (QChar::isSpace(uint(cp.value)))
                break;
            to += cp.units;
        }
        const QString with = text_.mid(from, to - from);
        const QString key = QString::number(i - from) + QLatin1Char(':') + with;
        const auto known = asked_.constFind(key);
        if (known != asked_.constEnd())
            return *known;
        // Unasked, it shows by its code.
        if (asked_.size() >= kShapedPerText || (budget_ && budget_->left <= 0))
            return false;
        if (budget_)
            --budget_->left;
        const bool differs = drawnDifferently(with, i - from, units);
        asked_.insert(key, differs);
        return differs;
    }

    const QString& text_;
    const Breaks breaks_;
    ShapeBudget* const budget_;
    QHash<QString, bool> asked_;
    // How many marks of a letter keep their ink in the row, by the letter
    // with its marks.
    QHash<QString, int> marksInRow_;
};

// "<U+200D>": at least four upper-case hex digits. Written digit by digit: a
// text can hold thousands of them.
void appendCode(QString& out, char32_t c)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char digits[8];
    int n = 0;
    for (char32_t v = c; v != 0 || n < 4; v >>= 4)
        digits[n++] = kDigits[v & 0xF];
    out += QLatin1String("<U+");
    while (n > 0)
        out += QLatin1Char(digits[--n]);
    out += QLatin1Char('>');
}

QString visible(const QString& text, Breaks breaks, int limit, ShapeBudget* budget = nullptr)
{
    Visible judge(text, breaks, budget);
    // Most texts hold nothing to show: they are given back as they are.
    int first = -1;
    int marks = 0;
    int marksBefore = 0;
    for (int i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        marksBefore = marks;
        if (judge.shownAs(i, cp.value, cp.units, &marks) != Shown::asIs) {
            first = i;
            break;
        }
        i += cp.units;
    }
    if (first < 0)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    out += QStringView(text).left(first);
    marks = marksBefore;
    for (int i = first; i < text.size();) {
        // Codes make a text longer; the shown text stays bounded too.
        if (out.size() >= limit) {
            out += kShownCut;
            break;
        }
        const CodePoint cp = codePointAt(text, i);
        switch (judge.shownAs(i, cp.value, cp.units, &marks)) {
        case Shown::asIs:
            out += QStringView(text).mid(i, cp.units);
            break;
        case Shown::space:
            out += QLatin1Char(' ');
            break;
        case Shown::code:
            appendCode(out, cp.value);
            break;
        case Shown::cut:
            out += kMarksCut;
            break;
        case Shown::dropped:
            break;
        }
        i += cp.units;
    }
    return out;
}

} // namespace

QString visibleName(const QString& name, int limit)
{
    return visible(name, Breaks::shown, limit);
}

QString visibleLine(const QString& text, int limit)
{
    return visible(text, Breaks::spaces, limit);
}

QString visibleLines(const QString& text, int limit)
{
    return visible(text, Breaks::kept, limit);
}

QString visibleText(const QString& text, VisibleForm form, int limit, ShapeBudget* budget)
{
    const Breaks breaks = form == VisibleForm::name ? Breaks::shown : form == VisibleForm::line ? Breaks::spaces
                                                                                                : Breaks::kept;
    return visible(text, breaks, limit, budget);
}
