#pragma once

// Keyboard use without a mouse, for the whole application: a focus ring around the focused control
// wherever the control draws none of its own, Enter pressing a focused button as Space does, and
// arrow keys moving the focus inside grids of cards.

#include <QAccessible>

class QAbstractButton;
class QWidget;

namespace accessible {

// Installs the focus ring and the Enter key on buttons; more calls do nothing. The ring follows
// the focus except after a mouse press (a pointer user sees where they pressed) and comes back
// with the next key.
void installKeyboardAids();

// Whether a ring is drawn around `widget` now: by the application's ring, or by the widget itself
// (cards and painted grids draw their own, fields their accent border).
bool showsFocusRing(const QWidget *widget);

// The arrow keys move the focus among the focusable children of `grid` by where they lie: Left
// and Right along the row (on to the next or previous row at its end), Up and Down along the
// column.
void arrowsMoveFocus(QWidget *grid);

// Puts `children` (made after the rest of the page, from data that came later) in the Tab order
// where `container` is shown, in their order, instead of after everything else in the window:
// right after the scroll area holding it, or after the control before it.
void tabInPlace(QWidget *container, const QList<QWidget *> &children);

// A button that stands for one of several choices (a bar's entry for the page shown, the table
// card chosen): readers hear it as selectable, and as selected while it is. Call markChoice once
// the button is made, then setChoiceSelected at each change.
void markChoice(QAbstractButton *button);
void setChoiceSelected(QAbstractButton *button, bool selected);

// A plain widget that readers should hear as `role` (a list of rows, one row, an alert, a group),
// with its accessible name and description; only the focus widget itself reports the focus. Call
// once it is made.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

} // namespace accessible
