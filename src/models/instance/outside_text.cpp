/*
 * Cuts outside text to a limit, marking the cut, before visibleLine or visibleLines see it.
 */
#include "outside_text.h"

#include "visible_name.h"

QString cappedText(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    int cut = limit;
    // Never splits a surrogate pair: the cut moves one unit back.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + kOutsideCutMark;
}

QString outsideLine(const QString& text)
{
    return visibleLine(cappedText(text, kMaxOutsideLine));
}

QString outsideLines(const QString& text)
{
    return visibleLines(cappedText(text, kMaxOutsideText));
}
