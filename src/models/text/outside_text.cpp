#include "outside_text.h"

#include "visible_text.h"

QString cappedText(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    int cut = limit;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + kOutsideCutMark;
}

// What is shown by its code takes more room than itself: the shown text is
// bounded at twice the kept one.
QString outsideLine(const QString& text)
{
    return visibleLine(cappedText(text, kMaxOutsideLine), 2 * kMaxOutsideLine);
}

QString outsideLines(const QString& text)
{
    return visibleLines(cappedText(text, kMaxOutsideText), 2 * kMaxOutsideText);
}
