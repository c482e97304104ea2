#include "shown_entry_name.h"

#include <QStringList>

namespace {

constexpr QChar kCutMark = QChar(0x2026);
// Real scripts stack two or three marks on a letter; more paint over the
// lines above and below.
constexpr int kMaxMarksOnLetter = 4;
// Of a name that is cut: the start, then the end (its file name).
constexpr int kShownHead = 36;
constexpr int kShownTail = kMaxShownEntryName - kShownHead - 1;

// The default-ignorable code points that are no format character (those
// show by their category): fillers, variation selectors, the combining
// grapheme joiner, the Khmer inherent vowels.
bool ignorableBesidesFormat(char32_t c)
{
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F)
        || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8)
        || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool shownByCode(char32_t c)
{
    switch (QChar::category(uint(c))) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return ignorableBesidesFormat(c);
    }
}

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

int codePointStartBefore(const QString& text, int end)
{
    if (end >= 2 && text.at(end - 1).isLowSurrogate() && text.at(end - 2).isHighSurrogate())
        return end - 2;
    return end - 1;
}

QString codeOf(char32_t c)
{
    return QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// How the code point at i shows; `marks` counts the marks on the letter
// before it, walking forwards.
QString shownAt(const QString& name, int i, const CodePoint& cp, int* marks)
{
    if (shownByCode(cp.value)) {
        *marks = 0;
        return codeOf(cp.value);
    }
    if (QChar::isMark(uint(cp.value))) {
        if (++*marks > kMaxMarksOnLetter)
            return codeOf(cp.value);
    } else {
        *marks = 0;
    }
    return name.mid(i, cp.units);
}

// The marks right before `at` on the same letter, counted up to one past
// the bound (all that matters).
int marksBefore(const QString& name, int at)
{
    int count = 0;
    while (at > 0 && count <= kMaxMarksOnLetter) {
        const int from = codePointStartBefore(name, at);
        const char32_t c = codePointAt(name, from).value;
        if (!QChar::isMark(uint(c)) || shownByCode(c))
            break;
        ++count;
        at = from;
    }
    return count;
}

} // namespace

QString shownEntryName(const QString& name)
{
    // From the start, as long as the whole budget lasts.
    QString head;
    int marks = 0;
    int next = 0;
    int headEnd = 0; // where the start of a cut name ends
    int headSize = 0;
    while (next < name.size()) {
        const CodePoint cp = codePointAt(name, next);
        const QString piece = shownAt(name, next, cp, &marks);
        if (head.size() + piece.size() > kMaxShownEntryName)
            break;
        head += piece;
        next += cp.units;
        if (head.size() <= kShownHead) {
            headEnd = next;
            headSize = head.size();
        }
    }
    if (next >= name.size())
        return head; // whole
    head.truncate(headSize);
    // From the end backwards, never past the start that is kept.
    QStringList tail;
    int tailSize = 0;
    for (int start = name.size(); start > headEnd;) {
        const int from = codePointStartBefore(name, start);
        const CodePoint cp = codePointAt(name, from);
        int before = marksBefore(name, from);
        const QString piece = shownAt(name, from, cp, &before);
        if (tailSize + piece.size() > kShownTail)
            break;
        tail.prepend(piece);
        tailSize += piece.size();
        start = from;
    }
    return head + kCutMark + tail.join(QString());
}
