#pragma once

// Keyboard use without a mouse, for the whole application: a focus ring around the focused control
// wherever the control draws none of its own, Enter pressing a focused button as Space does, and
// arrow keys moving the focus inside grids of cards.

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

} // namespace accessible
