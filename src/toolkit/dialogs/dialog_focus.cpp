/*
 * Works out stacking and keyboard ownership among a window's CustomAlertDialog widgets by
 * comparing chains of ancestors. drawnOver finds where two widgets' chains part and compares the
 * sibling order there. coveringQuestion and topDialog build on it, and dialogOver tests what lies
 * under a screen point.
 */
#include "dialog_focus.h"

#include "custom_alert_dialog.h"

#include <QWidget>

#include <vector>

namespace dialogFocus {

namespace {

// `w` and its ancestors up to its window, the window first.
std::vector<const QWidget*> branchOf(const QWidget* w)
{
    std::vector<const QWidget*> out;
    for (const QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        out.insert(out.begin(), p);
    return out;
}

CustomAlertDialog* dialogHolding(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (auto* d = qobject_cast<CustomAlertDialog*>(const_cast<QWidget*>(p)))
            return d;
    return nullptr;
}

} // namespace

bool drawnOver(const QWidget* a, const QWidget* b)
{
    if (!a || !b || a == b || a->window() != b->window())
        return false;
    // Example: for chains [win, A, B] and [win, A, C] the loop stops at i = 2, so B and C are
    // compared by their index among A's children.
    const auto ba = branchOf(a);
    const auto bb = branchOf(b);
    size_t i = 0;
    while (i < ba.size() && i < bb.size() && ba[i] == bb[i])
        ++i;
    if (i == 0 || i == ba.size() || i == bb.size())
        return false; // one inside the other
    // Siblings paint in the order of their parent's children: the later on top.
    const QObjectList& kids = ba[i - 1]->children();
    return kids.indexOf(const_cast<QWidget*>(ba[i])) > kids.indexOf(const_cast<QWidget*>(bb[i]));
}

CustomAlertDialog* coveringQuestion(const QWidget* w)
{
    if (!w)
        return nullptr;
    // The dialog that may cover `w` is the one holding the window's current focus widget.
    const QWidget* focus = w->window()->focusWidget();
    CustomAlertDialog* holder = dialogHolding(focus);
    // Null when the focus lies in no dialog, when that dialog is hidden, or when it is the dialog
    // that holds `w` itself.
    if (!holder || !holder->isVisible() || holder == dialogHolding(w))
        return nullptr;
    const QWidget* mine = dialogHolding(w);
    // `w`'s own dialog, if it has one, is compared instead of `w`: two sibling dialogs can be
    // ordered, and `w` on its own could sit deep inside one.
    return drawnOver(holder, mine ? mine : w) ? holder : nullptr;
}

CustomAlertDialog* topDialog(QWidget* window)
{
    if (!window)
        return nullptr;
    CustomAlertDialog* top = nullptr;
    // A visible dialog replaces the current pick only when it is drawn over it, so the order of
    // the search does not decide the result.
    for (CustomAlertDialog* d : window->findChildren<CustomAlertDialog*>())
        if (d->isVisible() && (!top || drawnOver(d, top)))
            top = d;
    return top;
}

const char* maskName()
{
    return "dialogMask";
}

bool dialogOver(const QWidget* view, QPoint global)
{
    if (!view || !view->isVisible() || !view->rect().contains(view->mapFromGlobal(global)))
        return false;
    const QWidget* window = view->window();
    // Walks up from the deepest child at the point toward the window; a dialog or a mask met on
    // the way counts as a hit.
    for (const QWidget* w = window->childAt(window->mapFromGlobal(global)); w && w != window; w = w->parentWidget())
        if (qobject_cast<const CustomAlertDialog*>(w) || w->objectName() == QLatin1String(maskName()))
            return true;
    return false;
}

} // namespace dialogFocus
