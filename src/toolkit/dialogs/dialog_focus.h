#pragma once

#include <QPoint>

class CustomAlertDialog;
class QWidget;

// Who of a window's dialogs holds the keyboard, and what they cover. The
// dialog the user sees on top answers Escape and Enter; a dialog or a
// field that comes up beneath it (a session's box shown by a reconnect
// under the window's own question) leaves the focus where it is, and when
// the top dialog goes, the one under it takes the focus back.
namespace dialogFocus {

// Whether `a` is drawn over `b`: both in one window, neither inside the
// other, and `a`'s branch stacked above `b`'s where the two branches meet.
bool drawnOver(const QWidget* a, const QWidget* b);

// The visible dialog, other than the one holding `w`, that has the
// window's focus and is drawn over `w`; null when there is none and `w`
// may take the focus.
CustomAlertDialog* coveringQuestion(const QWidget* w);

// The window's visible dialog drawn over all its others; null without one.
CustomAlertDialog* topDialog(QWidget* window);

// The object name of the mask a dialog lies on, which covers the overlay.
const char* maskName();

// Whether the point (global) lies on `view` and a dialog of ours, or the
// mask around it, is what lies there on top.
bool dialogOver(const QWidget* view, QPoint global);

} // namespace dialogFocus
