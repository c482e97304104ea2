#pragma once

#include <QString>

// A tooltip that shows text from a disk, a peer or the user as it is:
// Qt takes a tooltip that looks like HTML for HTML, so the text goes
// escaped inside a paragraph that keeps its spaces.
inline QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
