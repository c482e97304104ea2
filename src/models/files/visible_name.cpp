#include "visible_name.h"

namespace {

bool hidden(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool lineBreakOrTab(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

// U+200C and U+200D join or part letters and emoji; they hide nothing.
bool joiner(QChar c)
{
    return c.unicode() == 0x200C || c.unicode() == 0x200D;
}

// What becomes of line breaks, tabs and joiners: a file name shows them by
// their code; a text from outside keeps the joiners, and its breaks become
// spaces (one line) or stay (several lines).
enum class Breaks { shown,
                    spaces,
                    kept };

enum class Shown { asIs,
                   space,
                   code };

Shown shownAs(QChar c, Breaks breaks)
{
    if (!hidden(c))
        return Shown::asIs;
    if (breaks != Breaks::shown) {
        if (joiner(c))
            return Shown::asIs;
        if (lineBreakOrTab(c))
            return breaks == Breaks::kept ? Shown::asIs : Shown::space;
    }
    return Shown::code;
}

QString visible(const QString& text, Breaks breaks)
{
    bool any = false;
    for (const QChar c : text) {
        if (shownAs(c, breaks) != Shown::asIs) {
            any = true;
            break;
        }
    }
    if (!any)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (shownAs(c, breaks)) {
        case Shown::asIs:
            out += c;
            break;
        case Shown::space:
            out += QLatin1Char(' ');
            break;
        case Shown::code:
            out += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
            break;
        }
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
