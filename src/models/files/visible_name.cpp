#include "visible_name.h"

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

// The code point that ends before position i, or 0 at the start.
char32_t codePointBefore(const QString& text, int i)
{
    if (i <= 0)
        return 0;
    const QChar c = text.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 2), c);
    return c.unicode();
}

constexpr char32_t kZwnj = 0x200C;
constexpr char32_t kZwj = 0x200D;
constexpr char32_t kBlackFlag = 0x1F3F4;
constexpr char32_t kCancelTag = 0xE007F;

bool hidden(char32_t c)
{
    switch (QChar::category(uint(c))) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        // The combining grapheme joiner prints nothing either.
        return c == 0x034F;
    }
}

bool lineBreakOrTab(char32_t c)
{
    return c == '\n' || c == '\r' || c == '\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// What an emoji sequence is made of: pictographs, the symbols that take an
// emoji form, and the variation selector that asks for it.
bool emojiPart(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2190 && c <= 0x2BFF) || c == 0xFE0F;
}

// Scripts whose letters join or part where a joiner stands, so that it
// shows in how the word is drawn.
bool joiningScript(char32_t c)
{
    switch (QChar::script(uint(c))) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Nko:
    case QChar::Script_Mongolian:
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        return false;
    }
}

// A joiner is kept only where it changes what is drawn: inside an emoji
// sequence (U+200D between two emoji), or between two letters of one
// script that joins. Anywhere else it is invisible and "Al\u200Dice"
// would read as "Alice".
bool joinerDrawn(char32_t joiner, char32_t before, char32_t after)
{
    if (joiner == kZwj && emojiPart(before) && emojiPart(after) && after != 0xFE0F)
        return true;
    return joiningScript(before) && joiningScript(after) && QChar::script(uint(before)) == QChar::script(uint(after));
}

bool tagSpec(char32_t c)
{
    return (c >= 0xE0030 && c <= 0xE0039) || (c >= 0xE0061 && c <= 0xE007A);
}

// The tags of a subdivision flag (U+1F3F4, two to seven tag letters or
// digits, U+E007F) draw the flag; the units they take from position i on,
// or 0 when no such flag starts there.
int flagTagsAt(const QString& text, int i)
{
    if (codePointBefore(text, i) != kBlackFlag)
        return 0;
    int n = 0;
    int at = i;
    while (at < text.size()) {
        const CodePoint cp = codePointAt(text, at);
        if (cp.value == kCancelTag)
            return n >= 2 && n <= 7 ? at + cp.units - i : 0;
        if (!tagSpec(cp.value))
            return 0;
        ++n;
        at += cp.units;
    }
    return 0;
}

// What becomes of line breaks, tabs and joiners: a file name shows them by
// their code; a text from outside keeps the joiners that are drawn, and its
// breaks become spaces (one line) or stay (several lines).
enum class Breaks { shown,
                    spaces,
                    kept };

enum class Shown { asIs,
                   space,
                   code };

Shown shownAs(const QString& text, int i, char32_t c, int units, Breaks breaks)
{
    if (!hidden(c))
        return Shown::asIs;
    if (breaks != Breaks::shown) {
        if ((c == kZwj || c == kZwnj) && joinerDrawn(c, codePointBefore(text, i), i + units < text.size() ? codePointAt(text, i + units).value : 0))
            return Shown::asIs;
        if (lineBreakOrTab(c))
            return breaks == Breaks::kept ? Shown::asIs : Shown::space;
    }
    return Shown::code;
}

QString visible(const QString& text, Breaks breaks)
{
    // Most texts hold nothing to show: they are given back as they are.
    int first = -1;
    for (int i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        if (hidden(cp.value)) {
            if (breaks != Breaks::shown && cp.value >= 0xE0000) {
                if (const int tags = flagTagsAt(text, i)) {
                    i += tags;
                    continue;
                }
            }
            if (shownAs(text, i, cp.value, cp.units, breaks) != Shown::asIs) {
                first = i;
                break;
            }
        }
        i += cp.units;
    }
    if (first < 0)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    out += QStringView(text).left(first);
    for (int i = first; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        if (breaks != Breaks::shown && cp.value >= 0xE0000) {
            if (const int tags = flagTagsAt(text, i)) {
                out += QStringView(text).mid(i, tags);
                i += tags;
                continue;
            }
        }
        switch (shownAs(text, i, cp.value, cp.units, breaks)) {
        case Shown::asIs:
            out += QStringView(text).mid(i, cp.units);
            break;
        case Shown::space:
            out += QLatin1Char(' ');
            break;
        case Shown::code:
            out += QStringLiteral("<U+%1>").arg(uint(cp.value), 4, 16, QLatin1Char('0')).toUpper();
            break;
        }
        i += cp.units;
    }
    return out;
}

} // namespace

QString visibleName(const QString& name)
{
    return visible(name, Breaks::shown);
}

QString visibleLine(const QString& text)
{
    return visible(text, Breaks::spaces);
}

QString visibleLines(const QString& text)
{
    return visible(text, Breaks::kept);
}
