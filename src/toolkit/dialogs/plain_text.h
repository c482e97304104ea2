#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>

// Text from a peer, a server or the user, shown as text: a label in its
// default mode and a tooltip both render whatever looks like HTML (a
// nickname "<b>x</b>" would come out bold, an "<img>" as a broken picture).
class PlainText {
public:
    // A label that never interprets its text.
    static QLabel* label(const QString& text = {}, QWidget* parent = nullptr)
    {
        auto* l = new QLabel(text, parent);
        l->setTextFormat(Qt::PlainText);
        return l;
    }
    // A tooltip shows rich text when the text looks like it; an escaped
    // paragraph shows the text as it is.
    static QString toolTip(const QString& text)
    {
        return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
    }
};
