#pragma once

class QAbstractScrollArea;
class QWidget;

#include <QString>

// A page of the home shell: `content` in a vertical scroll area with a 20 px margin, pushed to the
// top. The horizontal bar is off: pages lay out to the width they get. The area takes the focus
// (its arrows scroll it) and is named `name`, after what it holds, for screen readers.
QWidget *scrollingPage(QWidget *content, const QString &name);
// Makes the whole of `page` a scrolling page and returns its content, still empty. It is filled
// in place: a subtree put in a new parent is restyled whole, so a finished page moved into its
// scroll area would be restyled again.
QWidget *scrollingPageIn(QWidget *page, const QString &name);
// A painted list or grid in its own scroll area: no frame, keyboard focus (its arrows move among
// its items), no sideways scrolling, hover followed, nothing filled under what it paints, and
// `name` for screen readers.
void setUpPaintedList(QAbstractScrollArea *list, const QString &name);
