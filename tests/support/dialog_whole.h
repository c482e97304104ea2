#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testing {

inline QString dialogPartName(QWidget* w)
{
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w))
        text = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = b->text();
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text.left(30));
}

// What of a dialog the user cannot see whole, as it is laid out in its
// window: a control or text (and the widgets named in `boxes`) that reaches
// out of the dialog or under the edge of the content's scroll area, a
// wrapped text with lines cut off at its bottom, the dialog reaching out of
// its window, and a scroll bar that is shown.
inline QStringList notWhole(QWidget* dialog, const QStringList& boxes = {})
{
    QStringList out;
    QWidget* window = dialog->window();
    const QRect inWindow(dialog->mapTo(window, QPoint()), dialog->size());
    if (!window->rect().contains(inWindow))
        out << QStringLiteral("the dialog leaves the window");
    auto* scroll = dialog->findChild<QScrollArea*>();
    const QRect viewport = scroll ? QRect(scroll->viewport()->mapTo(dialog, QPoint()), scroll->viewport()->size()) : dialog->rect();
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        auto* text = qobject_cast<QLabel*>(w);
        const bool part = text || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || boxes.contains(w->objectName());
        if (!part)
            continue;
        const QRect r(w->mapTo(dialog, QPoint()), w->size());
        if (!dialog->rect().contains(r))
            out << dialogPartName(w) + QStringLiteral(" leaves the dialog");
        else if (scroll && scroll->isAncestorOf(w) && !viewport.contains(r))
            out << dialogPartName(w) + QStringLiteral(" is cut by the content's edge");
        else if (text && text->wordWrap() && text->heightForWidth(text->width()) > text->height())
            out << dialogPartName(w) + QStringLiteral(" has lines cut off at its bottom");
        else if (text && !text->wordWrap() && text->sizeHint().width() > text->width())
            out << dialogPartName(w) + QStringLiteral(" is cut at its end");
    }
    for (QScrollBar* bar : dialog->findChildren<QScrollBar*>())
        if (bar->isVisible())
            out << QStringLiteral("a scroll bar");
    return out;
}

} // namespace testing
