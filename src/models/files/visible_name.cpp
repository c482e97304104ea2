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

} // namespace

QString visibleName(const QString& name)
{
    bool any = false;
    for (const QChar c : name) {
        if (hidden(c)) {
            any = true;
            break;
        }
    }
    if (!any)
        return name;
    QString out;
    out.reserve(name.size() + 16);
    for (const QChar c : name) {
        if (hidden(c))
            out += QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}
